#pragma once

#include "core/models.h"
#include "widgets/data_table.h"

#include <QCoroTask>
#include <QWidget>
#include <functional>

class PeriodFilter;
class QTabBar;
class ScreenHeader;
class SummaryCardRow;

// Common body of the sales and purchase inquiries: header, summary cards, period filter,
// the tabs "전체"/"전자"/"종이" and the invoice table. The screens give the columns and handle the actions.
class InvoiceInquiryScreen : public QWidget {
    Q_OBJECT
public:
    static const QStringList tabLabels; // "전체", "전자", "종이": also the issue-type filters

    // One table column and how an invoice fills it.
    struct Column {
        DataColumn column;
        std::function<Cell(const Invoice&)> cell;
    };

    QString direction() const { return m_direction; }
    int currentTab() const;
    const QList<Invoice>& invoices() const { return m_invoices; }
    DataTable* table() const { return m_table; }
    SummaryCardRow* cardRow() const { return m_cards; }
    PeriodFilter* periodFilter() const { return m_filter; }

    QCoro::Task<> load();

signals:
    // A load finished and the list shows its rows.
    void loaded();

protected:
    // totalColor: the value colour of the "합계금액" card; the other three are blue.
    InvoiceInquiryScreen(const QString& direction, const QString& title, const QList<Column>& columns,
                         const QColor& totalColor, QWidget* parent);

    ScreenHeader* header() const { return m_header; }
    // A painted action of a listed invoice was clicked.
    virtual void onAction(const Invoice& invoice, const QString& action) = 0;

private:
    void render();

    QString m_direction;
    QList<Column> m_columns;
    QColor m_totalColor;
    QList<Invoice> m_invoices;

    ScreenHeader* m_header;
    SummaryCardRow* m_cards;
    PeriodFilter* m_filter;
    QTabBar* m_tabs;
    DataTable* m_table;
};
