/*
 * Turns loaded stock rows into table cells, with an optional filter that leaves only the rows
 * below safety stock. setRows judges each row once into a parallel list of flags; rebuildShown
 * then combines rows, flags and filter into a list of indexes, and rowAt, rowCount and recordData
 * all go through that list. While the filter is on, a table row is therefore not an index into the
 * loaded rows. Both setters put their changes inside a model reset, so attached views drop their
 * old indexes.
 */
#include "ui/inventory/stock_table_model.h"

#include "core/stock_math.h"
#include "core/utils.h"
#include "services/output/xlsx_export.h"
#include "ui/inventory/inventory_common.h"
#include "widgets/theme.h"

using namespace Qt::Literals::StringLiterals;

namespace {
// "+12" or "-12" for a transfer column; "-" when nothing moved.
QString signedOrDash(const QString& sign, qint64 value)
{
    // The sign comes from the caller, not from the value, so a negative quantity shows as a dash
    // just like zero.
    return value < 1 ? u"-"_s : QString(sign + fmtNum(value));
}
} // namespace

StockTableModel::StockTableModel(QObject* parent) : DataTableModel(parent) {}

void StockTableModel::setRows(QList<StockRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    // The flags are refilled in the same order as the rows, so m_low.at(i) belongs to
    // m_rows.at(i); rebuildShown and recordData depend on that.
    m_low.clear();
    m_low.reserve(m_rows.size());
    m_lowCount = 0;
    for (const StockRow& r : std::as_const(m_rows)) {
        const bool low = StockMath::isLow(r);
        m_low.append(low);
        m_lowCount += low ? 1 : 0;
    }
    // Needs the finished flags and count, and must run before the reset ends, because views ask
    // for the new row count at that point.
    rebuildShown();
    endResetModel();
}

void StockTableModel::setLowOnly(bool lowOnly)
{
    // An unchanged value returns before the reset, which would clear the selection of attached
    // views for nothing.
    if (lowOnly == m_lowOnly)
        return;
    beginResetModel();
    m_lowOnly = lowOnly;
    rebuildShown();
    endResetModel();
}

void StockTableModel::rebuildShown()
{
    m_shown.clear();
    m_shown.reserve(m_lowOnly ? m_lowCount : m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i) {
        // Loaded order is kept. With flags false, true, true and the filter on, the list becomes
        // 1, 2, so table row 0 shows loaded row 1.
        if (!m_lowOnly || m_low.at(i))
            m_shown.append(i);
    }
}

const StockRow* StockTableModel::rowAt(int row) const
{
    if (row < 0 || row >= m_shown.size())
        return nullptr;
    // Points into m_rows, so the result must not be kept across the next setRows.
    return &m_rows.at(m_shown.at(row));
}

int StockTableModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(m_shown.size());
}

int StockTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant StockTableModel::recordData(int row, int column, int role) const
{
    // Unlike rowAt, this does no range check; the row must be below rowCount.
    const int index = m_shown.at(row);
    const StockRow& r = m_rows.at(index);
    const bool low = m_low.at(index);
    const std::optional<qint64> current = StockMath::currentStock(r);
    // Zero or negative first, then below safety, then normal; a stock too large to count is normal.
    const bool empty = current && *current < 1;
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case Warehouse:
            return r.warehouseName;
        case Code:
            return Inventory::orDash(r.code);
        case ItemName:
            return r.itemName;
        case Unit:
            return r.unit;
        case Inbound:
            return fmtNum(r.inboundQty);
        case Outbound:
            return fmtNum(r.outboundQty);
        case TransferIn:
            return signedOrDash(u"+"_s, r.transferInQty);
        case TransferOut:
            return signedOrDash(u"-"_s, r.transferOutQty);
        case Current:
            return fmtSum(current);
        case Safety:
            return r.safetyStock < 1 ? u"-"_s : fmtNum(r.safetyStock);
        case Status:
            // Follows the flag alone, so a stock of zero that is not flagged low still reads as
            // normal.
            return low ? u"미달"_s : u"정상"_s;
        default:
            return {};
        }
    case RawValueRole:
        switch (column) {
        case Inbound:
            return r.inboundQty;
        case Outbound:
            return r.outboundQty;
        case TransferIn:
            return r.transferInQty;
        case TransferOut:
            return r.transferOutQty;
        case Current:
            // A stock too large to count has no raw number, so the variant stays invalid instead
            // of carrying a wrong value.
            return current ? QVariant(*current) : QVariant();
        case Safety:
            return r.safetyStock;
        default:
            // Text columns and the status have no separate raw form and reuse their display text.
            return recordData(row, column, Qt::DisplayRole);
        }
    // Moves in and out are signed numbers in a spreadsheet, and nothing where nothing moved.
    case ExportValueRole:
        // A transfer in of 12 is exported as 12 and a transfer out of 12 as -12, although
        // RawValueRole gives 12 for both. The empty string is still a valid variant, unlike the
        // invalid one returned for the other columns.
        if (column == TransferIn)
            return r.transferInQty < 1 ? QVariant(QString()) : QVariant(r.transferInQty);
        if (column == TransferOut)
            return r.transferOutQty < 1 ? QVariant(QString()) : QVariant(-r.transferOutQty);
        return {};
    case ExportFormatRole:
        return (column == TransferIn || column == TransferOut) ? QVariant(XlsxExport::signedFormat()) : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignment(column));
    case Qt::ForegroundRole:
        switch (column) {
        case Code:
            return Theme::color(Theme::Role::Secondary);
        case Inbound:
            return Theme::color(Theme::Role::Success);
        case Outbound:
            return Theme::color(Theme::Role::Danger);
        case TransferIn:
            return Theme::color(Theme::Role::Primary);
        case TransferOut:
        case Safety:
            return Theme::color(Theme::Role::Note);
        case Current:
            // Empty is tested before low: a flagged row with stock 0 gets the Secondary colour
            // here, while its background is still DangerTint. The badge below uses the same order,
            // so text and tint match.
            return Theme::color(empty ? Theme::Role::Secondary : low ? Theme::Role::Danger : Theme::Role::Primary);
        case Status:
            return Theme::color(Theme::Role::OnColor);
        default:
            return {};
        }
    case Qt::BackgroundRole:
        return low ? QVariant(Theme::color(Theme::Role::DangerTint)) : QVariant();
    case BadgeRole:
        if (column == Current)
            return Theme::color(empty ? Theme::Role::SecondaryTint
                                : low ? Theme::Role::DangerTint
                                      : Theme::Role::PrimaryTint);
        if (column == Status)
            return Theme::color(low ? Theme::Role::Danger : Theme::Role::Success);
        return {};
    case Qt::FontRole:
        if (column == Warehouse)
            return font(0, QFont::Bold);
        if (column == Current)
            return font(0, QFont::Bold);
        if (column == Code)
            return font(11);
        return {};
    default:
        return {};
    }
}

QString StockTableModel::heading(int column) const
{
    // Must stay in the order of the Column enum, since the column number is the position in the
    // list; a number outside it gives an empty string.
    static const QStringList headings = {u"창고"_s,    u"코드"_s,    u"품목명"_s, u"단위"_s,     u"입고"_s, u"출고"_s,
                                         u"이동(+)"_s, u"이동(-)"_s, u"현재고"_s, u"안전재고"_s, u"상태"_s};
    return headings.value(column);
}

Qt::Alignment StockTableModel::alignment(int column) const
{
    // Relies on the enum keeping the columns from Inbound to Safety together; a column inserted
    // between them becomes right-aligned too.
    return (column >= Inbound && column <= Safety) ? right : left;
}

int StockTableModel::stretch(int column) const
{
    return (column == ItemName || column == Warehouse) ? 3 : (column == Unit || column == Status) ? 0 : 1;
}

bool StockTableModel::elides(int column) const
{
    return column == ItemName;
}
