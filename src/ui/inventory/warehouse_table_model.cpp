/*
 * Supplies the cells of the warehouse list, one warehouse per row. The status column is answered
 * first by a shared badge helper, and the other columns and roles go through the switch in
 * recordData.
 */
#include "ui/inventory/warehouse_table_model.h"

#include "ui/inventory/inventory_common.h"
#include "widgets/theme.h"

using namespace Qt::Literals::StringLiterals;

WarehouseTableModel::WarehouseTableModel(QObject* parent) : RecordTableModel(ColumnCount, parent) {}

QVariant WarehouseTableModel::recordData(int row, int column, int role) const
{
    const Warehouse& w = record(row);
    if (column == Status) {
        const QVariant badge = Inventory::activeBadge(w.is_active, role);
        // For the text roles the helper's answer is final, even an invalid one. For other roles an
        // invalid answer falls through, so the status column still gets its alignment below.
        if (badge.isValid() || role == Qt::DisplayRole || role == RawValueRole)
            return badge;
    }
    switch (role) {
    case Qt::DisplayRole:
    case RawValueRole:
        switch (column) {
        case Name:
            return w.name;
        case Location:
            return Inventory::orDash(w.location);
        case Manager:
            return Inventory::orDash(w.manager);
        case Phone:
            return Inventory::orDash(w.phone);
        default:
            return {};
        }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignment(column));
    case Qt::FontRole:
        return column == Name ? QVariant(font(0, QFont::Bold)) : QVariant();
    case ActionsRole:
        // Edit and Delete are the codes the screen's onAction compares against.
        return column == Actions ? QVariant::fromValue(Inventory::editDeleteActions(Edit, Delete)) : QVariant();
    default:
        return {};
    }
}

QString WarehouseTableModel::heading(int column) const
{
    // Listed in the order of the Column enum; a column outside it gives an empty string.
    static const QStringList headings = {u"창고명"_s, u"위치"_s, u"담당자"_s, u"연락처"_s, u"상태"_s, u"관리"_s};
    return headings.value(column);
}

int WarehouseTableModel::stretch(int column) const
{
    // Location gets twice the share of the name, manager and phone columns, 4 against 2.
    return column == Location ? 4 : (column == Status || column == Actions) ? 0 : 2;
}

bool WarehouseTableModel::elides(int column) const
{
    return column == Location;
}
