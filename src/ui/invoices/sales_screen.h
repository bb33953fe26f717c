#pragma once

#include "ui/invoices/invoice_inquiry_screen.h"

#include <QPointer>

class ModifyDialog;

// "매출조회": the sales invoices of a period, with modified (negative) invoices for electronic ones.
class SalesScreen : public InvoiceInquiryScreen {
    Q_OBJECT
public:
    explicit SalesScreen(QWidget* parent = nullptr);

protected:
    void onAction(const Invoice& invoice, InvoiceTableModel::Action action) override;

private:
    void showModifyDialog(const Invoice& invoice);
    QCoro::Task<> modify(QPointer<ModifyDialog> dialog, Invoice invoice, QString reason);
};
