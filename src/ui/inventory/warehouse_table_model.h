/*
 * Declares a table model for warehouses that leaves record storage to its base class and adds
 * columns, a status badge and row actions.
 */
#pragma once

#include "core/models.h"
#include "widgets/record_table_model.h"

// The rows of the warehouse list, active or not.
class WarehouseTableModel : public RecordTableModel<Warehouse> {
    Q_OBJECT
public:
    // Headings are looked up by these numbers, so both must change together, with ColumnCount
    // last.
    enum Column { Name, Location, Manager, Phone, Status, Actions, ColumnCount };
    enum Action { Edit, Delete };

    explicit WarehouseTableModel(QObject* parent = nullptr);

    void setWarehouses(QList<Warehouse> warehouses) { setRecords(std::move(warehouses)); }
    const QList<Warehouse>& warehouses() const { return records(); }
    const Warehouse* warehouseAt(int row) const { return recordAt(row); }

protected:
    QVariant recordData(int row, int column, int role) const override;
    QString heading(int column) const override;
    int stretch(int column) const override;
    bool elides(int column) const override;
    // Marks the one column that holds buttons instead of warehouse data.
    bool holdsActions(int column) const override { return column == Actions; }

private:
};
