#pragma once

#include "core/models.h"
#include "widgets/record_table_model.h"

// The rows of the three invoice lists (issue screen, sales and purchases inquiries). All three share this
// model; each hides the columns it does not show (hiddenColumns) and offers its own actions.
class InvoiceTableModel : public RecordTableModel<Invoice> {
    Q_OBJECT
public:
    enum Column {
        Date,
        Type,
        PartnerName,
        BusinessNo,
        Supply,
        Tax,
        Total,
        BillType,
        IssueType,
        TxStatus,
        ApprovalNo,
        Memo,
        Actions,
        ColumnCount
    };
    enum Action { Issue, Delete, Modify, ClassifyElectronic, ClassifyPaper };
    enum class List { Issue, Sales, Purchases };

    explicit InvoiceTableModel(List list, QObject* parent = nullptr);

    static QList<int> hiddenColumns(List list);
    List list() const { return m_list; }
    void setInvoices(QList<Invoice> invoices) { setRecords(std::move(invoices)); }
    const QList<Invoice>& invoices() const { return records(); }
    // The invoice of a row; nullptr for a row out of range.
    const Invoice* invoiceAt(int row) const { return recordAt(row); }

protected:
    QVariant recordData(int row, int column, int role) const override;
    QString heading(int column) const override;
    Qt::Alignment alignment(int column) const override;
    int stretch(int column) const override;
    bool elides(int column) const override;
    bool holdsActions(int column) const override { return column == Actions; }

private:
    QString text(const Invoice& invoice, int column) const;
    QList<CellAction> actions(const Invoice& invoice) const;

    List m_list;
};
