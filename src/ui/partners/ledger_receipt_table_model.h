/*
 * Declares a table model over a list of receipts, replaced as a whole through setReceipts and read
 * back through receipts.
 */
#pragma once

#include "core/ledger.h"
#include "widgets/record_table_model.h"

// The 입금표 that belong to no partner.
class LedgerReceiptTableModel : public RecordTableModel<Ledger::Receipt> {
    Q_OBJECT
public:
    // ColumnCount must stay last, since its value is the number of columns given to the base. A
    // new column also needs a case in recordData and heading.
    enum Column { Date, DocNo, CustomerName, CustomerBizNo, Total, Note, ColumnCount };

    explicit LedgerReceiptTableModel(QObject* parent = nullptr);

    void setReceipts(QList<Ledger::Receipt> receipts) { setRecords(std::move(receipts)); }
    const QList<Ledger::Receipt>& receipts() const { return records(); }

protected:
    QVariant recordData(int row, int column, int role) const override;
    QString heading(int column) const override;
    Qt::Alignment alignment(int column) const override { return column == Total ? right : left; }
    int stretch(int column) const override { return column == Note || column == CustomerName ? 2 : 1; }
    bool elides(int column) const override { return column == Note; }
};
