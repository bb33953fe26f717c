/*
 * Runs the list screen for both receipts and issues; a MovementKind carries what differs, namely
 * texts, colours and the functions that load, insert and remove. load() takes the filter as it
 * stands, fetches warehouses, items and movements, and refreshes the table and the totals.
 * Recording and deleting each write through a dialog helper and, on success, call load() again, so
 * the list shows what the database holds. The warehouses and items kept by load() are also the
 * choices offered by the recording dialog.
 */
#include "ui/inventory/stock_movement_screen.h"

#include "core/errors.h"
#include "core/invoice_math.h"
#include "core/stock_math.h"
#include "core/utils.h"
#include "db/db_helper.h"
#include "ui/common/excel_export.h"
#include "ui/common/first_load.h"
#include "ui/inventory/inventory_common.h"
#include "widgets/card.h"
#include "widgets/confirm_dialog.h"
#include "widgets/data_table.h"
#include "widgets/date_box.h"
#include "widgets/dialog_write.h"
#include "widgets/period_filter.h"
#include "widgets/screen_header.h"
#include "widgets/snackbar.h"
#include "widgets/state_pages.h"

#include <QComboBox>
#include <QCoroFuture>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using Role = Theme::Role;

namespace {
// The record type selects the matching StockMovement::from() overload, so one template serves both
// kinds.
template <typename Record> QList<StockMovement> toMovements(const QList<Record>& records)
{
    QList<StockMovement> movements;
    movements.reserve(records.size());
    for (const Record& r : records)
        movements.append(StockMovement::from(r));
    return movements;
}
} // namespace

// The fields are filled by position and must follow their order in MovementKind. The object is
// built on the first call and lives until the program ends, so the returned reference stays valid.
const MovementKind& MovementKind::inbound()
{
    static const MovementKind kind{
        u"입고 관리"_s,
        u"창고별 입고 내역을 기록합니다."_s,
        u"입고 등록"_s,
        u"+"_s,
        Role::Success,
        u"총 입고건"_s,
        Role::Success,
        Role::SuccessTint,
        Role::Primary,
        Role::PrimaryTint,
        Role::Purple,
        Role::PurpleTint,
        u"입고 내역이 없습니다."_s,
        u"입고번호"_s,
        u"입고일"_s,
        u"공급처"_s,
        {u"입고 등록"_s, false, u"입고일 *"_s, u"공급처"_s},
        u"입고가 등록되었습니다."_s,
        u"입고 삭제"_s,
        u" 입고 내역을 삭제하시겠습니까?\n재고 수량에 반영됩니다."_s,
        [](std::optional<qint64> warehouse, const QString& from, const QString& to) {
            // then() is given no context object, so the conversion may run on the thread that
            // finishes the query; toMovements() works on its argument alone and touches no widget.
            return DbHelper::getInbounds(warehouse, from, to).then(toMovements<InventoryInbound>);
        },
        [](const StockMovement& m) { return DbHelper::insertInbound(m.toInbound()); },
        [](qint64 id) { return DbHelper::deleteInbound(id); },
        u"입고"_s,
    };
    return kind;
}

// Same field order as inbound(). The true among the dialog texts sets confirmRed, which is false
// for receipts.
const MovementKind& MovementKind::outbound()
{
    static const MovementKind kind{
        u"출고 관리"_s,
        u"창고별 출고 내역을 기록합니다."_s,
        u"출고 등록"_s,
        u"⊖"_s,
        Role::Danger,
        u"총 출고건"_s,
        Role::Danger,
        Role::DangerTint,
        Role::Note,
        Role::NoteTint,
        Role::DeepPurple,
        Role::PurpleTint,
        u"출고 내역이 없습니다."_s,
        u"출고번호"_s,
        u"출고일"_s,
        u"출고처"_s,
        {u"출고 등록"_s, true, u"출고일 *"_s, u"출고처/거래처"_s},
        u"출고가 등록되었습니다."_s,
        u"출고 삭제"_s,
        u" 출고 내역을 삭제하시겠습니까?"_s,
        [](std::optional<qint64> warehouse, const QString& from, const QString& to) {
            return DbHelper::getOutbounds(warehouse, from, to).then(toMovements<InventoryOutbound>);
        },
        [](const StockMovement& m) { return DbHelper::insertOutbound(m.toOutbound()); },
        [](qint64 id) { return DbHelper::deleteOutbound(id); },
        u"출고"_s,
    };
    return kind;
}

StockMovementScreen::StockMovementScreen(const MovementKind& kind, QWidget* parent)
    : QWidget(parent), m_kind(kind),
      m_model(new MovementTableModel(kind.numberHeading, kind.dateHeading, kind.partyHeading, kind.emptyText, this))
{
    setObjectName(u"stockMovementScreen"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new ScreenHeader(kind.title, kind.subtitle, this);
    auto* add = Inventory::addColoredButton(header, kind.addText, u"recordButton"_s, kind.addColor);
    add->setText(kind.addSymbol + u"  "_s + kind.addText);
    connect(add, &QPushButton::clicked, this, [this] { startRecording(); });
    layout->addWidget(header);

    m_filter = new PeriodFilter(Inventory::defaultFrom(), today(), this);
    // Picking a date does not load by itself; load() runs when the filter emits reloadRequested.
    m_filter->setReloadOnPick(false);
    for (DateBox* box : {m_filter->fromBox(), m_filter->toBox()})
        box->setRange(QDate(2020, 1, 1), QDate(2099, 1, 1));
    // No signal of this box is connected, so a new choice takes effect at the next load(), which
    // reads it from here.
    m_warehouseFilter = new QComboBox;
    m_warehouseFilter->setObjectName(u"warehouseFilterComboBox"_s);
    m_warehouseFilter->setMinimumWidth(140);
    m_filter->addBeforeSearch(m_warehouseFilter);
    fillWarehouseFilter(std::nullopt);
    connect(m_filter, &PeriodFilter::reloadRequested, this, [this] { load(); });
    layout->addWidget(m_filter);

    m_stack = new QStackedWidget(this);
    // The progress page is index 0 and the content added further down is index 1; load() switches
    // by these numbers.
    m_stack->addWidget(StatePages::progressPage(m_stack));
    auto* content = new QWidget(m_stack);
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(24, 16, 24, 16);
    body->setSpacing(12);
    m_cards = new SummaryCardRow(content);
    // showTotals() addresses the cards by the order of these calls: count 0, quantity 1, amount 2.
    Inventory::addTintedCard(m_cards, kind.countCard, kind.countColor, kind.countTint);
    Inventory::addTintedCard(m_cards, u"총 수량"_s, kind.quantityColor, kind.quantityTint);
    Inventory::addTintedCard(m_cards, u"총 금액"_s, kind.amountColor, kind.amountTint);
    body->addWidget(m_cards);
    auto* card = new Card(content, 0);
    m_table = card->addTable(u"movementDataTable"_s, m_model);
    ExcelExport::addButton(header, m_table, kind.screenName);
    connect(m_table, &DataTable::actionTriggered, this, &StockMovementScreen::onAction);
    body->addWidget(card, 1);
    m_stack->addWidget(content);
    layout->addWidget(m_stack, 1);

    // Comes last because load() reads the filter and switches the stack before its first wait.
    startFirstLoad(this, [this] { load(); });
}

// Rebuilds the box from m_warehouses and selects the given id again, as clear() loses the choice.
// In the constructor the list is still empty, so "전체 창고" is the sole entry.
void StockMovementScreen::fillWarehouseFilter(std::optional<qint64> selected)
{
    m_warehouseFilter->clear();
    m_warehouseFilter->addItem(u"전체 창고"_s);
    for (const Warehouse& w : std::as_const(m_warehouses)) {
        m_warehouseFilter->addItem(w.name, w.id.value_or(0));
        // The first test keeps a warehouse without an id from matching an empty selection.
        if (selected && w.id == selected)
            m_warehouseFilter->setCurrentIndex(m_warehouseFilter->count() - 1);
    }
}

QCoro::Task<> StockMovementScreen::load()
{
    QPointer<StockMovementScreen> self(this);
    // The filter as it stands now; later changes wait for the next "조회".
    const QVariant chosen = m_warehouseFilter->currentData();
    // "전체 창고" has no data and becomes an empty optional, which asks for all warehouses; an entry
    // with id 7 restricts the query to 7.
    const std::optional<qint64> warehouse = chosen.isValid() ? std::optional(chosen.toLongLong()) : std::nullopt;
    const QString from = m_filter->from();
    const QString to = m_filter->to();
    m_loading = true;
    m_stack->setCurrentIndex(0);
    try {
        // The three results wait in locals until the last has arrived, so a failure in any of them
        // leaves warehouses, items and rows as a matching set.
        auto warehouses = co_await DbHelper::getWarehouses(true);
        auto items = co_await DbHelper::getInventoryItems(true);
        auto movements = co_await m_kind.load(warehouse, from, to);
        // The screen may have been destroyed during the waits, so the results are stored only if
        // it still exists.
        if (!self)
            co_return;
        m_warehouses = std::move(warehouses);
        m_items = std::move(items);
        // Selects the warehouse this run queried, so the box agrees with the rows even if it was
        // changed in the meantime.
        fillWarehouseFilter(warehouse);
        m_model->setMovements(std::move(movements));
    } catch (const AppError&) {
        // Nothing is shown for a failed list load; the list keeps what it had.
        if (!self)
            co_return;
    }
    // Reached after a failure as well, so the progress page gives way and loaded() is emitted in
    // both cases.
    m_loading = false;
    showTotals();
    m_stack->setCurrentIndex(1);
    emit loaded();
}

void StockMovementScreen::showTotals()
{
    // Sums over the rows in the model. For movements of 5 and 3, the second without a unit price,
    // the cards show 2 entries, a quantity of 8 and the amount of the first alone.
    InvoiceMath::AmountSum quantity;
    InvoiceMath::AmountSum amount;
    for (const StockMovement& m : m_model->movements()) {
        quantity += m.quantity;
        // A row without a unit price adds nothing.
        amount += m.unitPrice >= 1 ? StockMath::amount(m.quantity, m.unitPrice) : std::optional<qint64>(0);
    }
    m_cards->card(0)->setValue(QString::number(m_model->rowCount()) + u"건"_s);
    m_cards->card(1)->setValue(fmtSum(quantity.value()));
    // A total that exists gets "원" appended; a missing one is left to fmtSum, without the
    // currency.
    m_cards->card(2)->setValue(amount.value() ? fmtNum(*amount.value()) + u"원"_s : fmtSum(amount.value()));
}

MovementDialog* StockMovementScreen::startRecording()
{
    // MovementDialog needs at least one warehouse and one item, so an empty list ends in a message
    // and a null result. Both lists are also empty until a load has succeeded.
    if (m_warehouses.isEmpty()) {
        showMessage(this, u"창고를 먼저 등록해 주세요."_s);
        return nullptr;
    }
    if (m_items.isEmpty()) {
        showMessage(this, u"품목을 먼저 등록해 주세요."_s);
        return nullptr;
    }
    auto* dialog = new MovementDialog(m_kind.dialog, m_warehouses, m_items, this);
    // The dialog deletes itself on closing, so callers must not keep the returned pointer beyond
    // that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &MovementDialog::submitted, this,
            [this, dialog](const StockMovement& movement) { record(dialog, movement); });
    dialog->open();
    return dialog;
}

// Both parameters are held by value because the coroutine outlives the signal that started it: a
// reference to the movement could dangle after the first wait, and the QPointer turns null once
// the dialog is deleted.
QCoro::Task<> StockMovementScreen::record(QPointer<MovementDialog> dialog, StockMovement movement)
{
    QPointer<StockMovementScreen> self(this);
    // The insert is called while the arguments are evaluated, so the write is already under way
    // when runDialogWrite receives its future. The conversion to QFuture<void> drops any result.
    const bool stored =
        co_await runDialogWrite(this, dialog, QFuture<void>(m_kind.insert(movement)), u"저장하지 못했습니다."_s);
    // Without a stored movement there is neither a reload nor a success message.
    if (!stored || !self)
        co_return;
    // Awaited so that the message appears after the list has been refreshed. load() handles an
    // AppError itself, so a failed refresh does not suppress the message about the stored
    // movement.
    co_await load();
    if (self)
        Snackbar::showSuccess(this, m_kind.notice);
}

void StockMovementScreen::onAction(int row, int action)
{
    const StockMovement* found = m_model->movementAt(row);
    // confirmAndDelete() dereferences the id unchecked, so a row without one has to be stopped
    // here.
    if (found && found->id && action == MovementTableModel::Delete)
        confirmAndDelete(*found);
}

// Takes a copy of the movement, since a reload could replace the model's rows while the
// confirmation is open.
QCoro::Task<> StockMovementScreen::confirmAndDelete(StockMovement movement)
{
    QPointer<StockMovementScreen> self(this);
    // The lambda holds its own copies of the remove function and the id, so running it needs
    // neither the screen nor the movement.
    const bool deleted =
        co_await runConfirmedDelete(this, m_kind.deleteTitle, movement.number + m_kind.deleteQuestion,
                                    [remove = m_kind.remove, id = *movement.id] { return remove(id); });
    // Not awaited, as nothing here depends on the reload being finished.
    if (deleted && self)
        load();
}
