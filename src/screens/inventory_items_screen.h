/*
 * Declares the stock item screen, whose writes end in a reload of its model.
 */
#pragma once

#include "core/models.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class DataTable;
class QStackedWidget;
class ItemFormDialog;
class InventoryItemTableModel;

// "품목 관리": every stock item, active or not, with registering, editing and deleting.
class InventoryItemsScreen : public QWidget {
    Q_OBJECT
public:
    explicit InventoryItemsScreen(QWidget* parent = nullptr);

    DataTable* table() const { return m_table; }
    InventoryItemTableModel* model() const { return m_model; }
    bool isLoading() const { return m_loading; }

    // Can be called again at any time after construction; each call shows the progress page first.
    QCoro::Task<> load();
    // Without an item the form registers a new one.
    ItemFormDialog* showForm(std::optional<InventoryItem> item = {});

signals:
    // Also emitted when loading failed.
    void loaded();

private:
    void onAction(int row, int action);
    void showBody();
    QCoro::Task<> confirmAndDelete(InventoryItem item);
    QCoro::Task<> save(QPointer<ItemFormDialog> dialog, InventoryItem item);

    InventoryItemTableModel* m_model;
    DataTable* m_table;
    QStackedWidget* m_stack;
    // True from the start, so no empty list is reported before the first load.
    bool m_loading = true;
};
