#pragma once

#include "core/models.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class DataTable;
class PeriodFilter;
class QStackedWidget;
class TransferDialog;
class TransferTableModel;

// "창고간 이동": transfers of a date range, with recording and deleting.
class WarehouseTransferScreen : public QWidget {
    Q_OBJECT
public:
    explicit WarehouseTransferScreen(QWidget* parent = nullptr);

    TransferTableModel* model() const { return m_model; }
    DataTable* table() const { return m_table; }
    PeriodFilter* filter() const { return m_filter; }
    bool isLoading() const { return m_loading; }

    QCoro::Task<> load();
    // "이동 등록": the two preconditions, then the entry dialog (returned, or nullptr).
    TransferDialog* startRecording();

signals:
    void loaded();

private:
    void onAction(int row, int action);
    QCoro::Task<> record(QPointer<TransferDialog> dialog, InventoryTransfer transfer);
    QCoro::Task<> confirmAndDelete(InventoryTransfer transfer);

    TransferTableModel* m_model;
    DataTable* m_table;
    PeriodFilter* m_filter;
    QStackedWidget* m_stack;
    QList<Warehouse> m_warehouses;
    QList<InventoryItem> m_items;
    bool m_loading = true;
};
