/*
 * Declares the warehouse list screen, which supplies loading, the entry form and row actions to
 * its base class.
 */
#pragma once

#include "core/models.h"
#include "ui/common/master_list_screen.h"

#include <optional>

class WarehouseFormDialog;
class WarehouseTableModel;

// "창고 설정": every warehouse, active or not, with registering, editing and deleting.
class WarehouseSettingsScreen : public MasterListScreen {
    Q_OBJECT
public:
    explicit WarehouseSettingsScreen(QWidget* parent = nullptr);

    WarehouseTableModel* model() const { return m_model; }
    // Called without a warehouse it opens an empty form for a new one. The dialog deletes itself
    // on closing, so callers must not keep the pointer.
    WarehouseFormDialog* showForm(std::optional<Warehouse> warehouse = {});

protected:
    QCoro::Task<> fetch() override;
    void openNewForm() override { showForm(); }
    void onAction(int row, int action) override;

private:
    WarehouseTableModel* m_model;
};
