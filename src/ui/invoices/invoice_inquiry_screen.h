#pragma once

#include "ui/invoices/invoice_list_screen.h"

class SummaryCardRow;

// The sales and purchase inquiries: the invoice list with the tabs "전체"/"전자"/"종이" and four summary cards
// above the filter while the list has rows.
class InvoiceInquiryScreen : public InvoiceListScreen {
    Q_OBJECT
public:
    static const QStringList tabLabels; // "전체", "전자", "종이": also the issue-type filters

    SummaryCardRow* cardRow() const { return m_cards; }

protected:
    // totalColor: the value colour of the "합계금액" card; the other three are blue.
    InvoiceInquiryScreen(InvoiceTableModel::List list, const QString& direction, const QString& title,
                         const QColor& totalColor, QWidget* parent);

    void renderTotals(const InvoiceTotals& totals) override;

private:
    SummaryCardRow* m_cards;
};
