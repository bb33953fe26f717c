/*
 * Lays out an invoice list and reloads it when the direction, the tab or the period changes. load
 * reads these three when it starts, puts the fetched rows into the model, passes their sums to the
 * subclass's renderTotals and emits loaded last. The constructor starts no load itself.
 */
#include "ui/invoices/invoice_list_screen.h"

#include "core/errors.h"
#include "core/utils.h"
#include "db/db_helper.h"
#include "ui/common/excel_export.h"
#include "widgets/card.h"
#include "widgets/data_table.h"
#include "widgets/period_filter.h"
#include "widgets/screen_header.h"

#include <QCoroFuture>
#include <QPointer>
#include <QTabBar>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

InvoiceListScreen::InvoiceListScreen(InvoiceTableModel::List list, const QString& direction, const QString& title,
                                     const QStringList& tabLabels, QWidget* parent)
    : QWidget(parent), m_direction(direction), m_tabLabels(tabLabels), m_model(new InvoiceTableModel(list, this))
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    m_header = new ScreenHeader(title, u"계산서 > "_s + title, this);
    m_layout->addWidget(m_header);

    m_filter = new PeriodFilter(monthStart(), today(), this);
    connect(m_filter, &PeriodFilter::reloadRequested, this, [this] { load(); });
    m_layout->addWidget(m_filter);

    m_body = new QVBoxLayout;
    m_body->setContentsMargins(24, 12, 24, 16);
    m_body->setSpacing(10);
    m_tabs = makeTabBar(m_tabLabels, this);
    m_tabs->setObjectName(u"issueTabBar"_s);
    // Connected after the tab bar is filled: the first tab added to a QTabBar changes its current
    // index, which would otherwise start a load from the constructor.
    connect(m_tabs, &QTabBar::currentChanged, this, [this] { load(); });
    m_body->addWidget(m_tabs);

    auto* card = new Card(this, 0);
    m_table = card->addTable(u"invoiceDataTable"_s, m_model);
    m_table->setColumnsHidden(InvoiceTableModel::hiddenColumns(list));
    ExcelExport::addButton(m_header, m_table, title);
    connect(m_table, &DataTable::actionTriggered, this, [this](int row, int action) {
        // onAction receives a reference into the model's list, which the next load replaces, so a
        // handler that goes on later must copy what it needs.
        if (const Invoice* invoice = m_model->invoiceAt(row))
            onAction(*invoice, InvoiceTableModel::Action(action));
    });
    m_body->addWidget(card, 1);
    m_layout->addLayout(m_body, 1);
}

int InvoiceListScreen::currentTab() const
{
    return m_tabs->currentIndex();
}

void InvoiceListScreen::addAboveFilter(QWidget* widget)
{
    // Takes the filter's place and pushes it down, so a second widget would land below the first.
    m_layout->insertWidget(m_layout->indexOf(m_filter), widget);
}

void InvoiceListScreen::addBelowTable(QWidget* widget)
{
    m_body->addWidget(widget);
}

void InvoiceListScreen::setDirection(const QString& direction)
{
    m_direction = direction;
    load();
}

QCoro::Task<> InvoiceListScreen::load()
{
    // The screen may be destroyed while the query runs; self is then null, and no member may be
    // touched after the co_await.
    QPointer<InvoiceListScreen> self(this);
    try {
        auto rows = co_await DbHelper::getInvoices(m_direction, m_tabLabels.value(currentTab()), m_filter->from(),
                                                   m_filter->to());
        if (!self)
            co_return;
        // Loads may overlap; each result replaces the list, so the last to finish is shown.
        m_model->setInvoices(std::move(rows));
        // Summed from the model's list, as rows has been moved from.
        renderTotals(InvoiceTotals::of(m_model->invoices()));
        emit loaded();
    } catch (const AppError&) {
        // The list keeps its previous rows.
    }
}
