/*
 * Declares the issuing screen, whose lists are each filled by a load of their own and handed out
 * as read-only references. The load methods return tasks, so a caller can await one or let it run.
 */
#pragma once

#include "core/models.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class DataTable;
class InvoiceEntryDialog;
class IssueDialog;
class PeriodFilter;
class QLabel;
class QTabBar;
class SegmentedButtons;

// "발행": the invoices of one direction and period, by issue state, with issuing and deleting.
class InvoicesScreen : public QWidget {
    Q_OBJECT
public:
    static const QStringList tabLabels; // "미발행", "종이", "전자": also the issue types listed

    explicit InvoicesScreen(QWidget* parent = nullptr);

    QString direction() const { return m_direction; }
    int currentTab() const;
    // Refers to the live list: its content changes when a load finishes, so copy it to keep a
    // fixed state.
    const QList<Invoice>& invoices() const { return m_invoices; }
    const QList<Partner>& partners() const { return m_partners; }
    const QList<InventoryItem>& inventoryItems() const { return m_inventoryItems; }
    DataTable* table() const { return m_table; }

    QCoro::Task<> load();
    QCoro::Task<> loadPartners();
    QCoro::Task<> loadInventoryItems();
    QCoro::Task<> showCreateDialog(QString direction);

signals:
    // A load finished and the list shows its rows.
    void loaded();

private:
    void setDirection(int segment);
    void render();
    void onAction(int row, const QString& action);
    void showIssueDialog(const Invoice& invoice);
    // The dialog comes as a QPointer because it deletes itself on closing, possibly before the
    // write is done.
    QCoro::Task<> issue(QPointer<IssueDialog> dialog, qint64 id, QString issueType, QString approvalNo);
    QCoro::Task<> confirmAndDelete(qint64 id);
    QCoro::Task<> saveInvoice(QPointer<InvoiceEntryDialog> dialog, Invoice invoice, QList<InvoiceItem> items);

    // Has to match the segment selected at the start, as the first load uses it before any button
    // is pressed.
    QString m_direction = QStringLiteral("매출");
    QList<Invoice> m_invoices;
    QList<Partner> m_partners;
    QList<InventoryItem> m_inventoryItems;

    SegmentedButtons* m_directionButtons;
    PeriodFilter* m_filter;
    QTabBar* m_tabs;
    DataTable* m_table;
    QLabel* m_totals;
};
