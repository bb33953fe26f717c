#include "ui/shell/menu.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace Menu {

const QList<NavItem>& items(int group)
{
    static const QList<QList<NavItem>> table = {
        {{u"edit_note"_s, u"발행"_s, u"계산서"_s},
         {u"arrow_upward"_s, u"매출조회"_s, {}},
         {u"arrow_downward"_s, u"매입조회"_s, {}},
         {u"table_chart"_s, u"합계표"_s, {}}},
        {{u"request_quote"_s, u"견적서"_s, u"견적관리"_s},
         {u"local_shipping"_s, u"거래명세표"_s, {}},
         {u"savings"_s, u"입금표"_s, {}}},
        {{u"warehouse"_s, u"창고 설정"_s, u"재고관리"_s},
         {u"inventory_2"_s, u"품목 관리"_s, {}},
         {u"move_to_inbox"_s, u"입고"_s, u"입출고"_s},
         {u"outbox"_s, u"출고"_s, {}},
         {u"swap_horiz"_s, u"창고간 이동"_s, {}},
         {u"bar_chart"_s, u"재고 현황"_s, u"현황"_s}},
        {{u"business"_s, u"거래처 관리"_s, u"고객"_s}},
        {{u"business_center"_s, u"회사정보"_s, u"기초설정"_s},
         {u"psychology"_s, u"AI 설정"_s, {}},
         {u"message"_s, u"메신저 설정"_s, {}},
         {u"backup"_s, u"백업/복원"_s, {}}},
    };
    return table.at(clampGroup(group));
}

const QList<QString>& groupNames()
{
    static const QList<QString> names = {u"계산서"_s, u"견적관리"_s, u"재고관리"_s, u"고객관리"_s, u"기초설정"_s};
    return names;
}

const QList<QString>& screenNames(int group)
{
    static const QList<QList<QString>> names = {
        {u"발행"_s, u"매출조회"_s, u"매입조회"_s, u"합계표"_s},
        {u"견적서"_s, u"거래명세표"_s, u"입금표"_s},
        {u"창고설정"_s, u"품목관리"_s, u"입고"_s, u"출고"_s, u"창고간이동"_s, u"재고현황"_s},
        {u"거래처관리"_s},
        {u"회사정보"_s, u"AI설정"_s, u"메신저설정"_s},
    };
    return names.at(clampGroup(group));
}

const QList<QString>& documentTypes()
{
    static const QList<QString> types = {u"견적서"_s, u"거래명세표"_s, u"입금표"_s};
    return types;
}

int clampGroup(int topIdx)
{
    return std::clamp(topIdx, 0, groupCount - 1);
}

int clampItem(int topIdx, int sideIdx)
{
    // Entries beyond the names the assistant knows ("백업/복원") are reached only by their own index, so every
    // other index clamps as it did before they were added.
    if (sideIdx >= 0 && sideIdx < int(items(topIdx).size()))
        return sideIdx;
    return std::clamp(sideIdx, 0, int(screenNames(topIdx).size()) - 1);
}

QString currentScreenName(int topIdx, int sideIdx)
{
    const int group = clampGroup(topIdx);
    const auto& names = screenNames(group);
    const int item = clampItem(group, sideIdx);
    const QString name = item < names.size() ? names.at(item) : items(group).at(item).label;
    return groupNames().at(group) + u" > "_s + name;
}

} // namespace Menu
