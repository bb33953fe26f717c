#include "ui/partners/partner_table_model.h"

#include "widgets/theme.h"

using namespace Qt::Literals::StringLiterals;

namespace {
QString orDash(const QString& text)
{
    return text.isEmpty() ? u"-"_s : text;
}

QList<CellAction> partnerActions()
{
    return {{PartnerTableModel::Edit, u"수정"_s, Theme::color(Theme::Role::Primary)},
            {PartnerTableModel::Delete, u"삭제"_s, Theme::color(Theme::Role::Danger), true}};
}
} // namespace

PartnerTableModel::PartnerTableModel(QObject* parent) : RecordTableModel(ColumnCount, parent)
{
    setPlaceholder(u"등록된 거래처가 없습니다."_s);
}

QVariant PartnerTableModel::recordData(int row, int column, int role) const
{
    const Partner& p = record(row);
    switch (role) {
    case Qt::DisplayRole:
    case RawValueRole:
        switch (column) {
        case Name:
            return p.name;
        case BusinessNo:
            return orDash(p.business_no);
        case RepName:
            return orDash(p.rep_name);
        case Phone:
            return orDash(p.phone);
        case Email:
            return orDash(p.email);
        case Actions:
            return role == Qt::DisplayRole ? QVariant(u"수정 삭제"_s) : QVariant();
        default:
            return {};
        }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignment(column));
    case Qt::ForegroundRole:
        return column == BusinessNo ? QVariant(Theme::color(Theme::Role::Secondary)) : QVariant();
    case Qt::FontRole:
        if (column == Name)
            return font(0, QFont::Bold);
        if (column == BusinessNo)
            return font(11);
        return {};
    case ActionsRole:
        return column == Actions ? QVariant::fromValue(partnerActions()) : QVariant();
    default:
        return {};
    }
}

QString PartnerTableModel::heading(int column) const
{
    switch (column) {
    case Name:
        return u"상호"_s;
    case BusinessNo:
        return u"사업자번호"_s;
    case RepName:
        return u"대표자"_s;
    case Phone:
        return u"전화"_s;
    case Email:
        return u"이메일"_s;
    case Actions:
        return u"관리"_s;
    default:
        return {};
    }
}

int PartnerTableModel::stretch(int column) const
{
    switch (column) {
    case Name:
    case Email:
        return 4;
    case RepName:
        return 2;
    case Actions:
        return 0;
    default:
        return 3;
    }
}

bool PartnerTableModel::elides(int column) const
{
    return column == Name || column == RepName || column == Email;
}
