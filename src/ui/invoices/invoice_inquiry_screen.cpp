/*
 * Puts a band of four summary cards above the filter of the shared invoice list. The constructor
 * builds the cards and then renders empty totals, so the band starts hidden; after that the base
 * class's load calls renderTotals with the sums of the rows it has just listed.
 */
#include "ui/invoices/invoice_inquiry_screen.h"

#include "core/utils.h"
#include "widgets/card.h"
#include "widgets/theme.h"

#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

const QStringList InvoiceInquiryScreen::tabLabels = {u"전체"_s, u"전자"_s, u"종이"_s};

namespace {
// Must keep the order of the addCard calls in the constructor, since renderTotals fetches the
// cards by these indexes.
enum CardIndex { CountCard, SupplyCard, TaxCard, TotalCard };
}

InvoiceInquiryScreen::InvoiceInquiryScreen(InvoiceTableModel::List list, const QString& direction, const QString& title,
                                           const QColor& totalColor, QWidget* parent)
    : InvoiceListScreen(list, direction, title, tabLabels, parent)
{
    const QColor blue = Theme::color(Theme::Role::Primary);
    m_cards = new SummaryCardRow(this);
    m_cards->setObjectName(u"summaryCardRow"_s);
    m_cards->addCard(u"총 건수"_s, {}, blue);
    m_cards->addCard(u"공급가액 합계"_s, {}, blue);
    m_cards->addCard(u"세액 합계"_s, {}, blue);
    m_cards->addCard(u"합계금액"_s, {}, totalColor);
    auto* cardBand = new QWidget(this);
    cardBand->setObjectName(u"cardBandWidget"_s);
    auto* cardLayout = new QVBoxLayout(cardBand);
    cardLayout->setContentsMargins(24, 14, 24, 14);
    cardLayout->addWidget(m_cards);
    addAboveFilter(cardBand);
    renderTotals({});
}

void InvoiceInquiryScreen::renderTotals(const InvoiceTotals& totals)
{
    // The parent is the band, because adding m_cards to its layout reparented it; hiding the band
    // removes its margins too.
    m_cards->parentWidget()->setVisible(totals.count > 0);
    m_cards->card(CountCard)->setValue(QString::number(totals.count) + u"건"_s);
    m_cards->card(SupplyCard)->setValue(fmtSum(totals.supply));
    m_cards->card(TaxCard)->setValue(fmtSum(totals.tax));
    m_cards->card(TotalCard)->setValue(fmtSum(totals.total));
}
