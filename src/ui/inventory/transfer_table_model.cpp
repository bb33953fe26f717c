/*
 * Supplies the cells of the transfer list from the records held by its base class, one transfer
 * per row. recordData answers each role separately: the quantity is text with its unit on screen
 * but a plain number as raw and exported value, and the other columns reuse their display text as
 * raw value. The remaining methods describe the columns and depend on the order of the Column
 * enum.
 */
#include "ui/inventory/transfer_table_model.h"

#include "core/utils.h"
#include "services/output/xlsx_export.h"
#include "ui/inventory/inventory_common.h"
#include "widgets/theme.h"

using namespace Qt::Literals::StringLiterals;

TransferTableModel::TransferTableModel(QObject* parent) : RecordTableModel(ColumnCount, parent)
{
    setPlaceholder(u"이동 내역이 없습니다."_s);
}

QVariant TransferTableModel::recordData(int row, int column, int role) const
{
    const InventoryTransfer& t = record(row);
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case Number:
            return t.transfer_no;
        case Date:
            return t.transfer_date;
        case From:
            return t.from_warehouse_name;
        case Arrow:
            return u"→"_s;
        case To:
            return t.to_warehouse_name;
        case Item:
            return t.item_name;
        case Quantity:
            // A quantity of 5 with the unit "kg" shows as "5 kg".
            return QString(fmtNum(t.quantity) + u" "_s + t.item_unit);
        case Note:
            return Inventory::orDash(t.note);
        default:
            return {};
        }
    case RawValueRole:
        // The number goes out without its unit, so it can be compared as a number and not as text.
        return column == Quantity ? QVariant(t.quantity) : recordData(row, column, Qt::DisplayRole);
    case ExportValueRole:
        return column == Quantity ? QVariant(t.quantity) : QVariant();
    case ExportFormatRole:
        // The unit travels in the cell format, which lets the exported cell remain a number.
        return column == Quantity ? QVariant(XlsxExport::unitFormat(t.item_unit)) : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignment(column));
    case Qt::ForegroundRole:
        switch (column) {
        case Number:
        case Arrow:
            return Theme::color(Theme::Role::Secondary);
        case From:
            return Theme::color(Theme::Role::Danger);
        case To:
            return Theme::color(Theme::Role::Success);
        default:
            return {};
        }
    case Qt::FontRole:
        if (column == From || column == To)
            return font(0, QFont::Bold);
        if (column == Number)
            return font(11);
        return {};
    case ActionsRole:
        // The delete button carries the Delete code, which comes back to the screen as the action
        // of the clicked row.
        return column == Actions ? QVariant::fromValue(Inventory::deleteAction(Delete)) : QVariant();
    default:
        return {};
    }
}

QString TransferTableModel::heading(int column) const
{
    // The arrow column has no title, but its empty entry must stay or the later headings would
    // move one column to the left.
    static const QStringList headings = {u"이동번호"_s, u"이동일"_s, u"출발 창고"_s, QString(), u"도착 창고"_s,
                                         u"품목"_s,     u"수량"_s,   u"비고"_s,      u"관리"_s};
    return headings.value(column);
}

Qt::Alignment TransferTableModel::alignment(int column) const
{
    return column == Quantity ? right : left;
}

int TransferTableModel::stretch(int column) const
{
    return (column == Item || column == Note) ? 3 : (column == Arrow || column == Actions) ? 0 : 2;
}

bool TransferTableModel::elides(int column) const
{
    return column == Item || column == Note;
}
