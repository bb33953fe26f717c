#pragma once

#include "core/ledger.h"
#include "widgets/record_table_model.h"

// The rows of one partner's ledger: the opening row, the period's invoices and receipts, the closing row.
class LedgerTableModel : public RecordTableModel<Ledger::Entry> {
    Q_OBJECT
public:
    enum Column {
        Date,
        Kind,
        Description,
        Supply,
        Tax,
        Total,
        BillType,
        IssueType,
        Charge,
        Payment,
        Balance,
        ColumnCount
    };

    explicit LedgerTableModel(QObject* parent = nullptr);

    void setEntries(QList<Ledger::Entry> entries) { setRecords(std::move(entries)); }
    const QList<Ledger::Entry>& entries() const { return records(); }

    // What a cell of the entry shows; the printed ledger uses the same texts.
    static QString cellText(const Ledger::Entry& entry, int column);
    static QString headingText(int column);
    static bool isAmountColumn(int column);

protected:
    QVariant recordData(int row, int column, int role) const override;
    QString heading(int column) const override { return headingText(column); }
    Qt::Alignment alignment(int column) const override;
    int stretch(int column) const override;
    bool elides(int column) const override { return column == Description; }
};
