/*
 * Presents one row per partner plus a computed totals row that is not in m_rows. setRows()
 * replaces the rows and their totals together, and rowCount() and recordData() then treat the
 * index just past the last partner as the totals line. Cell text and raw values are separate
 * roles: the first is formatted for reading, the second keeps the amounts as numbers.
 */
#include "ui/invoices/summary_table_model.h"

#include "core/invoice_math.h"
#include "core/utils.h"
#include "widgets/theme.h"

using namespace Qt::Literals::StringLiterals;

SummaryTableModel::SummaryTableModel(QObject* parent) : DataTableModel(parent)
{
    setPlaceholder(u"조회된 내역이 없습니다."_s);
}

SummaryTableModel::Totals SummaryTableModel::Totals::of(const QList<SummaryRow>& rows)
{
    qint64 count = 0;
    // Each sum tracks its own overflow, so one can be empty while the others hold. Supplies of
    // 100000 and -30000 with taxes of 10000 and -3000 give 70000 and 7000.
    InvoiceMath::AmountSum supply, tax, grand;
    for (const SummaryRow& r : rows) {
        count += r.cnt;
        supply += r.supply_total;
        tax += r.tax_total;
        grand += r.grand_total;
    }
    return {count, supply.value(), tax.value(), grand.value()};
}

void SummaryTableModel::setRows(QList<SummaryRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    // Computed from the member, since rows has been moved from, and before endResetModel() so that
    // views asking for data see matching rows and totals.
    m_totals = Totals::of(m_rows);
    endResetModel();
}

int SummaryTableModel::rowCount(const QModelIndex& parent) const
{
    // No partners means zero rows and not one, which lets the placeholder show; three partners
    // give four rows. A valid parent has no children, as the table is flat.
    if (parent.isValid() || m_rows.isEmpty())
        return 0;
    return int(m_rows.size()) + 1;
}

int SummaryTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SummaryTableModel::recordData(int row, int column, int role) const
{
    const bool totals = isTotalsRow(row);
    // Text and raw values of the totals line are answered here in full; the code further down
    // handles its other roles.
    if (totals && (role == Qt::DisplayRole || role == RawValueRole)) {
        switch (column) {
        case Name:
            return role == Qt::DisplayRole ? QVariant(u"합계"_s) : QVariant();
        case Count:
            return role == Qt::DisplayRole ? QVariant(QString::number(m_totals.count)) : QVariant(m_totals.count);
        case Supply:
        case Tax:
        case Grand: {
            const auto& sum = column == Supply ? m_totals.supply : column == Tax ? m_totals.tax : m_totals.grand;
            if (role == Qt::DisplayRole)
                return fmtSum(sum);
            // A sum that overflowed has no raw value, whereas a sum of zero still returns 0.
            return sum ? QVariant(*sum) : QVariant();
        }
        default:
            return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
        }
    }
    // For the totals line row equals m_rows.size(), so at() must not be reached; an empty record
    // stands in.
    const SummaryRow& r = totals ? SummaryRow{} : m_rows.at(row);
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case Name:
            return totals ? u"합계"_s : r.name;
        case BusinessNo:
            if (totals)
                return QString();
            return r.business_no.isEmpty() ? u"-"_s : r.business_no;
        case Count:
            return QString::number(r.cnt);
        case Supply:
            return fmtNum(r.supply_total);
        case Tax:
            return fmtNum(r.tax_total);
        case Grand:
            return fmtNum(r.grand_total);
        default:
            return {};
        }
    case RawValueRole:
        switch (column) {
        case Count:
            return r.cnt;
        case Supply:
            return r.supply_total;
        case Tax:
            return r.tax_total;
        case Grand:
            return r.grand_total;
        default:
            // Name and business number have no numeric form, so their raw value is the display
            // text, which means "-" for an empty business number.
            return recordData(row, column, Qt::DisplayRole);
        }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignment(column));
    case Qt::ForegroundRole:
        if (totals && column == Grand)
            return Theme::color(Theme::Role::Primary);
        if (!totals && column == BusinessNo)
            return Theme::color(Theme::Role::Secondary);
        return {};
    case Qt::BackgroundRole:
        return totals ? QVariant(Theme::color(Theme::Role::TotalsBand)) : QVariant();
    case Qt::FontRole:
        switch (column) {
        case Name:
            return totals ? QVariant(font(0, QFont::Bold)) : QVariant();
        case BusinessNo:
            return totals ? QVariant() : QVariant(font(12));
        case Supply:
        case Tax:
            return totals ? QVariant(font(0, QFont::Bold)) : QVariant();
        case Grand:
            return font(0, QFont::Bold);
        default:
            return {};
        }
    default:
        return {};
    }
}

QString SummaryTableModel::heading(int column) const
{
    switch (column) {
    case Name:
        return u"거래처명"_s;
    case BusinessNo:
        return u"사업자번호"_s;
    case Count:
        return u"매수"_s;
    case Supply:
        return u"공급가액 합계"_s;
    case Tax:
        return u"세액 합계"_s;
    case Grand:
        return u"합계금액"_s;
    default:
        return {};
    }
}

Qt::Alignment SummaryTableModel::alignment(int column) const
{
    // Numbers sit on the right so that their digits line up.
    return column == Name || column == BusinessNo ? left : right;
}

int SummaryTableModel::stretch(int column) const
{
    switch (column) {
    case Name:
        return 4;
    case Count:
        return 2;
    default:
        // The six factors add up to 18, with the name taking 4 and the count 2.
        return 3;
    }
}

bool SummaryTableModel::elides(int column) const
{
    return column == Name;
}
