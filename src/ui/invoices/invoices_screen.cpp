/*
 * Adds creating, issuing and deleting to the shared invoice list. Each of these writes runs in a
 * coroutine that waits for a helper and reloads the list only if the helper reports success.
 * Partners and inventory items are kept in members for the entry dialog: they are first read after
 * the list, and the dialog's opening reads them again where needed. Since the screen can go away
 * during any wait, the coroutines check a QPointer to it before touching members.
 */
#include "ui/invoices/invoices_screen.h"

#include "core/errors.h"
#include "core/utils.h"
#include "db/db_helper.h"
#include "ui/common/first_load.h"
#include "ui/invoices/invoice_entry_dialog.h"
#include "ui/invoices/issue_dialog.h"
#include "widgets/dialog_write.h"
#include "widgets/period_filter.h"
#include "widgets/screen_header.h"
#include "widgets/segmented_buttons.h"

#include <QCoroFuture>
#include <QLabel>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

const QStringList InvoicesScreen::tabLabels = {u"미발행"_s, u"종이"_s, u"전자"_s};

InvoicesScreen::InvoicesScreen(QWidget* parent)
    : InvoiceListScreen(InvoiceTableModel::List::Issue, u"매출"_s, u"발행"_s, tabLabels, parent)
{
    setObjectName(u"invoicesScreen"_s);
    auto* salesButton = header()->addButton(u"매출 작성"_s, u"filled"_s, u"createSalesButton"_s);
    auto* purchaseButton = header()->addButton(u"매입 작성"_s, u"outlined"_s, u"createPurchaseButton"_s);
    // The new invoice's direction comes from the button, not from the list. A purchase created
    // while sales are listed is therefore absent after the reload until the user switches
    // direction.
    connect(salesButton, &QPushButton::clicked, this, [this] { showCreateDialog(u"매출"_s); });
    connect(purchaseButton, &QPushButton::clicked, this, [this] { showCreateDialog(u"매입"_s); });

    m_directionButtons = new SegmentedButtons({u"매출"_s, u"매입"_s}, 0, periodFilter());
    m_directionButtons->setObjectName(u"directionSegmentedButtons"_s);
    periodFilter()->addLeading(m_directionButtons);
    // Segment 1 is "매입" and 0 is "매출", following the order of the labels given to SegmentedButtons
    // above.
    connect(m_directionButtons, &SegmentedButtons::currentChanged, this,
            [this](int segment) { setDirection(segment == 1 ? u"매입"_s : u"매출"_s); });

    m_totals = new QLabel(this);
    m_totals->setObjectName(u"totalsLabel"_s);
    m_totals->setAlignment(Qt::AlignRight);
    m_totals->setStyleSheet(u"font-weight: bold;"_s);
    addBelowTable(m_totals);

    // With a count of 0 this hides the label until a load brings rows; it uses m_totals and so
    // must follow its creation.
    renderTotals({});
    startFirstLoad(this, [this] { loadListThenEntryChoices(); });
}

QCoro::Task<> InvoicesScreen::loadListThenEntryChoices()
{
    // Only the entry dialog offers partners and items; read after the list, they do not compete with the first
    // screen for the processor, and the list's rows come first.
    QPointer<InvoicesScreen> self(this);
    // load handles AppError itself, so the partners and items are read even if the list could not
    // be.
    co_await load();
    if (!self)
        co_return;
    // Not awaited: a QCoro task starts when called, so this read and the one for the items run
    // side by side.
    loadPartners();
    // A dialog opened before now has read them already.
    if (!m_inventoryItemsLoaded)
        loadInventoryItems();
}

QCoro::Task<> InvoicesScreen::loadPartners()
{
    QPointer<InvoicesScreen> self(this);
    // A failed read leaves m_partners as it was, and the dialog then offers the partners last
    // read.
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
        auto items = co_await DbHelper::getInventoryItems(true);
        if (self) {
            m_inventoryItems = std::move(items);
            // Set only after a successful read, so that after a failure the next opening of the
            // entry dialog tries again.
            m_inventoryItemsLoaded = true;
        }
    } catch (const AppError&) {
    }
}

void InvoicesScreen::renderTotals(const InvoiceTotals& t)
{
    m_totals->setVisible(t.count > 0);
    m_totals->setText(QString::number(t.count) + u"건  |  공급가액 "_s + fmtSum(t.supply) + u"  |  세액 "_s +
                      fmtSum(t.tax) + u"  |  합계 "_s + fmtSum(t.total));
}

void InvoicesScreen::onAction(const Invoice& invoice, InvoiceTableModel::Action action)
{
    // Other actions are ignored, and so is deleting an invoice that has no id.
    if (action == InvoiceTableModel::Issue)
        showIssueDialog(invoice);
    else if (action == InvoiceTableModel::Delete && invoice.id)
        confirmAndDelete(*invoice.id);
}

void InvoicesScreen::showIssueDialog(const Invoice& invoice)
{
    if (!invoice.id)
        return;
    auto* dialog = new IssueDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The id is copied because the invoice lies in the model's list, which a reload can replace
    // while the dialog is open.
    const qint64 id = *invoice.id;
    connect(dialog, &IssueDialog::issueRequested, this,
            [this, dialog, id](const QString& type, const QString& number) { issue(dialog, id, type, number); });
    dialog->open();
}

// The parameters are values, not references: the strings of the signal may be gone once the
// coroutine is suspended. The dialog deletes itself on closing, hence the QPointer.
QCoro::Task<> InvoicesScreen::issue(QPointer<IssueDialog> dialog, qint64 id, QString issueType, QString approvalNo)
{
    QPointer<InvoicesScreen> self(this);
    const bool issued = co_await runDialogWrite(this, dialog, DbHelper::issueInvoice(id, issueType, approvalNo),
                                                u"발행하지 못했습니다."_s);
    if (issued && self)
        load();
}

QCoro::Task<> InvoicesScreen::confirmAndDelete(qint64 id)
{
    QPointer<InvoicesScreen> self(this);
    // The delete is passed as a function, so building this call does not start it; in issue and
    // saveInvoice the write is started right away.
    const bool deleted = co_await runConfirmedDelete(this, u"삭제"_s, u"삭제하시겠습니까?"_s,
                                                     [id] { return DbHelper::deleteInvoice(id); });
    if (deleted && self)
        load();
}

QCoro::Task<> InvoicesScreen::showCreateDialog(QString direction)
{
    QPointer<InvoicesScreen> self(this);
    // Partners are read for every new dialog, so one added meanwhile is offered; items are read
    // only until one read has succeeded.
    co_await loadPartners();
    // Opened before the items' first read has answered: the dialog still offers them.
    if (self && !m_inventoryItemsLoaded)
        co_await loadInventoryItems();
    if (!self)
        co_return;
    auto* dialog =
        new InvoiceEntryDialog(direction, InvoiceEntryDialog::Variant::Full, m_partners, m_inventoryItems, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &InvoiceEntryDialog::submitted, this,
            [this, dialog](const Invoice& invoice, const QList<InvoiceItem>& items) {
                saveInvoice(dialog, invoice, items);
            });
    // open returns at once, and the rest happens through submitted.
    dialog->open();
}

QCoro::Task<> InvoicesScreen::saveInvoice(QPointer<InvoiceEntryDialog> dialog, Invoice invoice,
                                          QList<InvoiceItem> items)
{
    QPointer<InvoicesScreen> self(this);
    // The conversion to QFuture<void> drops any value the insert yields; only its success or
    // failure matters here.
    const bool stored = co_await runDialogWrite(this, dialog, QFuture<void>(DbHelper::insertInvoice(invoice, items)),
                                                u"저장하지 못했습니다."_s);
    // Also when the dialog was cancelled while the write ran: the stored invoice must show.
    if (stored && self)
        load();
}
