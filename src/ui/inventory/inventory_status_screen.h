/*
 * Declares the stock overview, a widget that keeps its filter choice, its warehouses and its
 * loading flag, and gives access to its parts through plain getters.
 */
#pragma once

#include "core/models.h"

#include <QCoroTask>
#include <QWidget>
#include <optional>

class DataTable;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class StockTableModel;
class SummaryCardRow;

// "재고 현황": the stock of every item in every warehouse, computed from the whole history, with the
// safety-stock warnings. It only reads.
class InventoryStatusScreen : public QWidget {
    Q_OBJECT
public:
    explicit InventoryStatusScreen(QWidget* parent = nullptr);

    StockTableModel* model() const { return m_model; }
    DataTable* table() const { return m_table; }
    QComboBox* warehouseFilter() const { return m_warehouseFilter; }
    QPushButton* lowOnlyChip() const { return m_lowOnly; }
    QLabel* lowBadge() const { return m_lowBadge; }
    QLabel* emptyText() const { return m_emptyText; }
    SummaryCardRow* cards() const { return m_cards; }
    bool isLoading() const { return m_loading; }

    QCoro::Task<> load();

signals:
    // Emitted at the end of a load, also one that failed with an AppError.
    void loaded();

private:
    void fillWarehouseFilter();
    void showBody();

    StockTableModel* m_model;
    DataTable* m_table;
    QComboBox* m_warehouseFilter;
    QPushButton* m_lowOnly;
    QLabel* m_lowBadge;
    QLabel* m_emptyText;
    SummaryCardRow* m_cards;
    QStackedWidget* m_stack;
    QList<Warehouse> m_warehouses;
    // Empty stands for all warehouses; kept apart from the combo box because that is rebuilt on
    // each successful load.
    std::optional<qint64> m_selected;
    // Starts as true so that the screen counts as loading before its first load has begun.
    bool m_loading = true;
};
