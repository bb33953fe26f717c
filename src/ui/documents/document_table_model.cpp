/*
 * Turns each stored document into one table row: recordData() answers a role for a cell, while the
 * other overrides give the heading, alignment, width weight and eliding of its column. Whether a
 * document counts as issued is decided in one helper from its status text, and both the badge
 * colour and the enabled state of the issue icon follow from it. Cell values are worked out anew
 * on each call, so they depend only on the record the base class holds.
 */
#include "ui/documents/document_table_model.h"

#include "core/utils.h"
#include "widgets/theme.h"

using namespace Qt::Literals::StringLiterals;

namespace {
bool isIssued(const Document& d)
{
    // An exact match on the stored text: any other status, an empty one included, counts as not
    // issued.
    return d.status == u"발행"_s;
}

QColor statusColor(const Document& d)
{
    return Theme::color(isIssued(d) ? Theme::Role::Success : Theme::Role::Note);
}

QList<CellAction> documentActions(const Document& d)
{
    // Four icons, each with its label as tooltip and accessible name.
    CellAction detail{DocumentTableModel::Detail, u"상세"_s, Theme::color(Theme::Role::TextMuted)};
    CellAction issue{DocumentTableModel::Issue, u"발행"_s, Theme::color(Theme::Role::Primary)};
    // An issued document keeps the icon but disabled, so each row shows the same four in the same
    // places.
    issue.enabled = !isIssued(d);
    CellAction print{DocumentTableModel::Print, u"프린트"_s, Theme::color(Theme::Role::Teal)};
    CellAction remove{DocumentTableModel::Delete, u"삭제"_s, Theme::color(Theme::Role::Danger), true};
    return {detail.withIcon(CellAction::Icon::Detail), issue.withIcon(CellAction::Icon::Publish),
            print.withIcon(CellAction::Icon::Print), remove.withIcon(CellAction::Icon::Delete)};
}
} // namespace

DocumentTableModel::DocumentTableModel(QObject* parent) : RecordTableModel(ColumnCount, parent) {}

QVariant DocumentTableModel::recordData(int row, int column, int role) const
{
    const Document& d = record(row);
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case DocNo:
            return d.doc_no;
        case Date:
            return d.doc_date;
        case Customer:
            return d.customer_name;
        case Supply:
            return fmtNum(d.supply_amount);
        case Tax:
            return fmtNum(d.tax_amount);
        case Total:
            return fmtNum(d.total_amount);
        case Status:
            return d.status;
        case Actions:
            return u"상세 발행 프린트 삭제"_s;
        default:
            return {};
        }
    // Amounts come back as plain numbers here, where DisplayRole gives the text made by fmtNum.
    case RawValueRole:
        switch (column) {
        case Supply:
            return d.supply_amount;
        case Tax:
            return d.tax_amount;
        case Total:
            return d.total_amount;
        case Actions:
            return {};
        default:
            // The text columns have no separate raw form. The call re-enters once with DisplayRole
            // and ends there.
            return recordData(row, column, Qt::DisplayRole);
        }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignment(column));
    case Qt::FontRole:
        if (column == DocNo)
            return font(12);
        if (column == Total)
            return font(0, QFont::Bold);
        if (column == Status)
            return font(11, QFont::Bold);
        return {};
    case Qt::ForegroundRole:
        return column == Status ? QVariant(statusColor(d)) : QVariant();
    case BadgeRole:
        if (column != Status)
            return {};
        {
            // A light pill: the status colour at a tenth of its strength.
            QColor fill = statusColor(d);
            fill.setAlphaF(0.1);
            return fill;
        }
    case ActionsRole:
        return column == Actions ? QVariant::fromValue(documentActions(d)) : QVariant();
    default:
        return {};
    }
}

QString DocumentTableModel::heading(int column) const
{
    // The order must follow the Column enum, as the column number is the index. value() gives an
    // empty string for a column outside the list.
    static const QStringList headings{u"문서번호"_s, u"날짜"_s, u"거래처"_s, u"공급가액"_s,
                                      u"세액"_s,     u"합계"_s, u"상태"_s,   u"관리"_s};
    return headings.value(column);
}

Qt::Alignment DocumentTableModel::alignment(int column) const
{
    return column == Supply || column == Tax || column == Total ? right : left;
}

int DocumentTableModel::stretch(int column) const
{
    // Weights relative to each other: number and customer 3, the icon column 0, the rest 2.
    switch (column) {
    case DocNo:
    case Customer:
        return 3;
    case Actions:
        return 0;
    default:
        return 2;
    }
}

bool DocumentTableModel::elides(int column) const
{
    return column == Customer;
}
