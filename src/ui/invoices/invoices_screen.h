/*
 * Declares the issuing screen: a list screen whose row actions and totals go through the
 * overridden onAction() and renderTotals(), with partners and inventory items kept in members and
 * exposed by reference. Loading, issuing, deleting and saving are coroutines, so a call can return
 * before its work is done.
 */
#pragma once

#include "ui/invoices/invoice_list_screen.h"

#include <QCoroTask>
#include <QPointer>

class InvoiceEntryDialog;
class IssueDialog;
class QLabel;
class SegmentedButtons;

// "발행": the invoices of one direction and period, by issue state, with issuing and deleting.
class InvoicesScreen : public InvoiceListScreen {
    Q_OBJECT
public:
    static const QStringList tabLabels; // "미발행", "종이", "전자": also the issue types listed

    explicit InvoicesScreen(QWidget* parent = nullptr);

    const QList<Partner>& partners() const { return m_partners; }
    const QList<InventoryItem>& inventoryItems() const { return m_inventoryItems; }

    QCoro::Task<> loadPartners();
    QCoro::Task<> loadInventoryItems();
    QCoro::Task<> showCreateDialog(QString direction);

protected:
    void onAction(const Invoice& invoice, InvoiceTableModel::Action action) override;
    void renderTotals(const InvoiceTotals& totals) override;

private:
    QCoro::Task<> loadListThenEntryChoices();
    void showIssueDialog(const Invoice& invoice);
    // The dialog comes as a QPointer because it can be closed during a wait, and the strings come
    // by value because references could dangle once the coroutine suspends.
    QCoro::Task<> issue(QPointer<IssueDialog> dialog, qint64 id, QString issueType, QString approvalNo);
    QCoro::Task<> confirmAndDelete(qint64 id);
    QCoro::Task<> saveInvoice(QPointer<InvoiceEntryDialog> dialog, Invoice invoice, QList<InvoiceItem> items);

    QList<Partner> m_partners;
    QList<InventoryItem> m_inventoryItems;
    bool m_inventoryItemsLoaded = false;

    SegmentedButtons* m_directionButtons;
    QLabel* m_totals;
};
