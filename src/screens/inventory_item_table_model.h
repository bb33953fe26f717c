/*
 * Holds the stock items as table rows and answers the table's questions about text, headings and
 * layout column by column.
 */
#pragma once

#include "core/models.h"
#include "widgets/data_table.h"

// The rows of the stock item list, active or not.
class InventoryItemTableModel : public DataTableModel {
    Q_OBJECT
public:
    // ColumnCount stays last: Code is 0 and Actions 8, which makes it 9.
    enum Column { Code, Name, Category, Unit, CostPrice, SellPrice, SafetyStock, Status, Actions, ColumnCount };
    // InventoryItemsScreen::onAction() receives these as plain ints.
    enum Action { Edit, Delete };

    explicit InventoryItemTableModel(QObject* parent = nullptr);

    void setItems(QList<InventoryItem> items);
    const QList<InventoryItem>& items() const { return m_items; }
    // Callers must check for null before using the item.
    const InventoryItem* itemAt(int row) const;

    int recordCount() const override { return int(m_items.size()); }
    int columnCount(const QModelIndex& parent = {}) const override;

protected:
    QVariant recordData(int row, int column, int role) const override;
    QString heading(int column) const override;
    Qt::Alignment alignment(int column) const override;
    int stretch(int column) const override;
    bool elides(int column) const override;

private:
    QList<InventoryItem> m_items;
};
