/*
 * Renders the entries of a partner's ledger as table cells. Amounts go through amountOf, which
 * decides from the entry's kind or flags whether a cell shows anything; the text and the raw value
 * both start from it, so they agree on which cells are blank. The cell and heading texts are
 * static and need no model, so a printed sheet can be laid out from the same entries. recordData
 * adds colour, weight and background to them.
 */
#include "ui/partners/ledger_table_model.h"

#include "core/utils.h"
#include "widgets/theme.h"

using namespace Qt::Literals::StringLiterals;

namespace {
bool isSummaryRow(const Ledger::Entry& e)
{
    return e.kind == Ledger::EntryKind::Opening || e.kind == Ledger::EntryKind::Closing;
}

bool isInvoiceOrReceipt(const Ledger::Entry& e)
{
    return e.kind == Ledger::EntryKind::Invoice || e.kind == Ledger::EntryKind::Receipt;
}

// The amount of a column: present, with its value or none for a sum that did not fit; absent for an empty cell.
using AmountCell = std::optional<std::optional<qint64>>;

// Keeps three cases apart: shown with 500 gives an outer value holding 500, shown with an empty
// sum gives an outer value holding nothing, and not shown gives an empty outer optional. The
// in_place tag builds the inner optional inside the outer one.
AmountCell cell(bool shown, const std::optional<qint64>& value)
{
    return shown ? AmountCell(std::in_place, value) : AmountCell();
}

AmountCell amountOf(const Ledger::Entry& e, int column)
{
    switch (column) {
    case LedgerTableModel::Supply:
        return cell(isInvoiceOrReceipt(e), e.supply);
    case LedgerTableModel::Tax:
        return cell(isInvoiceOrReceipt(e), e.tax);
    case LedgerTableModel::Total:
        return cell(isInvoiceOrReceipt(e), e.total);
    case LedgerTableModel::Charge:
        // Charge and payment follow the entry's own flags, not its kind, so one entry can fill
        // both columns.
        return cell(e.hasCharge, e.charge);
    case LedgerTableModel::Payment:
        return cell(e.hasPayment, e.payment);
    case LedgerTableModel::Balance:
        // The balance is shown for every kind of entry, the opening and closing rows included.
        return cell(true, e.balance);
    default:
        return {};
    }
}
} // namespace

LedgerTableModel::LedgerTableModel(QObject* parent) : RecordTableModel(ColumnCount, parent)
{
    setPlaceholder(u"거래처를 선택하세요."_s);
}

bool LedgerTableModel::isAmountColumn(int column)
{
    return column == Supply || column == Tax || column == Total || column == Charge || column == Payment ||
           column == Balance;
}

QString LedgerTableModel::cellText(const Ledger::Entry& e, int column)
{
    if (isAmountColumn(column)) {
        const auto amount = amountOf(e, column);
        // Only an absent cell becomes an empty string; a present cell whose sum is missing still
        // goes to fmtSum and gets its text.
        return amount ? fmtSum(*amount) : QString();
    }
    switch (column) {
    case Date:
        return e.date;
    case Kind:
        return Ledger::kindText(e);
    case Description:
        return e.description;
    case BillType:
        return e.kind == Ledger::EntryKind::Invoice ? e.billType : QString();
    case IssueType:
        return e.kind == Ledger::EntryKind::Invoice ? e.issueType : QString();
    default:
        return {};
    }
}

QString LedgerTableModel::headingText(int column)
{
    switch (column) {
    case Date:
        return u"일자"_s;
    case Kind:
        return u"구분"_s;
    case Description:
        return u"적요"_s;
    case Supply:
        return u"공급가액"_s;
    case Tax:
        return u"세액"_s;
    case Total:
        return u"합계"_s;
    case BillType:
        return u"영수/청구"_s;
    case IssueType:
        return u"발행상태"_s;
    case Charge:
        return u"청구액"_s;
    case Payment:
        return u"입금액"_s;
    case Balance:
        return u"잔액"_s;
    default:
        return {};
    }
}

QVariant LedgerTableModel::recordData(int row, int column, int role) const
{
    const Ledger::Entry& e = record(row);
    switch (role) {
    case Qt::DisplayRole:
        return cellText(e, column);
    case RawValueRole:
        if (isAmountColumn(column)) {
            // A number only where one is shown, so the export writes "범위 초과" as the text it is.
            const auto amount = amountOf(e, column);
            // The first test finds a blank cell, the second a sum without a value. Both give an
            // invalid QVariant and not a zero, which would read as a real amount.
            return amount && *amount ? QVariant(**amount) : QVariant();
        }
        return cellText(e, column);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignment(column));
    case Qt::ForegroundRole:
        // Tested before the payment colour, so such an invoice is secondary in all its columns,
        // the payment column included.
        if (e.kind == Ledger::EntryKind::Invoice && e.direction != u"매출"_s)
            return Theme::color(Theme::Role::Secondary); // listed for information only
        if (column == Payment && e.hasPayment)
            return Theme::color(Theme::Role::Primary);
        return {};
    case Qt::FontRole:
        // Summary rows are bold across all columns; in the other rows only the balance is.
        if (isSummaryRow(e) || column == Balance)
            return font(0, QFont::Bold);
        return {};
    case Qt::BackgroundRole:
        return isSummaryRow(e) ? QVariant(Theme::color(Theme::Role::Window)) : QVariant();
    default:
        return {};
    }
}

Qt::Alignment LedgerTableModel::alignment(int column) const
{
    // The printed sheet asks the same function which columns to align right, so table and paper
    // agree.
    if (isAmountColumn(column))
        return right;
    if (column == BillType || column == IssueType || column == Kind)
        return Qt::AlignCenter;
    return left;
}

int LedgerTableModel::stretch(int column) const
{
    return column == Description ? 3 : 1;
}
