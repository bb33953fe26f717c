#pragma once

#include "core/models.h"
#include "ui/invoices/invoice_cells.h"
#include "ui/invoices/invoice_table_model.h"

#include <QCoroTask>
#include <QWidget>

class DataTable;
class PeriodFilter;
class QTabBar;
class QVBoxLayout;
class ScreenHeader;

// Common body of the three invoice lists (issue screen, sales and purchases inquiries): header, period filter,
// tabs by issue state and the one invoice table. The screens add their own parts (direction choice, cards or
// totals line), hide the columns they do not show and handle the row actions.
class InvoiceListScreen : public QWidget {
    Q_OBJECT
public:
    QString direction() const { return m_direction; }
    int currentTab() const;
    const QList<Invoice>& invoices() const { return m_model->invoices(); }
    DataTable* table() const { return m_table; }
    InvoiceTableModel* model() const { return m_model; }
    PeriodFilter* periodFilter() const { return m_filter; }

    QCoro::Task<> load();

signals:
    // A load finished and the list shows its rows.
    void loaded();

protected:
    // tabLabels are also the issue-type filters of the loads.
    InvoiceListScreen(InvoiceTableModel::List list, const QString& direction, const QString& title,
                      const QStringList& tabLabels, QWidget* parent);

    ScreenHeader* header() const { return m_header; }
    // Places a widget between the header and the filter band.
    void addAboveFilter(QWidget* widget);
    // Places a widget under the table.
    void addBelowTable(QWidget* widget);
    // Lists the other direction (the issue screen's choice); tab and dates stay.
    void setDirection(const QString& direction);

    // A row action was chosen, by click, key or menu.
    virtual void onAction(const Invoice& invoice, InvoiceTableModel::Action action) = 0;
    // After every load: the cards or the totals line.
    virtual void renderTotals(const InvoiceTotals& totals) = 0;

private:
    QString m_direction;
    QStringList m_tabLabels;
    InvoiceTableModel* m_model;

    QVBoxLayout* m_layout;
    QVBoxLayout* m_body;
    ScreenHeader* m_header;
    PeriodFilter* m_filter;
    QTabBar* m_tabs;
    DataTable* m_table;
};
