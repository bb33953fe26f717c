/*
 * Extends the common invoice inquiry with what purchases need: their columns, creating an invoice,
 * and marking a listed one as electronic or paper. The base class keeps the list and draws it;
 * this class supplies the columns at construction and receives row clicks through onAction().
 * Classifying and saving both write first and then call the inherited load(), so the table shows
 * the result of a new query under the current tab and period.
 */
#include "screens/purchases_screen.h"

#include "core/errors.h"
#include "core/utils.h"
#include "db/db_helper.h"
#include "screens/invoice_cells.h"
#include "screens/invoice_entry_dialog.h"
#include "widgets/dialog_write.h"
#include "widgets/screen_header.h"
#include "widgets/snackbar.h"

#include <QCoroFuture>
#include <QPointer>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace {
// Each entry joins a heading with the function that fills it, so columns can be moved or added
// here without touching any numbering. It is a free function because the base constructor needs
// the list before this object's own members exist.
QList<InvoiceInquiryScreen::Column> purchaseColumns()
{
    const auto right = InvoiceCells::right;
    return {
        {{u"작성일자"_s, 3}, InvoiceCells::date},
        {{u"유형"_s, 2}, InvoiceCells::typeBadge},
        {{u"거래처"_s, 4}, InvoiceCells::partnerName},
        {{u"공급가액"_s, 3, 0, right}, [](const Invoice& i) { return InvoiceCells::amount(i.supply_amount); }},
        {{u"세액"_s, 3, 0, right}, [](const Invoice& i) { return InvoiceCells::amount(i.tax_amount); }},
        {{u"합계"_s, 3, 0, right}, [](const Invoice& i) { return InvoiceCells::amount(i.total_amount, true); }},
        {{u"발행유형"_s, 2}, InvoiceCells::issueBadge},
        {{u"적요"_s, 4}, InvoiceCells::memo},
        {{u"분류"_s, 4},
         [](const Invoice&) {
             // Offered on every row: a purchase invoice can move between the two forms any number of times.
             Cell c = Cell::withActions({{u"전자저장"_s, Colors::primary}, {u"종이저장"_s, Colors::grey}});
             c.pointSize = 12;
             return c;
         }},
    };
}
} // namespace

PurchasesScreen::PurchasesScreen(QWidget* parent)
    : InvoiceInquiryScreen(u"매입"_s, u"매입조회"_s, purchaseColumns(), Colors::danger, parent)
{
    setObjectName(u"purchasesScreen"_s);
    auto* create = header()->addButton(u"매입 작성"_s, u"filled"_s, u"createPurchaseButton"_s);
    connect(create, &QPushButton::clicked, this, [this] { showCreateDialog(); });
    // Partners and the list load without waiting for each other.
    loadPartners();
    // Started here and not in the base constructor, so the whole object is built before a result
    // can arrive.
    load();
}

QCoro::Task<> PurchasesScreen::loadPartners()
{
    QPointer<PurchasesScreen> self(this);
    try {
        auto partners = co_await DbHelper::getPartners();
        if (self)
            m_partners = std::move(partners);
    } catch (const AppError&) {
    }
}

void PurchasesScreen::onAction(const Invoice& invoice, const QString& action)
{
    // Classifying addresses the stored record by id, so an invoice without one is ignored.
    if (!invoice.id)
        return;
    // The button texts from purchaseColumns() are mapped to the stored type: "전자저장" gives "전자" and
    // "종이저장" gives "종이".
    if (action == u"전자저장"_s)
        classify(*invoice.id, u"전자"_s);
    else if (action == u"종이저장"_s)
        classify(*invoice.id, u"종이"_s);
}

// Id and type come by value and stay valid when the list the invoice came from is replaced during
// the write.
QCoro::Task<> PurchasesScreen::classify(qint64 id, QString issueType)
{
    QPointer<PurchasesScreen> self(this);
    try {
        co_await DbHelper::classifyPurchase(id, issueType);
    } catch (const AppError& e) {
        if (self)
            Snackbar::showFailure(this, u"분류하지 못했습니다. "_s + e.displayText());
        // After a failure the list is left as it is, since nothing was reclassified.
        co_return;
    }
    if (self)
        load();
}

QCoro::Task<> PurchasesScreen::showCreateDialog()
{
    QPointer<PurchasesScreen> self(this);
    // Waits for a fresh partner list; a failed read keeps the earlier one, and the dialog still
    // opens.
    co_await loadPartners();
    if (!self)
        co_return;
    // The direction is fixed to purchases, and the empty list means that no inventory items are
    // handed over.
    auto* dialog = new InvoiceEntryDialog(u"매입"_s, InvoiceEntryDialog::Variant::Purchase, m_partners, {}, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &InvoiceEntryDialog::submitted, this,
            [this, dialog](const Invoice& invoice, const QList<InvoiceItem>& items) {
                // Saving starts while the dialog is still open, and saveInvoice() watches it
                // through a QPointer, as it deletes itself on closing.
                saveInvoice(dialog, invoice, items);
            });
    dialog->open();
}

QCoro::Task<> PurchasesScreen::saveInvoice(QPointer<InvoiceEntryDialog> dialog, Invoice invoice,
                                           QList<InvoiceItem> items)
{
    QPointer<PurchasesScreen> self(this);
    const bool stored = co_await runDialogWrite(this, dialog, QFuture<void>(DbHelper::insertInvoice(invoice, items)),
                                                u"저장하지 못했습니다."_s);
    // Also when the dialog was cancelled while the write ran: the stored invoice must show.
    if (stored && self)
        load();
}
