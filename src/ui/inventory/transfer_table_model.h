/*
 * Declares a table model for stock transfers that leaves record storage to its base class and adds
 * the columns, their look and a delete action. Callers pass a whole list in and read single
 * transfers back by table row.
 */
#pragma once

#include "core/models.h"
#include "widgets/record_table_model.h"

// The rows of the transfer list.
class TransferTableModel : public RecordTableModel<InventoryTransfer> {
    Q_OBJECT
public:
    // The headings are listed in this order, so a new column needs its heading at the same
    // position; ColumnCount must stay last.
    enum Column { Number, Date, From, Arrow, To, Item, Quantity, Note, Actions, ColumnCount };
    enum Action { Delete };

    explicit TransferTableModel(QObject* parent = nullptr);

    void setTransfers(QList<InventoryTransfer> transfers) { setRecords(std::move(transfers)); }
    const QList<InventoryTransfer>& transfers() const { return records(); }
    const InventoryTransfer* transferAt(int row) const { return recordAt(row); }

protected:
    QVariant recordData(int row, int column, int role) const override;
    QString heading(int column) const override;
    Qt::Alignment alignment(int column) const override;
    int stretch(int column) const override;
    bool elides(int column) const override;
    bool holdsActions(int column) const override { return column == Actions; }
    // The arrow is decoration and the actions are buttons, so neither has data to export.
    bool exported(int column) const override { return column != Actions && column != Arrow; }

private:
};
