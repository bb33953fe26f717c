/*
 * Lists the invoices of one direction, issue state and period, and lets the user create, issue and
 * delete them. The direction buttons, the tabs and the filter all end in load(), which replaces
 * m_invoices and calls render(). Row clicks pass through onAction() to the issue dialog or the
 * delete confirmation; the two header buttons open the entry dialog. The dialogs store nothing
 * themselves: their signals start a coroutine here that runs the write and, when it succeeds,
 * loads the list again. Every coroutine checks after waiting that the screen still exists.
 */
#include "screens/invoices_screen.h"

#include "core/errors.h"
#include "core/utils.h"
#include "db/db_helper.h"
#include "screens/invoice_cells.h"
#include "screens/invoice_entry_dialog.h"
#include "screens/issue_dialog.h"
#include "widgets/card.h"
#include "widgets/confirm_dialog.h"
#include "widgets/data_table.h"
#include "widgets/dialog_write.h"
#include "widgets/period_filter.h"
#include "widgets/screen_header.h"
#include "widgets/segmented_buttons.h"
#include "widgets/snackbar.h"

#include <QCoroFuture>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

// The unissued state has to stay first, since render() recognises it by index 0. Otherwise the
// order is free, because load() passes the label and not the index to the query.
const QStringList InvoicesScreen::tabLabels = {u"미발행"_s, u"종이"_s, u"전자"_s};

namespace {
// Must keep the order of the setColumns() list in the constructor: render() picks the cell by this
// number, so moving one without the other puts values under the wrong heading.
enum Column { Date, Type, PartnerName, BusinessNo, Supply, Tax, Total, BillType, Status, Actions, ColumnCount };
}

InvoicesScreen::InvoicesScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"invoicesScreen"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new ScreenHeader(u"발행"_s, u"계산서 > 발행"_s, this);
    auto* salesButton = header->addButton(u"매출 작성"_s, u"filled"_s, u"createSalesButton"_s);
    auto* purchaseButton = header->addButton(u"매입 작성"_s, u"outlined"_s, u"createPurchaseButton"_s);
    // The returned task is dropped here. The coroutine still runs to its end, as a QCoro task does
    // not need to be held or awaited.
    connect(salesButton, &QPushButton::clicked, this, [this] { showCreateDialog(u"매출"_s); });
    connect(purchaseButton, &QPushButton::clicked, this, [this] { showCreateDialog(u"매입"_s); });
    layout->addWidget(header);

    m_filter = new PeriodFilter(monthStart(), today(), this);
    // Segment 0 starts selected and has to agree with the initial value of m_direction, since no
    // change signal reaches setDirection() for it.
    m_directionButtons = new SegmentedButtons({u"매출"_s, u"매입"_s}, 0, m_filter);
    m_directionButtons->setObjectName(u"directionSegmentedButtons"_s);
    m_filter->addLeading(m_directionButtons);
    connect(m_directionButtons, &SegmentedButtons::currentChanged, this, &InvoicesScreen::setDirection);
    connect(m_filter, &PeriodFilter::reloadRequested, this, [this] { load(); });
    layout->addWidget(m_filter);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(24, 12, 24, 16);
    body->setSpacing(10);
    m_tabs = makeTabBar(tabLabels, this);
    m_tabs->setObjectName(u"issueTabBar"_s);
    connect(m_tabs, &QTabBar::currentChanged, this, [this] { load(); });
    body->addWidget(m_tabs);

    auto* card = new Card(this, 0);
    m_table = card->addTable(u"invoiceDataTable"_s, u"조회된 내역이 없습니다."_s);
    const auto right = InvoiceCells::right;
    m_table->setColumns({{u"작성일자"_s, 3},
                         {u"유형"_s, 2},
                         {u"거래처"_s, 4},
                         {u"사업자번호"_s, 3},
                         {u"공급가액"_s, 3, 0, right},
                         {u"세액"_s, 3, 0, right},
                         {u"합계"_s, 3, 0, right},
                         {u"형식"_s, 2},
                         {u"상태"_s, 2},
                         {u"액션"_s, 3}});
    connect(m_table, &DataTable::actionClicked, this, &InvoicesScreen::onAction);
    body->addWidget(card, 1);

    m_totals = new QLabel(this);
    m_totals->setObjectName(u"totalsLabel"_s);
    m_totals->setAlignment(Qt::AlignRight);
    m_totals->setStyleSheet(u"font-weight: bold;"_s);
    body->addWidget(m_totals);
    layout->addLayout(body, 1);

    // Gives the table its row callback and hides the totals line before any result has arrived.
    render();
    // Partners and items load beside the list, without waiting for each other.
    load();
    loadPartners();
    loadInventoryItems();
}

int InvoicesScreen::currentTab() const
{
    return m_tabs->currentIndex();
}

// Segment 1 means purchases and any other value means sales. m_direction has to be set before
// load(), which reads it for the query.
void InvoicesScreen::setDirection(int segment)
{
    m_direction = segment == 1 ? u"매입"_s : u"매출"_s;
    load();
}

QCoro::Task<> InvoicesScreen::load()
{
    QPointer<InvoicesScreen> self(this);
    try {
        // Direction, tab and period are read when the query is made. Changing one of them later
        // does not alter this query but starts another load.
        auto rows = co_await DbHelper::getInvoices(m_direction, tabLabels.value(currentTab()), m_filter->from(),
                                                   m_filter->to());
        if (!self)
            co_return;
        // Loads may overlap; each result replaces the list, so the last to finish is shown.
        m_invoices = std::move(rows);
        render();
        emit loaded();
    } catch (const AppError&) {
        // The list keeps its previous rows.
    }
}

// Replaces the partners on success. A failure is swallowed and the earlier partners stay, so
// showCreateDialog() can await this without handling errors.
QCoro::Task<> InvoicesScreen::loadPartners()
{
    QPointer<InvoicesScreen> self(this);
    try {
        auto partners = co_await DbHelper::getPartners();
        if (self)
            m_partners = std::move(partners);
    } catch (const AppError&) {
    }
}

QCoro::Task<> InvoicesScreen::loadInventoryItems()
{
    QPointer<InvoicesScreen> self(this);
    try {
        // The items are read when the screen is built, and creating an invoice does not read them
        // again, unlike the partners.
        auto items = co_await DbHelper::getInventoryItems(true);
        if (self)
            m_inventoryItems = std::move(items);
    } catch (const AppError&) {
    }
}

void InvoicesScreen::render()
{
    // Decides the row actions: on tab 0 a row offers both "발행" and "삭제", on tabs 1 and 2 just
    // "삭제".
    const bool notIssuedTab = currentTab() == 0;
    const QList<Invoice> invoices = m_invoices;
    m_table->setRows(int(invoices.size()), [invoices, notIssuedTab](int row, int column) -> Cell {
        const Invoice& inv = invoices.at(row);
        switch (column) {
        case Date:
            return InvoiceCells::date(inv);
        case Type:
            return InvoiceCells::typeBadge(inv);
        case PartnerName:
            return InvoiceCells::partnerName(inv);
        case BusinessNo:
            return InvoiceCells::businessNo(inv);
        case Supply:
            return InvoiceCells::amount(inv.supply_amount);
        case Tax:
            return InvoiceCells::amount(inv.tax_amount);
        case Total:
            return InvoiceCells::amount(inv.total_amount, true);
        case BillType:
            return Cell(inv.bill_type);
        case Status:
            return InvoiceCells::orDash(inv.tx_status, Colors::blueGrey, 11);
        case Actions: {
            // onAction() compares against these same texts, so a changed label has to be changed
            // there too.
            QList<CellAction> actions;
            if (notIssuedTab)
                actions.append({u"발행"_s, Colors::primary});
            actions.append({u"삭제"_s, Colors::danger});
            return Cell::withActions(actions);
        }
        default:
            return {};
        }
    });

    const InvoiceTotals t = InvoiceTotals::of(m_invoices);
    m_totals->setVisible(!m_invoices.isEmpty());
    // A count of 3 starts the line with "3건  |  공급가액 ", followed by the three formatted sums.
    m_totals->setText(QString::number(t.count) + u"건  |  공급가액 "_s + fmtSum(t.supply) + u"  |  세액 "_s +
                      fmtSum(t.tax) + u"  |  합계 "_s + fmtSum(t.total));
}

void InvoicesScreen::onAction(int row, const QString& action)
{
    if (row < 0 || row >= m_invoices.size())
        return;
    // A copy, because a load that finishes later replaces the list and would leave a reference
    // dangling.
    const Invoice invoice = m_invoices.at(row);
    if (action == u"발행"_s)
        showIssueDialog(invoice);
    else if (action == u"삭제"_s && invoice.id)
        confirmAndDelete(*invoice.id);
}

void InvoicesScreen::showIssueDialog(const Invoice& invoice)
{
    // An invoice without an id has no stored record to issue, so no dialog opens.
    if (!invoice.id)
        return;
    auto* dialog = new IssueDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const qint64 id = *invoice.id;
    // The dialog is alive while it emits, so the raw pointer is valid here. issue() turns it into
    // a QPointer, because the dialog can be closed and deleted during the write.
    connect(dialog, &IssueDialog::issueRequested, this,
            [this, dialog, id](const QString& type, const QString& number) { issue(dialog, id, type, number); });
    // open() returns at once, so the outcome arrives through the signal and not as a return value.
    dialog->open();
}

// The strings are taken by value because the signal's arguments may be gone once the coroutine has
// suspended.
QCoro::Task<> InvoicesScreen::issue(QPointer<IssueDialog> dialog, qint64 id, QString issueType, QString approvalNo)
{
    QPointer<InvoicesScreen> self(this);
    const bool issued = co_await runDialogWrite(this, dialog, DbHelper::issueInvoice(id, issueType, approvalNo),
                                                u"발행하지 못했습니다."_s);
    // The reload depends on the write and the screen, not on whether the dialog is still open.
    if (issued && self)
        load();
}

QCoro::Task<> InvoicesScreen::confirmAndDelete(qint64 id)
{
    QPointer<InvoicesScreen> self(this);
    const bool confirmed = co_await confirmDelete(this, u"삭제"_s, u"삭제하시겠습니까?"_s);
    // The user may take any time to answer, so the screen is checked before the delete starts as
    // well as after it.
    if (!confirmed || !self)
        co_return;
    try {
        co_await DbHelper::deleteInvoice(id);
    } catch (const AppError& e) {
        if (self)
            Snackbar::showFailure(this, u"삭제하지 못했습니다. "_s + e.displayText());
        // Nothing was deleted, so the list is not read again.
        co_return;
    }
    if (self)
        load();
}

QCoro::Task<> InvoicesScreen::showCreateDialog(QString direction)
{
    QPointer<InvoicesScreen> self(this);
    // Reads the partners afresh before the dialog takes them, so one registered since the screen
    // was built can be chosen. If the read fails, the dialog opens with the earlier ones.
    co_await loadPartners();
    if (!self)
        co_return;
    auto* dialog =
        new InvoiceEntryDialog(direction, InvoiceEntryDialog::Variant::Full, m_partners, m_inventoryItems, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &InvoiceEntryDialog::submitted, this,
            [this, dialog](const Invoice& invoice, const QList<InvoiceItem>& items) {
                saveInvoice(dialog, invoice, items);
            });
    dialog->open();
}

QCoro::Task<> InvoicesScreen::saveInvoice(QPointer<InvoiceEntryDialog> dialog, Invoice invoice,
                                          QList<InvoiceItem> items)
{
    QPointer<InvoicesScreen> self(this);
    // The conversion to QFuture<void> drops the insert's result; just success or failure matters
    // here.
    const bool stored = co_await runDialogWrite(this, dialog, QFuture<void>(DbHelper::insertInvoice(invoice, items)),
                                                u"저장하지 못했습니다."_s);
    // Also when the dialog was cancelled while the write ran: the stored invoice must show.
    if (stored && self)
        load();
}
