/*
 * Brings receipts and issues into one StockMovement shape and shows a list of them as table cells.
 * The from() overloads take database records in, and toInbound() and toOutbound() turn a movement
 * back into a record. MovementTableModel works on the common shape alone; what differs between the
 * two kinds reaches it as headings and a placeholder text passed to the constructor.
 */
#include "ui/inventory/movement_table_model.h"

#include "core/stock_math.h"
#include "core/utils.h"
#include "services/output/xlsx_export.h"
#include "ui/inventory/inventory_common.h"
#include "widgets/theme.h"

using namespace Qt::Literals::StringLiterals;

// The braces fill the members by position, so this list must follow their order in StockMovement;
// the supplier lands in counterparty. Two swapped neighbours of the same type, such as the
// warehouse and item ids, would still compile.
StockMovement StockMovement::from(const InventoryInbound& in)
{
    return {in.id,        in.inbound_no, in.inbound_date, in.warehouse_id, in.item_id,  in.warehouse_name,
            in.item_name, in.item_unit,  in.quantity,     in.unit_price,   in.supplier, in.note};
}

// Positional like the receipt version, with the customer as counterparty.
StockMovement StockMovement::from(const InventoryOutbound& out)
{
    return {out.id,        out.outbound_no, out.outbound_date, out.warehouse_id, out.item_id,  out.warehouse_name,
            out.item_name, out.item_unit,   out.quantity,      out.unit_price,   out.customer, out.note};
}

// The warehouse name, item name and unit are not carried back; the record refers to both by id.
InventoryInbound StockMovement::toInbound() const
{
    InventoryInbound in;
    in.id = id;
    in.inbound_no = number;
    in.inbound_date = date;
    in.warehouse_id = warehouseId;
    in.item_id = itemId;
    in.quantity = quantity;
    in.unit_price = unitPrice;
    in.supplier = counterparty;
    in.note = note;
    return in;
}

// Leaves out the same names and unit as toInbound(), and puts the counterparty into customer.
InventoryOutbound StockMovement::toOutbound() const
{
    InventoryOutbound out;
    out.id = id;
    out.outbound_no = number;
    out.outbound_date = date;
    out.warehouse_id = warehouseId;
    out.item_id = itemId;
    out.quantity = quantity;
    out.unit_price = unitPrice;
    out.customer = counterparty;
    out.note = note;
    return out;
}

// The heading list follows the Column enum, with the three texts that depend on the kind at
// Number, Date and Counterparty.
MovementTableModel::MovementTableModel(const QString& numberHeading, const QString& dateHeading,
                                       const QString& partyHeading, const QString& emptyText, QObject* parent)
    : RecordTableModel(ColumnCount, parent), m_headings{numberHeading, dateHeading, u"창고"_s,    u"품목"_s, u"수량"_s,
                                                        u"단가"_s,     u"금액"_s,   partyHeading, u"관리"_s}
{
    setPlaceholder(emptyText);
}

QVariant MovementTableModel::recordData(int row, int column, int role) const
{
    const StockMovement& m = record(row);
    // A unit price below 1 counts as not given: price and amount then both show a dash, while
    // RawValueRole still returns the stored price.
    const bool priced = m.unitPrice >= 1;
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case Number:
            return m.number;
        case Date:
            return m.date;
        case Warehouse:
            return m.warehouseName;
        case Item:
            return m.itemName;
        case Quantity:
            return QString(fmtNum(m.quantity) + u" "_s + m.unit);
        case UnitPrice:
            return priced ? fmtNum(m.unitPrice) : u"-"_s;
        case Amount:
            return priced ? fmtSum(StockMath::amount(m.quantity, m.unitPrice)) : u"-"_s;
        case Counterparty:
            return Inventory::orDash(m.counterparty);
        default:
            return {};
        }
    case RawValueRole:
        switch (column) {
        case Quantity:
            return m.quantity;
        case UnitPrice:
            return m.unitPrice;
        case Amount: {
            // The amount is optional; when there is none, the raw value is an invalid variant
            // instead of a misleading 0.
            const auto a = StockMath::amount(m.quantity, m.unitPrice);
            return a ? QVariant(*a) : QVariant();
        }
        default:
            return recordData(row, column, Qt::DisplayRole);
        }
    case ExportValueRole:
        // The cell shows number and unit as one text, such as "12 개". An export gets the bare 12
        // here and the unit through the format role below, so the value stays a number.
        return column == Quantity ? QVariant(m.quantity) : QVariant();
    case ExportFormatRole:
        return column == Quantity ? QVariant(XlsxExport::unitFormat(m.unit)) : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignment(column));
    case Qt::ForegroundRole:
        return column == Number ? QVariant(Theme::color(Theme::Role::Secondary)) : QVariant();
    case Qt::FontRole:
        if (column == Warehouse)
            return font(0, QFont::Bold);
        if (column == Number)
            return font(11);
        return {};
    case ActionsRole:
        return column == Actions ? QVariant::fromValue(Inventory::deleteAction(Delete)) : QVariant();
    default:
        return {};
    }
}

QString MovementTableModel::heading(int column) const
{
    // value() returns an empty string for a column outside the list.
    return m_headings.value(column);
}

Qt::Alignment MovementTableModel::alignment(int column) const
{
    return (column == Quantity || column == UnitPrice || column == Amount) ? right : left;
}

int MovementTableModel::stretch(int column) const
{
    return (column == Item || column == Counterparty) ? 3 : column == Actions ? 0 : 2;
}

bool MovementTableModel::elides(int column) const
{
    return column == Item || column == Counterparty;
}
