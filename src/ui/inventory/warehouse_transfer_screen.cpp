/*
 * Shows the stock transfers of a date range and lets the user record and delete them. load reads
 * the range from the filter, fetches warehouses, items and transfers, and switches between a
 * progress page and the table. The fetched warehouses and items feed the entry dialog, so
 * startRecording depends on an earlier successful load. After a stored or deleted transfer the
 * list is loaded again instead of being changed in place.
 */
#include "ui/inventory/warehouse_transfer_screen.h"

#include "core/errors.h"
#include "core/utils.h"
#include "db/db_helper.h"
#include "ui/common/excel_export.h"
#include "ui/common/first_load.h"
#include "ui/inventory/inventory_common.h"
#include "ui/inventory/inventory_dialogs.h"
#include "ui/inventory/transfer_table_model.h"
#include "widgets/card.h"
#include "widgets/confirm_dialog.h"
#include "widgets/data_table.h"
#include "widgets/date_box.h"
#include "widgets/dialog_write.h"
#include "widgets/period_filter.h"
#include "widgets/screen_header.h"
#include "widgets/snackbar.h"
#include "widgets/state_pages.h"

#include <QCoroFuture>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

WarehouseTransferScreen::WarehouseTransferScreen(QWidget* parent)
    : QWidget(parent), m_model(new TransferTableModel(this))
{
    setObjectName(u"warehouseTransferScreen"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new ScreenHeader(u"창고간 이동"_s, u"창고 간 재고를 이동합니다."_s, this);
    auto* add = Inventory::addColoredButton(header, u"이동 등록"_s, u"recordButton"_s, Theme::Role::Purple);
    add->setText(u"⇄  이동 등록"_s);
    connect(add, &QPushButton::clicked, this, [this] { startRecording(); });
    layout->addWidget(header);

    m_filter = new PeriodFilter(Inventory::defaultFrom(), today(), this);
    m_filter->setReloadOnPick(false);
    for (DateBox* box : {m_filter->fromBox(), m_filter->toBox()})
        box->setRange(QDate(2020, 1, 1), QDate(2099, 1, 1));
    connect(m_filter, &PeriodFilter::reloadRequested, this, [this] { load(); });
    layout->addWidget(m_filter);

    m_stack = new QStackedWidget(this);
    // Page 0 is the progress page and page 1, added below, the content; load switches by these
    // numbers, so the order matters.
    m_stack->addWidget(StatePages::progressPage(m_stack));
    auto* content = new QWidget(m_stack);
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(24, 16, 24, 16);
    auto* card = new Card(content, 0);
    m_table = card->addTable(u"transferDataTable"_s, m_model);
    ExcelExport::addButton(header, m_table, u"창고간이동"_s);
    connect(m_table, &DataTable::actionTriggered, this, &WarehouseTransferScreen::onAction);
    body->addWidget(card, 1);
    m_stack->addWidget(content);
    layout->addWidget(m_stack, 1);

    // Comes last because load uses the filter, the stack and the model.
    startFirstLoad(this, [this] { load(); });
}

QCoro::Task<> WarehouseTransferScreen::load()
{
    QPointer<WarehouseTransferScreen> self(this);
    // The range is read before the first wait, so a filter change during loading does not affect
    // this query.
    const QString from = m_filter->from();
    const QString to = m_filter->to();
    m_loading = true;
    m_stack->setCurrentIndex(0);
    try {
        auto warehouses = co_await DbHelper::getWarehouses(true);
        auto items = co_await DbHelper::getInventoryItems(true);
        auto transfers = co_await DbHelper::getTransfers(from, to);
        // The screen may have been destroyed during one of the three waits, so no member may be
        // touched before this check.
        if (!self)
            co_return;
        // Stored only after all three queries succeeded, so a failed one leaves the earlier lists
        // and rows together as they were.
        m_warehouses = std::move(warehouses);
        m_items = std::move(items);
        m_model->setTransfers(std::move(transfers));
    } catch (const AppError&) {
        if (!self)
            co_return;
    }
    // Also reached after an AppError: the content page returns with the earlier rows, and loaded
    // is emitted as well.
    m_loading = false;
    m_stack->setCurrentIndex(1);
    emit loaded();
}

TransferDialog* WarehouseTransferScreen::startRecording()
{
    // A transfer needs a source and a different destination, so one warehouse is not enough. Until
    // the first load succeeds the list is empty and this message appears too.
    if (m_warehouses.size() < 2) {
        showMessage(this, u"창고가 2개 이상 등록되어야 이동이 가능합니다."_s);
        return nullptr;
    }
    if (m_items.isEmpty()) {
        showMessage(this, u"품목을 먼저 등록해 주세요."_s);
        return nullptr;
    }
    auto* dialog = new TransferDialog(m_warehouses, m_items, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &TransferDialog::submitted, this,
            [this, dialog](const InventoryTransfer& transfer) { record(dialog, transfer); });
    dialog->open();
    return dialog;
}

// Both parameters are taken by value because the coroutine outlives the signal that started it,
// and a reference could dangle after the first wait.
QCoro::Task<> WarehouseTransferScreen::record(QPointer<TransferDialog> dialog, InventoryTransfer transfer)
{
    QPointer<WarehouseTransferScreen> self(this);
    const bool stored = co_await runDialogWrite(this, dialog, QFuture<void>(DbHelper::insertTransfer(transfer)),
                                                u"저장하지 못했습니다."_s);
    // A write that was not stored ends here without a reload or a success message.
    if (!stored || !self)
        co_return;
    // Awaited, so the success message appears once the reload has ended; the screen is checked
    // again because it may have gone in the meantime.
    co_await load();
    if (self)
        Snackbar::showSuccess(this, u"이동이 등록되었습니다."_s);
}

void WarehouseTransferScreen::onAction(int row, int action)
{
    const InventoryTransfer* found = m_model->transferAt(row);
    // The id is checked here because confirmAndDelete dereferences it without a check of its own.
    if (found && found->id && action == TransferTableModel::Delete)
        confirmAndDelete(*found);
}

QCoro::Task<> WarehouseTransferScreen::confirmAndDelete(InventoryTransfer transfer)
{
    QPointer<WarehouseTransferScreen> self(this);
    const qint64 id = *transfer.id;
    // The delete is passed as a function, so creating it starts nothing; it holds only the id and
    // does not depend on the screen.
    const bool deleted =
        co_await runConfirmedDelete(this, u"이동 삭제"_s, transfer.transfer_no + u" 이동 내역을 삭제하시겠습니까?"_s,
                                    [id] { return DbHelper::deleteTransfer(id); });
    if (deleted && self)
        load();
}
