#pragma once

#include "core/ledger.h"
#include "widgets/record_table_model.h"

// The receivables: one row per partner whose balance is not zero, then the totals row.
class ReceivableTableModel : public RecordTableModel<Ledger::Receivable> {
    Q_OBJECT
public:
    enum Column { Name, BusinessNo, Balance, OldestDate, AgeDays, Band0, Band1, Band2, Band3, Actions, ColumnCount };
    enum Action { OpenLedger };

    explicit ReceivableTableModel(QObject* parent = nullptr);

    // The partners' rows; the totals row is added after them.
    void setReceivables(const QList<Ledger::Receivable>& rows);
    const Ledger::Receivable* receivableAt(int row) const { return recordAt(row); }

protected:
    QVariant recordData(int row, int column, int role) const override;
    QString heading(int column) const override;
    Qt::Alignment alignment(int column) const override;
    int stretch(int column) const override;
    bool elides(int column) const override { return column == Name; }
    bool holdsActions(int column) const override { return column == Actions; }
};
