/*
 * Builds the warehouse screen and runs its reads and writes as coroutines. A stack switches
 * between a progress page, an invitation to register the first warehouse, and the table;
 * showBody() picks the page from m_loading and the model's row count. Registering and editing
 * share showForm() and save(), deleting goes through confirmAndDelete(), and each successful write
 * calls load() to read the list again.
 */
#include "screens/warehouse_settings_screen.h"

#include "core/errors.h"
#include "db/db_helper.h"
#include "screens/first_load.h"
#include "screens/inventory_common.h"
#include "screens/inventory_dialogs.h"
#include "screens/warehouse_table_model.h"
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
// These values are indexes into m_stack, so their order has to be the order in which the
// constructor adds the pages.
enum Page { Loading, Empty, List };
}

WarehouseSettingsScreen::WarehouseSettingsScreen(QWidget* parent)
    : QWidget(parent), m_model(new WarehouseTableModel(this))
{
    setObjectName(u"warehouseSettingsScreen"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new ScreenHeader(u"창고 설정"_s, u"창고를 등록하고 관리합니다."_s, this);
    auto* create = header->addButton(u"창고 등록"_s, u"filled"_s, u"createWarehouseButton"_s);
    connect(create, &QPushButton::clicked, this, [this] { showForm(); });
    layout->addWidget(header);

    m_stack = new QStackedWidget(this);
    m_stack->addWidget(Inventory::progressPage(m_stack));
    auto* first = makeButton(u"첫 번째 창고 등록"_s, u"filled"_s);
    first->setObjectName(u"firstWarehouseButton"_s);
    connect(first, &QPushButton::clicked, this, [this] { showForm(); });
    m_stack->addWidget(Inventory::emptyPage(u"⌂"_s, u"등록된 창고가 없습니다."_s, first, m_stack));
    auto* listPage = new QWidget(m_stack);
    auto* listLayout = new QVBoxLayout(listPage);
    listLayout->setContentsMargins(24, 16, 24, 16);
    auto* card = new Card(listPage, 0);
    m_table = card->addTable(u"warehouseDataTable"_s, m_model);
    connect(m_table, &DataTable::actionTriggered, this, &WarehouseSettingsScreen::onAction);
    listLayout->addWidget(card, 1);
    m_stack->addWidget(listPage);
    layout->addWidget(m_stack, 1);

    startFirstLoad(this, [this] { load(); });
}

void WarehouseSettingsScreen::showBody()
{
    // Loading is tested first, so a model without rows shows the empty page only once the read is
    // over.
    m_stack->setCurrentIndex(m_loading ? Loading : m_model->recordCount() == 0 ? Empty : List);
}

QCoro::Task<> WarehouseSettingsScreen::load()
{
    QPointer<WarehouseSettingsScreen> self(this);
    m_loading = true;
    showBody();
    try {
        auto warehouses = co_await DbHelper::getWarehouses(false);
        // The screen may be gone after the wait; touching m_model or m_stack would then be use of
        // freed memory.
        if (!self)
            co_return;
        m_model->setWarehouses(std::move(warehouses));
    } catch (const AppError&) {
        // Nothing is shown for a failed list load; the list keeps what it had.
        if (!self)
            co_return;
    }
    // Also reached after an AppError, so the progress page gives way and loaded() is emitted
    // whether or not the read succeeded.
    m_loading = false;
    showBody();
    emit loaded();
}

void WarehouseSettingsScreen::onAction(int row, int action)
{
    const Warehouse* found = m_model->warehouseAt(row);
    if (!found)
        return;
    // Both branches copy the warehouse into a parameter, so a later reload of the model cannot
    // pull it away from an open dialog. Delete needs an id because confirmAndDelete() dereferences
    // it.
    if (action == WarehouseTableModel::Edit)
        showForm(*found);
    else if (action == WarehouseTableModel::Delete && found->id)
        confirmAndDelete(*found);
}

WarehouseFormDialog* WarehouseSettingsScreen::showForm(std::optional<Warehouse> warehouse)
{
    auto* dialog = new WarehouseFormDialog(std::move(warehouse), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &WarehouseFormDialog::submitted, this, [this, dialog](const Warehouse& w) { save(dialog, w); });
    dialog->open();
    return dialog;
}

QCoro::Task<> WarehouseSettingsScreen::save(QPointer<WarehouseFormDialog> dialog, Warehouse warehouse)
{
    QPointer<WarehouseSettingsScreen> self(this);
    // The presence of an id decides between update and insert. The insert's future is converted to
    // QFuture<void> so that both branches have one type.
    const QFuture<void> write =
        warehouse.id ? DbHelper::updateWarehouse(warehouse) : QFuture<void>(DbHelper::insertWarehouse(warehouse));
    const bool stored = co_await runDialogWrite(this, dialog, write, u"저장하지 못했습니다."_s);
    if (stored && self)
        load();
}

QCoro::Task<> WarehouseSettingsScreen::confirmAndDelete(Warehouse warehouse)
{
    QPointer<WarehouseSettingsScreen> self(this);
    const bool confirmed = co_await confirmDelete(
        this, u"창고 삭제"_s,
        u"\""_s + warehouse.name + u"\" 창고를 삭제하시겠습니까?\n입출고 이력이 있으면 재고 현황에 영향을 줍니다."_s);
    // Two separate reasons to stop: the user declined, or the screen was destroyed while the
    // question was open.
    if (!confirmed || !self)
        co_return;
    try {
        co_await DbHelper::deleteWarehouse(*warehouse.id);
    } catch (const AppError& e) {
        if (self)
            Snackbar::showFailure(this, u"삭제하지 못했습니다. "_s + e.displayText());
        // Nothing was deleted, so the list is left as it is and not read again.
        co_return;
    }
    if (self)
        load();
}
