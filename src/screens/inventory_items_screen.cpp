/*
 * Shows one of three pages, progress, empty or list, and reloads the whole list after each stored
 * change instead of patching rows. Button clicks and row actions lead to showForm() or
 * confirmAndDelete(); a successful write then calls load(), which fills the model and lets
 * showBody() pick the page. The database work runs in coroutines, and the screen may be destroyed
 * while one waits, so each checks a QPointer to it before touching members again.
 */
#include "screens/inventory_items_screen.h"

#include "core/errors.h"
#include "db/db_helper.h"
#include "screens/first_load.h"
#include "screens/inventory_common.h"
#include "screens/inventory_dialogs.h"
#include "screens/inventory_item_table_model.h"
#include "widgets/card.h"
#include "widgets/confirm_dialog.h"
#include "widgets/data_table.h"
#include "widgets/dialog_write.h"
#include "widgets/screen_header.h"
#include "widgets/snackbar.h"

#include <QCoroFuture>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {
// Used as indexes into m_stack, so the order must match the addWidget() calls in the constructor.
enum Page { Loading, Empty, List };
}

InventoryItemsScreen::InventoryItemsScreen(QWidget* parent)
    : QWidget(parent), m_model(new InventoryItemTableModel(this))
{
    setObjectName(u"inventoryItemsScreen"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new ScreenHeader(u"품목 관리"_s, u"재고 관리 대상 품목을 등록합니다."_s, this);
    auto* create = header->addButton(u"품목 등록"_s, u"filled"_s, u"createItemButton"_s);
    connect(create, &QPushButton::clicked, this, [this] { showForm(); });
    layout->addWidget(header);

    m_stack = new QStackedWidget(this);
    m_stack->addWidget(Inventory::progressPage(m_stack));
    auto* first = makeButton(u"첫 번째 품목 등록"_s, u"filled"_s);
    first->setObjectName(u"firstItemButton"_s);
    connect(first, &QPushButton::clicked, this, [this] { showForm(); });
    m_stack->addWidget(Inventory::emptyPage(u"▦"_s, u"등록된 품목이 없습니다."_s, first, m_stack));
    auto* listPage = new QWidget(m_stack);
    auto* listLayout = new QVBoxLayout(listPage);
    listLayout->setContentsMargins(24, 16, 24, 16);
    auto* card = new Card(listPage, 0);
    m_table = card->addTable(u"itemDataTable"_s, m_model);
    connect(m_table, &DataTable::actionTriggered, this, &InventoryItemsScreen::onAction);
    listLayout->addWidget(card, 1);
    m_stack->addWidget(listPage);
    layout->addWidget(m_stack, 1);

    // Comes last because load() reaches showBody(), which needs the stack and its pages.
    startFirstLoad(this, [this] { load(); });
}

void InventoryItemsScreen::showBody()
{
    // Loading wins over the row count, so a reload hides the old rows until it ends.
    m_stack->setCurrentIndex(m_loading ? Loading : m_model->recordCount() == 0 ? Empty : List);
}

QCoro::Task<> InventoryItemsScreen::load()
{
    QPointer<InventoryItemsScreen> self(this);
    m_loading = true;
    showBody();
    try {
        auto items = co_await DbHelper::getInventoryItems(false);
        if (!self)
            co_return;
        m_model->setItems(std::move(items));
    } catch (const AppError&) {
        // Nothing is shown for a failed list load; the list keeps what it had.
        if (!self)
            co_return;
    }
    m_loading = false;
    // Also reached after a failure: a failed first load has 0 records and shows the empty page, a
    // failed reload shows the earlier rows again.
    showBody();
    emit loaded();
}

void InventoryItemsScreen::onAction(int row, int action)
{
    const InventoryItem* found = m_model->itemAt(row);
    if (!found)
        return;
    // The id is checked here because confirmAndDelete() dereferences it unconditionally.
    if (action == InventoryItemTableModel::Edit)
        showForm(*found);
    else if (action == InventoryItemTableModel::Delete && found->id)
        confirmAndDelete(*found);
}

ItemFormDialog* InventoryItemsScreen::showForm(std::optional<InventoryItem> item)
{
    auto* dialog = new ItemFormDialog(std::move(item), this);
    // The dialog deletes itself once closed, which is why save() takes it as a QPointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &ItemFormDialog::submitted, this, [this, dialog](const InventoryItem& w) { save(dialog, w); });
    dialog->open();
    return dialog;
}

// The item is taken by value: the coroutine's copy outlives the signal's argument while the write
// is pending.
QCoro::Task<> InventoryItemsScreen::save(QPointer<ItemFormDialog> dialog, InventoryItem item)
{
    QPointer<InventoryItemsScreen> self(this);
    // An item with an id is updated, one without is inserted. The conversion to QFuture<void>
    // drops the insert's result and gives both branches one type.
    const QFuture<void> write =
        item.id ? DbHelper::updateInventoryItem(item) : QFuture<void>(DbHelper::insertInventoryItem(item));
    const bool stored = co_await runDialogWrite(this, dialog, write, u"저장하지 못했습니다."_s);
    if (stored && self)
        load();
}

QCoro::Task<> InventoryItemsScreen::confirmAndDelete(InventoryItem item)
{
    QPointer<InventoryItemsScreen> self(this);
    const bool confirmed = co_await confirmDelete(
        this, u"품목 삭제"_s,
        u"\""_s + item.name + u"\" 품목을 삭제하시겠습니까?\n입출고 이력이 남아 있으면 재고현황에 영향이 있습니다."_s);
    // The screen can vanish while the question is open, so the answer alone is not enough to go
    // on.
    if (!confirmed || !self)
        co_return;
    try {
        co_await DbHelper::deleteInventoryItem(*item.id);
    } catch (const AppError& e) {
        if (self)
            Snackbar::showFailure(this, u"삭제하지 못했습니다. "_s + e.displayText());
        co_return;
    }
    if (self)
        load();
}
