/*
 * Declares the screen that lists warehouses and starts their forms, writes and deletions. The
 * coroutines take their data by value, as they outlive the call that started them, and loaded()
 * marks the end of a read.
 */
#pragma once

#include "core/models.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class DataTable;
class QStackedWidget;
class WarehouseFormDialog;
class WarehouseTableModel;

// "창고 설정": every warehouse, active or not, with registering, editing and deleting.
class WarehouseSettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit WarehouseSettingsScreen(QWidget* parent = nullptr);

    DataTable* table() const { return m_table; }
    WarehouseTableModel* model() const { return m_model; }
    bool isLoading() const { return m_loading; }

    QCoro::Task<> load();
    // Without a warehouse the form registers a new one. The returned dialog deletes itself on
    // closing, so the pointer must not be kept beyond that.
    WarehouseFormDialog* showForm(std::optional<Warehouse> warehouse = {});

signals:
    void loaded();

private:
    void onAction(int row, int action);
    void showBody();
    QCoro::Task<> confirmAndDelete(Warehouse warehouse);
    QCoro::Task<> save(QPointer<WarehouseFormDialog> dialog, Warehouse warehouse);

    WarehouseTableModel* m_model;
    DataTable* m_table;
    QStackedWidget* m_stack;
    // Starts as true so that isLoading() already holds before the first load() runs.
    bool m_loading = true;
};
