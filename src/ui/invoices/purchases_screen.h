#pragma once

#include "ui/invoices/invoice_inquiry_screen.h"

#include <QPointer>

class InvoiceEntryDialog;

// "매입조회": the purchase invoices of a period, classified as held electronically or on paper,
// with the purchase entry dialog.
class PurchasesScreen : public InvoiceInquiryScreen {
    Q_OBJECT
public:
    explicit PurchasesScreen(QWidget* parent = nullptr);

    const QList<Partner>& partners() const { return m_partners; }

    QCoro::Task<> loadPartners();
    QCoro::Task<> showCreateDialog();

protected:
    void onAction(const Invoice& invoice, InvoiceTableModel::Action action) override;

private:
    QCoro::Task<> classify(qint64 id, QString issueType);
    QCoro::Task<> saveInvoice(QPointer<InvoiceEntryDialog> dialog, Invoice invoice, QList<InvoiceItem> items);

    QList<Partner> m_partners;
};
