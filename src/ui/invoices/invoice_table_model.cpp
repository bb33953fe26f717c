/*
 * Answers the table's questions about each invoice: cell text, raw value, colours, fonts and
 * offered actions. Requests for cells arrive in recordData, which branches on the role and then
 * the column; it takes texts from text and buttons from actions, so the words in the action column
 * match the buttons offered. The three lists differ only through m_list, which is set once in the
 * constructor.
 */
#include "ui/invoices/invoice_table_model.h"

#include "core/utils.h"
#include "widgets/theme.h"

using namespace Qt::Literals::StringLiterals;

namespace {
// Only an empty text becomes a dash; one that holds just a space is returned as it is.
QString orDash(const QString& text)
{
    return text.isEmpty() ? u"-"_s : text;
}
} // namespace

InvoiceTableModel::InvoiceTableModel(List list, QObject* parent) : RecordTableModel(ColumnCount, parent), m_list(list)
{
    setPlaceholder(u"조회된 내역이 없습니다."_s);
}

// The model keeps all 13 columns in every list and this only names those for the view to hide, so
// a Column value means the same everywhere. The issue list shows 10 of them, sales 11 and
// purchases 9.
QList<int> InvoiceTableModel::hiddenColumns(List list)
{
    switch (list) {
    case List::Issue:
        return {IssueType, ApprovalNo, Memo};
    case List::Sales:
        return {BillType, Memo};
    case List::Purchases:
        return {BusinessNo, BillType, TxStatus, ApprovalNo};
    }
    // Reached only with a value outside the enum. As the switch has no default label, compilers
    // can warn when List gains an entry that is not handled here.
    return {};
}

QString InvoiceTableModel::text(const Invoice& invoice, int column) const
{
    switch (column) {
    case Date:
        return invoice.invoice_date;
    case Type:
        return invoice.type;
    case PartnerName:
        // An invoice without a partner and one whose partner name is empty both read "-".
        return orDash(invoice.partner_name.value_or(QString()));
    case BusinessNo:
        return orDash(invoice.business_no.value_or(QString()));
    case Supply:
        return fmtNum(invoice.supply_amount);
    case Tax:
        return fmtNum(invoice.tax_amount);
    case Total:
        return fmtNum(invoice.total_amount);
    case BillType:
        return invoice.bill_type;
    case IssueType:
        return invoice.issue_type;
    case TxStatus:
        return orDash(invoice.tx_status);
    case ApprovalNo:
        return orDash(invoice.approval_no);
    case Memo:
        return orDash(invoice.memo);
    // The actions as plain words: a "미발행" invoice in the issue list gives "발행 삭제", and a sales
    // invoice that is not "전자" gives "-".
    case Actions: {
        const QList<CellAction> offered = actions(invoice);
        if (offered.isEmpty())
            return u"-"_s;
        QStringList texts;
        for (const CellAction& a : offered)
            texts << a.text;
        return texts.join(u' ');
    }
    default:
        return {};
    }
}

// Decides by the list first and then, for the issue and sales lists, by the invoice's issue type.
// The first field of each entry is the Action that InvoiceListScreen gets back from the table and
// hands to onAction.
QList<CellAction> InvoiceTableModel::actions(const Invoice& invoice) const
{
    using Theme::Role;
    switch (m_list) {
    case List::Issue: {
        QList<CellAction> offered;
        // Only invoices not yet issued can be issued; every invoice can be deleted.
        if (invoice.issue_type == u"미발행"_s)
            offered.append({Issue, u"발행"_s, Theme::color(Role::Primary)});
        offered.append({Delete, u"삭제"_s, Theme::color(Role::Danger), true});
        return offered;
    }
    case List::Sales:
        // Only electronically issued invoices can be modified.
        if (invoice.issue_type == u"전자"_s)
            return {{Modify, u"수정발행"_s, Theme::color(Role::Primary)}};
        return {};
    case List::Purchases:
        // Offered on every row: a purchase invoice can move between the two forms any number of times.
        return {{ClassifyElectronic, u"전자저장"_s, Theme::color(Role::Primary)},
                {ClassifyPaper, u"종이저장"_s, Theme::color(Role::Secondary)}};
    }
    return {};
}

QVariant InvoiceTableModel::recordData(int row, int column, int role) const
{
    // This is a reference to the stored record, so the row must exist; invoiceAt is the call for
    // rows that may be out of range.
    const Invoice& invoice = record(row);
    switch (role) {
    case Qt::DisplayRole:
        return text(invoice, column);
    // Amounts stay numbers under this role, so 900 compares below 1000, which it would not as
    // text. The action column has no value of its own and gives none.
    case RawValueRole:
        switch (column) {
        case Supply:
            return invoice.supply_amount;
        case Tax:
            return invoice.tax_amount;
        case Total:
            return invoice.total_amount;
        case Actions:
            return {};
        default:
            return text(invoice, column);
        }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignment(column));
    case Qt::ForegroundRole:
        switch (column) {
        case Type:
            return Theme::typeBadge(invoice.type).text;
        case IssueType:
            return Theme::issueBadge(invoice.issue_type).text;
        case BusinessNo:
        case ApprovalNo:
            return Theme::color(Theme::Role::Secondary);
        case TxStatus:
            // The issue screen shows the state in small blue-grey type, the sales inquiry plainly.
            return m_list == List::Issue ? QVariant(Theme::color(Theme::Role::BlueGrey)) : QVariant();
        default:
            return {};
        }
    // The other half of a badge: ForegroundRole takes the text colour from the same typeBadge or
    // issueBadge call. A new badge column needs a case in both places.
    case BadgeRole:
        if (column == Type)
            return Theme::typeBadge(invoice.type).background;
        if (column == IssueType)
            return Theme::issueBadge(invoice.issue_type).background;
        return {};
    case ActionsRole:
        if (column != Actions)
            return {};
        // A row without actions gives an invalid QVariant instead of an empty list, while its
        // DisplayRole text is "-".
        if (const QList<CellAction> offered = actions(invoice); !offered.isEmpty())
            return QVariant::fromValue(offered);
        return {};
    // Columns that return an invalid QVariant here keep the font of the view.
    case Qt::FontRole:
        switch (column) {
        case Total:
            return font(0, QFont::Bold);
        case Type:
        case IssueType:
        case BusinessNo:
        case ApprovalNo:
        case Memo:
            return font(11);
        case TxStatus:
            return m_list == List::Issue ? QVariant(font(11)) : QVariant();
        case Actions:
            return m_list == List::Purchases ? QVariant(font(12)) : QVariant();
        default:
            return {};
        }
    default:
        return {};
    }
}

// Two headings depend on the list: the transmission state is "상태" on the issue screen and "전송상태"
// elsewhere, and the action column is "분류" for purchases and "액션" otherwise.
QString InvoiceTableModel::heading(int column) const
{
    switch (column) {
    case Date:
        return u"작성일자"_s;
    case Type:
        return u"유형"_s;
    case PartnerName:
        return u"거래처"_s;
    case BusinessNo:
        return u"사업자번호"_s;
    case Supply:
        return u"공급가액"_s;
    case Tax:
        return u"세액"_s;
    case Total:
        return u"합계"_s;
    case BillType:
        return u"형식"_s;
    case IssueType:
        return u"발행유형"_s;
    case TxStatus:
        return m_list == List::Issue ? u"상태"_s : u"전송상태"_s;
    case ApprovalNo:
        return u"승인번호"_s;
    case Memo:
        return u"적요"_s;
    case Actions:
        return m_list == List::Purchases ? u"분류"_s : u"액션"_s;
    default:
        return {};
    }
}

// Amounts go to the right so their digits line up; recordData hands the same answer out as
// TextAlignmentRole.
Qt::Alignment InvoiceTableModel::alignment(int column) const
{
    return column == Supply || column == Tax || column == Total ? right : left;
}

// Weights relative to each other, not pixels: the 10 columns shown in the issue list add up to 28,
// of which the partner name holds 4, a seventh.
int InvoiceTableModel::stretch(int column) const
{
    switch (column) {
    case PartnerName:
    case Memo:
        return 4;
    case Type:
    case BillType:
    case IssueType:
    case TxStatus:
        return 2;
    default:
        return 3;
    }
}

bool InvoiceTableModel::elides(int column) const
{
    // Names and memos may be long; everything else is shown whole.
    return column == PartnerName || column == Memo;
}
