/*
 * Fills the shared master list screen with warehouses and connects its load, edit and delete steps
 * to the database. The base class gets the texts and the model; fetch replaces the rows, and
 * onAction sends a clicked row to the form or to a confirmed delete.
 */
#include "ui/inventory/warehouse_settings_screen.h"

#include "db/db_helper.h"
#include "ui/inventory/inventory_dialogs.h"
#include "ui/inventory/warehouse_table_model.h"
#include "widgets/data_table.h"

#include <QCoroFuture>

using namespace Qt::Literals::StringLiterals;

WarehouseSettingsScreen::WarehouseSettingsScreen(QWidget* parent)
    : MasterListScreen({u"warehouseSettingsScreen"_s, u"창고 설정"_s, u"창고를 등록하고 관리합니다."_s, u"창고 등록"_s,
                        u"createWarehouseButton"_s, u"첫 번째 창고 등록"_s, u"firstWarehouseButton"_s, u"△"_s,
                        u"등록된 창고가 없습니다."_s, u"warehouseDataTable"_s, u"창고설정"_s},
                       new WarehouseTableModel, parent)
{
    // The cast holds because the constructor above passed in a WarehouseTableModel.
    m_model = static_cast<WarehouseTableModel*>(table()->model());
    // The model is created before this object is complete, so it gets its owner only here.
    m_model->setParent(this);
}

QCoro::Task<> WarehouseSettingsScreen::fetch()
{
    // The screen can be destroyed while the query is awaited; the guarded pointer then turns null
    // and the result is dropped.
    QPointer<WarehouseSettingsScreen> self(this);
    auto warehouses = co_await DbHelper::getWarehouses(false);
    if (self)
        m_model->setWarehouses(std::move(warehouses));
}

void WarehouseSettingsScreen::onAction(int row, int action)
{
    const Warehouse* found = m_model->warehouseAt(row);
    if (!found)
        return;
    // A copy, so that later steps do not depend on a pointer into the model, whose rows a reload
    // replaces.
    const Warehouse warehouse = *found;
    if (action == WarehouseTableModel::Edit) {
        showForm(warehouse);
    } else if (action == WarehouseTableModel::Delete && warehouse.id) {
        confirmAndRemove(u"창고 삭제"_s,
                         u"\""_s + warehouse.name +
                             u"\" 창고를 삭제하시겠습니까?\n입출고 이력이 있으면 재고 현황에 영향을 줍니다."_s,
                         [id = *warehouse.id] { return DbHelper::deleteWarehouse(id); });
    }
}

WarehouseFormDialog* WarehouseSettingsScreen::showForm(std::optional<Warehouse> warehouse)
{
    auto* dialog = new WarehouseFormDialog(std::move(warehouse), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &WarehouseFormDialog::submitted, this, [this, dialog](const Warehouse& w) {
        // A warehouse with an id is updated, one without is inserted. The conversion drops the
        // insert's result so that both branches have the same type.
        store(dialog, w.id ? DbHelper::updateWarehouse(w) : QFuture<void>(DbHelper::insertWarehouse(w)));
    });
    dialog->open();
    return dialog;
}
