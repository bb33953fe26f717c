#pragma once

#include "core/models.h"
#include "ui/common/master_list_screen.h"

#include <optional>

class ItemFormDialog;
class InventoryItemTableModel;

// "품목 관리": every stock item, active or not, with registering, editing and deleting.
class InventoryItemsScreen : public MasterListScreen {
    Q_OBJECT
public:
    explicit InventoryItemsScreen(QWidget* parent = nullptr);

    InventoryItemTableModel* model() const { return m_model; }
    ItemFormDialog* showForm(std::optional<InventoryItem> item = {});

protected:
    QCoro::Task<> fetch() override;
    void openNewForm() override { showForm(); }
    void onAction(int row, int action) override;

private:
    InventoryItemTableModel* m_model;
};
