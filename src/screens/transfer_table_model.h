/*
 * Holds the inventory transfers behind a table, one row per transfer and no line of totals. The
 * base class asks for cells, headings and layout through the protected overrides, while a screen
 * fills the model with setTransfers().
 */
#pragma once

#include "core/models.h"
#include "widgets/data_table.h"

// The rows of the transfer list.
class TransferTableModel : public DataTableModel {
    Q_OBJECT
public:
    // ColumnCount has to stay last: the names before it count from 0 to 8, which makes it 9.
    enum Column { Number, Date, From, Arrow, To, Item, Quantity, Note, Actions, ColumnCount };
    enum Action { Delete };

    explicit TransferTableModel(QObject* parent = nullptr);

    void setTransfers(QList<InventoryTransfer> transfers);
    const QList<InventoryTransfer>& transfers() const { return m_transfers; }
    const InventoryTransfer* transferAt(int row) const;

    int recordCount() const override { return int(m_transfers.size()); }
    int columnCount(const QModelIndex& parent = {}) const override;

protected:
    QVariant recordData(int row, int column, int role) const override;
    QString heading(int column) const override;
    Qt::Alignment alignment(int column) const override;
    int stretch(int column) const override;
    bool elides(int column) const override;

private:
    QList<InventoryTransfer> m_transfers;
};
