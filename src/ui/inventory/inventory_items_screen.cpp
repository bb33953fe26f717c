/*
 * Fills the item list, and lets the user add, edit and delete its entries on top of
 * MasterListScreen. showForm() serves both new and existing items; whether the submitted item has
 * an id decides between insert and update.
 */
#include "ui/inventory/inventory_items_screen.h"

#include "db/db_helper.h"
#include "ui/inventory/inventory_dialogs.h"
#include "ui/inventory/inventory_item_table_model.h"
#include "widgets/data_table.h"

#include <QCoroFuture>

using namespace Qt::Literals::StringLiterals;

InventoryItemsScreen::InventoryItemsScreen(QWidget* parent)
    : MasterListScreen({u"inventoryItemsScreen"_s, u"품목 관리"_s, u"재고 관리 대상 품목을 등록합니다."_s,
                        u"품목 등록"_s, u"createItemButton"_s, u"첫 번째 품목 등록"_s, u"firstItemButton"_s, u"▦"_s,
                        u"등록된 품목이 없습니다."_s, u"itemDataTable"_s, u"품목관리"_s},
                       new InventoryItemTableModel, parent)
{
    // The cast relies on the table handing back the very model created in the initializer above.
    m_model = static_cast<InventoryItemTableModel*>(table()->model());
    m_model->setParent(this);
}

QCoro::Task<> InventoryItemsScreen::fetch()
{
    // The screen can be destroyed while the query is awaited; the pointer then turns null and
    // m_model is left alone.
    QPointer<InventoryItemsScreen> self(this);
    auto items = co_await DbHelper::getInventoryItems(false);
    if (self)
        m_model->setItems(std::move(items));
}

void InventoryItemsScreen::onAction(int row, int action)
{
    const InventoryItem* found = m_model->itemAt(row);
    if (!found)
        return;
    // Copied because a reload replaces the model's records that found points into.
    const InventoryItem item = *found;
    if (action == InventoryItemTableModel::Edit) {
        showForm(item);
    } else if (action == InventoryItemTableModel::Delete && item.id) {
        confirmAndRemove(u"품목 삭제"_s,
                         u"\""_s + item.name +
                             u"\" 품목을 삭제하시겠습니까?\n입출고 이력이 남아 있으면 재고현황에 영향이 있습니다."_s,
                         [id = *item.id] { return DbHelper::deleteInventoryItem(id); });
    }
}

ItemFormDialog* InventoryItemsScreen::showForm(std::optional<InventoryItem> item)
{
    auto* dialog = new ItemFormDialog(std::move(item), this);
    // The dialog deletes itself on closing, so the returned pointer is good only until then.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &ItemFormDialog::submitted, this, [this, dialog](const InventoryItem& i) {
        // The insert's future is converted to QFuture<void> so that both branches have one type.
        store(dialog, i.id ? DbHelper::updateInventoryItem(i) : QFuture<void>(DbHelper::insertInventoryItem(i)));
    });
    dialog->open();
    return dialog;
}
