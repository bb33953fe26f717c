/*
 * Lists purchase invoices, lets a row be classified as electronic or paper, and opens the entry
 * dialog for a new one. Writes go through DbHelper, and a successful write is followed by load()
 * so the list reflects the database. Since the screen can be destroyed while a coroutine waits,
 * the code checks a QPointer to it before touching members again.
 */
#include "ui/invoices/purchases_screen.h"

#include "core/errors.h"
#include "core/utils.h"
#include "db/db_helper.h"
#include "ui/common/first_load.h"
#include "ui/invoices/invoice_entry_dialog.h"
#include "widgets/dialog_write.h"
#include "widgets/screen_header.h"
#include "widgets/snackbar.h"
#include "widgets/theme.h"

#include <QCoroFuture>
#include <QPointer>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

PurchasesScreen::PurchasesScreen(QWidget* parent)
    : InvoiceInquiryScreen(InvoiceTableModel::List::Purchases, u"매입"_s, u"매입조회"_s,
                           Theme::color(Theme::Role::Danger), parent)
{
    setObjectName(u"purchasesScreen"_s);
    auto* create = header()->addButton(u"매입 작성"_s, u"filled"_s, u"createPurchaseButton"_s);
    connect(create, &QPushButton::clicked, this, [this] { showCreateDialog(); });
    // Partners and the list load without waiting for each other.
    startFirstLoad(this, [this] {
        loadPartners();
        load();
    });
}

QCoro::Task<> PurchasesScreen::loadPartners()
{
    QPointer<PurchasesScreen> self(this);
    try {
        // A failure leaves m_partners as it was, so a dialog opened afterwards offers the last
        // list that loaded, or none.
        auto partners = co_await DbHelper::getPartners();
        if (self)
            m_partners = std::move(partners);
    } catch (const AppError&) {
    }
}

void PurchasesScreen::onAction(const Invoice& invoice, InvoiceTableModel::Action action)
{
    // The id is optional, and without one there is no stored row to classify.
    if (!invoice.id)
        return;
    if (action == InvoiceTableModel::ClassifyElectronic)
        classify(*invoice.id, u"전자"_s);
    else if (action == InvoiceTableModel::ClassifyPaper)
        classify(*invoice.id, u"종이"_s);
}

QCoro::Task<> PurchasesScreen::classify(qint64 id, QString issueType)
{
    QPointer<PurchasesScreen> self(this);
    try {
        co_await DbHelper::classifyPurchase(id, issueType);
    } catch (const AppError& e) {
        if (self)
            Snackbar::showFailure(this, u"분류하지 못했습니다. "_s + e.displayText());
        // Ends here on failure, so the list is not reloaded when the classification was not
        // stored.
        co_return;
    }
    if (self)
        load();
}

QCoro::Task<> PurchasesScreen::showCreateDialog()
{
    QPointer<PurchasesScreen> self(this);
    // Reloads first so that partners added since the last load are offered; the wait can outlive
    // the screen, hence the check after it.
    co_await loadPartners();
    if (!self)
        co_return;
    auto* dialog = new InvoiceEntryDialog(u"매입"_s, InvoiceEntryDialog::Variant::Purchase, m_partners, {}, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The raw pointer is usable in the lambda because the dialog itself is emitting; saveInvoice()
    // takes it as a QPointer for the time after that.
    connect(dialog, &InvoiceEntryDialog::submitted, this,
            [this, dialog](const Invoice& invoice, const QList<InvoiceItem>& items) {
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
