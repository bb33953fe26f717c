/*
 * Declares the table model for stock items, with typed names over the record storage of
 * RecordTableModel and the overrides that describe its cells and columns.
 */
#pragma once

#include "core/models.h"
#include "widgets/record_table_model.h"

// The rows of the stock item list, active or not.
class InventoryItemTableModel : public RecordTableModel<InventoryItem> {
    Q_OBJECT
public:
    // The values serve as column indexes and the heading list follows the same order. ColumnCount
    // must stay last, since it is the number of columns passed to the base.
    enum Column { Code, Name, Category, Unit, CostPrice, SellPrice, SafetyStock, Status, Actions, ColumnCount };
    enum Action { Edit, Delete };

    explicit InventoryItemTableModel(QObject* parent = nullptr);

    void setItems(QList<InventoryItem> items) { setRecords(std::move(items)); }
    const QList<InventoryItem>& items() const { return records(); }
    const InventoryItem* itemAt(int row) const { return recordAt(row); }

protected:
    QVariant recordData(int row, int column, int role) const override;
    QString heading(int column) const override;
    Qt::Alignment alignment(int column) const override;
    int stretch(int column) const override;
    bool elides(int column) const override;
    bool holdsActions(int column) const override { return column == Actions; }

private:
};
