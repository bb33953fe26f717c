#include "ui/partners/receivable_table_model.h"

#include "core/utils.h"
#include "widgets/theme.h"

using namespace Qt::Literals::StringLiterals;

namespace {
// The amount of a column, with none for a sum that did not fit; absent for a column without one.
using AmountCell = std::optional<std::optional<qint64>>;

AmountCell amountOf(const Ledger::Receivable& r, int column)
{
    if (column == ReceivableTableModel::Balance)
        return AmountCell(std::in_place, r.aging.balance);
    if (column >= ReceivableTableModel::Band0 && column <= ReceivableTableModel::Band3)
        return AmountCell(std::in_place, r.aging.bands[column - ReceivableTableModel::Band0]);
    return {};
}
} // namespace

ReceivableTableModel::ReceivableTableModel(QObject* parent) : RecordTableModel(ColumnCount, parent)
{
    setPlaceholder(u"미수금이 있는 거래처가 없습니다."_s);
}

void ReceivableTableModel::setReceivables(const QList<Ledger::Receivable>& rows)
{
    QList<Ledger::Receivable> all = rows;
    if (!rows.isEmpty())
        all.append(Ledger::totalOf(rows));
    setRecords(std::move(all));
}

QVariant ReceivableTableModel::recordData(int row, int column, int role) const
{
    const Ledger::Receivable& r = record(row);
    const auto amount = amountOf(r, column);
    switch (role) {
    case Qt::DisplayRole:
        if (amount)
            return fmtSum(*amount);
        switch (column) {
        case Name:
            return r.name;
        case BusinessNo:
            return r.isTotal ? QString() : (r.businessNo.isEmpty() ? u"-"_s : r.businessNo);
        case OldestDate:
            return r.aging.oldestUnpaidDate.isEmpty() ? (r.isTotal ? QString() : u"-"_s) : r.aging.oldestUnpaidDate;
        case AgeDays:
            return r.aging.oldestUnpaidDate.isEmpty() ? QString() : QString::number(r.aging.ageDays);
        case Actions:
            return r.isTotal ? QString() : u"원장 보기"_s;
        default:
            return {};
        }
    case RawValueRole:
        if (amount)
            return *amount ? QVariant(**amount) : QVariant();
        if (column == AgeDays && !r.aging.oldestUnpaidDate.isEmpty())
            return r.aging.ageDays;
        return column == Actions ? QVariant() : data(index(row, column), Qt::DisplayRole);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignment(column));
    case Qt::ForegroundRole:
        if (column == Band3 && amount && *amount && **amount > 0)
            return Theme::color(Theme::Role::Danger); // long overdue
        if (column == BusinessNo)
            return Theme::color(Theme::Role::Secondary);
        return {};
    case Qt::FontRole:
        return r.isTotal || column == Balance ? QVariant(font(0, QFont::Bold)) : QVariant();
    case Qt::BackgroundRole:
        return r.isTotal ? QVariant(Theme::color(Theme::Role::Window)) : QVariant();
    case ActionsRole:
        if (column == Actions && !r.isTotal)
            return QVariant::fromValue(
                QList<CellAction>{{OpenLedger, u"원장 보기"_s, Theme::color(Theme::Role::Primary)}});
        return {};
    default:
        return {};
    }
}

QString ReceivableTableModel::heading(int column) const
{
    switch (column) {
    case Name:
        return u"거래처"_s;
    case BusinessNo:
        return u"사업자번호"_s;
    case Balance:
        return u"잔액"_s;
    case OldestDate:
        return u"최초 미수일"_s;
    case AgeDays:
        return u"경과일"_s;
    case Band0:
    case Band1:
    case Band2:
    case Band3:
        return Ledger::bandHeading(column - Band0);
    case Actions:
        return u"원장"_s;
    default:
        return {};
    }
}

Qt::Alignment ReceivableTableModel::alignment(int column) const
{
    if (column == Name || column == BusinessNo)
        return left;
    if (column == OldestDate || column == Actions)
        return Qt::AlignCenter;
    return right;
}

int ReceivableTableModel::stretch(int column) const
{
    if (column == Name)
        return 3;
    return column == Actions ? 0 : 1;
}
