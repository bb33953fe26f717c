/*
 * Holds the warehouses behind a table, one row each, with the base class asking for cells and
 * headings through the protected overrides. The settings screen fills it with setWarehouses() and
 * looks up the row of an action with warehouseAt().
 */
#pragma once

#include "core/models.h"
#include "widgets/data_table.h"

// The rows of the warehouse list, active or not.
class WarehouseTableModel : public DataTableModel {
    Q_OBJECT
public:
    enum Column { Name, Location, Manager, Phone, Status, Actions, ColumnCount };
    // WarehouseSettingsScreen::onAction() receives these values as plain ints and compares them by
    // name.
    enum Action { Edit, Delete };

    explicit WarehouseTableModel(QObject* parent = nullptr);

    void setWarehouses(QList<Warehouse> warehouses);
    const QList<Warehouse>& warehouses() const { return m_warehouses; }
    const Warehouse* warehouseAt(int row) const;

    int recordCount() const override { return int(m_warehouses.size()); }
    int columnCount(const QModelIndex& parent = {}) const override;

protected:
    QVariant recordData(int row, int column, int role) const override;
    QString heading(int column) const override;
    int stretch(int column) const override;
    bool elides(int column) const override;

private:
    QList<Warehouse> m_warehouses;
};
