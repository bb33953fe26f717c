#pragma once

#include "core/models.h"
#include "widgets/data_table_model.h"

// The rows of the stock status: all loaded rows, or only those below safety stock. The filter is applied here
// over the loaded rows, so switching it never reloads.
class StockTableModel : public DataTableModel {
    Q_OBJECT
public:
    enum Column {
        Warehouse,
        Code,
        ItemName,
        Unit,
        Inbound,
        Outbound,
        TransferIn,
        TransferOut,
        Current,
        Safety,
        Status,
        ColumnCount
    };

    explicit StockTableModel(QObject* parent = nullptr);

    void setRows(QList<StockRow> rows);
    void setLowOnly(bool lowOnly);
    bool lowOnly() const { return m_lowOnly; }
    // Every loaded row, and how many of them are below safety stock.
    const QList<StockRow>& loadedRows() const { return m_rows; }
    int lowCount() const { return m_lowCount; }
    // The loaded row shown in a table row.
    const StockRow* rowAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;

protected:
    QVariant recordData(int row, int column, int role) const override;
    QString heading(int column) const override;
    Qt::Alignment alignment(int column) const override;
    int stretch(int column) const override;
    bool elides(int column) const override;

private:
    void rebuildShown();

    QList<StockRow> m_rows;
    QList<bool> m_low;  // per loaded row
    QList<int> m_shown; // indexes into m_rows
    int m_lowCount = 0;
    bool m_lowOnly = false;
};
