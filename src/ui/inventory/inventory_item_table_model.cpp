/*
 * Answers a table's questions about stock items, one cell and one role at a time. recordData()
 * finds the item by row, settles the Status column through Inventory::activeBadge, and then
 * switches on the role, so that text, raw number, colours, font and buttons of a cell come from
 * the same item. The other overrides describe whole columns by the same Column numbering.
 */
#include "ui/inventory/inventory_item_table_model.h"

#include "core/utils.h"
#include "ui/inventory/inventory_common.h"
#include "widgets/theme.h"

using namespace Qt::Literals::StringLiterals;

namespace {
// Zero is what the item form yields for an empty price field, so it reads as a dash, while 1500
// goes through fmtNum.
QString priceText(qint64 price)
{
    return price == 0 ? u"-"_s : fmtNum(price);
}
} // namespace

InventoryItemTableModel::InventoryItemTableModel(QObject* parent) : RecordTableModel(ColumnCount, parent) {}

QVariant InventoryItemTableModel::recordData(int row, int column, int role) const
{
    const InventoryItem& item = record(row);
    // Status text and raw value end here even when the helper returns nothing; any other role
    // without a badge value, such as alignment, goes on to the switch.
    if (column == Status) {
        const QVariant badge = Inventory::activeBadge(item.is_active, role);
        if (badge.isValid() || role == Qt::DisplayRole || role == RawValueRole)
            return badge;
    }
    // A safety stock of 0 means none is set. This one flag steers text, ink, fill and border, so
    // the badge appears complete or not at all.
    const bool hasSafety = item.safety_stock >= 1;
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case Code:
            return Inventory::orDash(item.code);
        case Name:
            return item.name;
        case Category:
            return Inventory::orDash(item.category);
        case Unit:
            return item.unit;
        case CostPrice:
            return priceText(item.cost_price);
        case SellPrice:
            return priceText(item.sell_price);
        case SafetyStock:
            // Plain decimal on the badge: no separators.
            return hasSafety ? QString::number(item.safety_stock) : u"-"_s;
        default:
            return {};
        }
    case RawValueRole:
        switch (column) {
        case CostPrice:
            return item.cost_price;
        case SellPrice:
            return item.sell_price;
        case SafetyStock:
            return item.safety_stock;
        default:
            // Columns without a number of their own reuse the display text; the display branch
            // does not come back here, so the recursion ends after one step.
            return recordData(row, column, Qt::DisplayRole);
        }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignment(column));
    case Qt::ForegroundRole:
        if (column == Code)
            return Theme::color(Theme::Role::Secondary);
        if (column == SafetyStock && hasSafety)
            return Theme::color(Theme::Role::Note);
        return {};
    case BadgeRole:
        return column == SafetyStock && hasSafety ? QVariant(Theme::color(Theme::Role::NoteTint)) : QVariant();
    case BadgeBorderRole:
        return column == SafetyStock && hasSafety ? QVariant(Theme::color(Theme::Role::Note)) : QVariant();
    case Qt::FontRole:
        if (column == Name)
            return font(0, QFont::Bold);
        if (column == Code)
            return font(11);
        return {};
    case ActionsRole:
        return column == Actions ? QVariant::fromValue(Inventory::editDeleteActions(Edit, Delete)) : QVariant();
    default:
        return {};
    }
}

QString InventoryItemTableModel::heading(int column) const
{
    // Looked up by column number, so the order must follow the Column enum; value() gives an empty
    // string for an index outside the list.
    static const QStringList headings = {u"코드"_s,   u"품목명"_s,   u"분류"_s, u"단위"_s, u"원가"_s,
                                         u"판매가"_s, u"안전재고"_s, u"상태"_s, u"관리"_s};
    return headings.value(column);
}

Qt::Alignment InventoryItemTableModel::alignment(int column) const
{
    return (column == CostPrice || column == SellPrice || column == SafetyStock) ? right : left;
}

int InventoryItemTableModel::stretch(int column) const
{
    return column == Name ? 4 : (column == Status || column == Actions || column == Unit) ? 0 : 2;
}

bool InventoryItemTableModel::elides(int column) const
{
    return column == Name || column == Category;
}
