/*
 * Builds the shared body of an invoice inquiry and fills it from the database. The constructor
 * lays out the widgets and draws the empty state. A tab change or a reload request from the filter
 * runs load(), which queries by direction, tab and period and puts the result in m_invoices.
 * render() then rebuilds the table and the cards from that list, and a clicked row action is
 * looked up in the same list before it goes to the subclass's onAction().
 */
#include "screens/invoice_inquiry_screen.h"

#include "core/errors.h"
#include "core/utils.h"
#include "db/db_helper.h"
#include "screens/invoice_cells.h"
#include "widgets/card.h"
#include "widgets/period_filter.h"
#include "widgets/screen_header.h"

#include <QCoroFuture>
#include <QPointer>
#include <QTabBar>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

const QStringList InvoiceInquiryScreen::tabLabels = {u"전체"_s, u"전자"_s, u"종이"_s};

namespace {
// Follows the order of the addCard() calls in the constructor, because render() finds the cards by
// these positions.
enum CardIndex { CountCard, SupplyCard, TaxCard, TotalCard };
}

InvoiceInquiryScreen::InvoiceInquiryScreen(const QString& direction, const QString& title, const QList<Column>& columns,
                                           const QColor& totalColor, QWidget* parent)
    : QWidget(parent), m_direction(direction), m_columns(columns), m_totalColor(totalColor)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_header = new ScreenHeader(title, u"계산서 > "_s + title, this);
    layout->addWidget(m_header);

    m_cards = new SummaryCardRow(this);
    m_cards->setObjectName(u"summaryCardRow"_s);
    m_cards->addCard(u"총 건수"_s, {}, Colors::primary);
    m_cards->addCard(u"공급가액 합계"_s, {}, Colors::primary);
    m_cards->addCard(u"세액 합계"_s, {}, Colors::primary);
    m_cards->addCard(u"합계금액"_s, {}, m_totalColor);
    auto* cardBand = new QWidget(this);
    cardBand->setObjectName(u"cardBandWidget"_s);
    auto* cardLayout = new QVBoxLayout(cardBand);
    cardLayout->setContentsMargins(24, 14, 24, 14);
    // Makes the band the parent of the cards. render() hides m_cards->parentWidget(), which would
    // be the whole screen without this step.
    cardLayout->addWidget(m_cards);
    layout->addWidget(cardBand);

    m_filter = new PeriodFilter(monthStart(), today(), this);
    connect(m_filter, &PeriodFilter::reloadRequested, this, [this] { load(); });
    layout->addWidget(m_filter);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(24, 12, 24, 16);
    body->setSpacing(10);
    m_tabs = makeTabBar(tabLabels, this);
    m_tabs->setObjectName(u"issueTabBar"_s);
    // Connected after the bar has its tabs, so filling it cannot start a load while m_table is
    // still unset.
    connect(m_tabs, &QTabBar::currentChanged, this, [this] { load(); });
    body->addWidget(m_tabs);

    auto* card = new Card(this, 0);
    m_table = card->addTable(u"invoiceDataTable"_s, u"조회된 내역이 없습니다."_s);
    QList<DataColumn> dataColumns;
    for (const Column& c : m_columns)
        dataColumns.append(c.column);
    m_table->setColumns(dataColumns);
    // The handler gets a reference into m_invoices, which a later load replaces, so an onAction()
    // that waits for something must copy what it needs first.
    connect(m_table, &DataTable::actionClicked, this, [this](int row, const QString& action) {
        if (row >= 0 && row < m_invoices.size())
            onAction(m_invoices.at(row), action);
    });
    body->addWidget(card, 1);
    layout->addLayout(body, 1);

    // The screens start the first load once they are fully built.
    render();
}

int InvoiceInquiryScreen::currentTab() const
{
    return m_tabs->currentIndex();
}

QCoro::Task<> InvoiceInquiryScreen::load()
{
    // The screen can be destroyed while the query runs. The pointer is then null, and no member
    // may be touched after the wait.
    QPointer<InvoiceInquiryScreen> self(this);
    try {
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

void InvoiceInquiryScreen::render()
{
    const QList<Invoice> invoices = m_invoices;
    const QList<Column> columns = m_columns;
    // The callback holds its own copies of both lists, so its rows still match the count given
    // here after m_invoices is replaced.
    m_table->setRows(int(invoices.size()), [invoices, columns](int row, int column) -> Cell {
        return columns.at(column).cell(invoices.at(row));
    });

    const InvoiceTotals t = InvoiceTotals::of(m_invoices);
    m_cards->parentWidget()->setVisible(!m_invoices.isEmpty());
    m_cards->card(CountCard)->setValue(QString::number(t.count) + u"건"_s);
    m_cards->card(SupplyCard)->setValue(fmtSum(t.supply));
    m_cards->card(TaxCard)->setValue(fmtSum(t.tax));
    m_cards->card(TotalCard)->setValue(fmtSum(t.total));
}
