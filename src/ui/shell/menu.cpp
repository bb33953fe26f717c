/*
 * Keeps the whole menu in one static table and derives the sidebar lists, the assistant's screen
 * names and the document types from it, each built on first use and then handed out by reference.
 * A position arrives as a group index and an item index; the group is clamped first, then the item
 * against that group's lists, so lookups with the clamped pair stay in range. A row also carries
 * the function that builds its screen, which ties a position to a widget class. Group titles and
 * glyphs sit in tables of their own and have to be kept in step with the registry.
 */
#include "ui/shell/menu.h"

#include "ui/documents/documents_screen.h"
#include "ui/inventory/inbound_screen.h"
#include "ui/inventory/inventory_items_screen.h"
#include "ui/inventory/inventory_status_screen.h"
#include "ui/inventory/outbound_screen.h"
#include "ui/inventory/warehouse_settings_screen.h"
#include "ui/inventory/warehouse_transfer_screen.h"
#include "ui/invoices/invoices_screen.h"
#include "ui/invoices/purchases_screen.h"
#include "ui/invoices/sales_screen.h"
#include "ui/invoices/summary_screen.h"
#include "ui/partners/company_screen.h"
#include "ui/partners/partner_ledger_screen.h"
#include "ui/partners/partners_screen.h"
#include "ui/settings/ai_settings_screen.h"
#include "ui/settings/backup_screen.h"
#include "ui/settings/messenger_settings_screen.h"

#include <QHash>

#include <algorithm>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {
// The entry goes unused here; the parameter gives the function the ScreenMaker signature, so it
// can stand in the same column as documents().
template <typename Screen> QWidget* screen(const MenuEntry&, QWidget* parent)
{
    return new Screen(parent);
}

// One class serves several rows: the row's documentType tells the screen which documents to list,
// so a row using this maker needs that last field filled in.
QWidget* documents(const MenuEntry& entry, QWidget* parent)
{
    return new DocumentsScreen(entry.documentType, parent);
}

// Each group's entries as the registry lists them, picked out by pick.
template <typename T, typename Pick> QList<QList<T>> perGroup(Pick pick)
{
    // One empty list per group up front, so a group from which nothing is picked still has a list
    // to return.
    QList<QList<T>> groups(Menu::groupCount);
    for (const MenuEntry& entry : Menu::registry()) {
        // pick returns an optional, and an empty one leaves the row out. The row's group indexes
        // the list directly, so it must lie between 0 and groupCount - 1.
        if (auto picked = pick(entry))
            groups[entry.group].append(*picked);
    }
    return groups;
}
} // namespace

namespace Menu {

const QList<MenuEntry>& registry()
{
    using enum ScreenRenewal;
    // A row's place within its group is its item index, so inserting or moving a row shifts the
    // indexes after it. Rows with a screenName must come before those without one in their group:
    // screenNames() closes the gaps, and a nameless row in front would make the names and the
    // items disagree about an index.
    static const QList<MenuEntry> entries = {
        {0, u"edit_note"_s, u"발행"_s, u"계산서"_s, u"발행"_s, ByInvoices, screen<InvoicesScreen>},
        {0, u"arrow_upward"_s, u"매출조회"_s, {}, u"매출조회"_s, ByPosition, screen<SalesScreen>},
        {0, u"arrow_downward"_s, u"매입조회"_s, {}, u"매입조회"_s, ByPosition, screen<PurchasesScreen>},
        {0, u"table_chart"_s, u"합계표"_s, {}, u"합계표"_s, ByPosition, screen<SummaryScreen>},
        {1, u"request_quote"_s, u"견적서"_s, u"견적관리"_s, u"견적서"_s, ByDocuments, documents, u"견적서"_s},
        {1, u"local_shipping"_s, u"거래명세표"_s, {}, u"거래명세표"_s, ByDocuments, documents, u"거래명세표"_s},
        {1, u"savings"_s, u"입금표"_s, {}, u"입금표"_s, ByDocuments, documents, u"입금표"_s},
        {2, u"warehouse"_s, u"창고 설정"_s, u"재고관리"_s, u"창고설정"_s, ByPosition, screen<WarehouseSettingsScreen>},
        {2, u"inventory_2"_s, u"품목 관리"_s, {}, u"품목관리"_s, ByPosition, screen<InventoryItemsScreen>},
        {2, u"move_to_inbox"_s, u"입고"_s, u"입출고"_s, u"입고"_s, ByPosition, screen<InboundScreen>},
        {2, u"outbox"_s, u"출고"_s, {}, u"출고"_s, ByPosition, screen<OutboundScreen>},
        {2, u"swap_horiz"_s, u"창고간 이동"_s, {}, u"창고간이동"_s, ByPosition, screen<WarehouseTransferScreen>},
        {2, u"bar_chart"_s, u"재고 현황"_s, u"현황"_s, u"재고현황"_s, ByPosition, screen<InventoryStatusScreen>},
        {3, u"business"_s, u"거래처 관리"_s, u"고객"_s, u"거래처관리"_s, ByPartners, screen<PartnersScreen>},
        // After the assistant's entry of the group, so its index stays 0; the assistant knows no name for it.
        {3, u"menu_book"_s, u"거래처원장"_s, {}, {}, ByPosition, screen<PartnerLedgerScreen>},
        {4, u"business_center"_s, u"회사정보"_s, u"기초설정"_s, u"회사정보"_s, ByPosition, screen<CompanyScreen>},
        {4, u"psychology"_s, u"AI 설정"_s, {}, u"AI설정"_s, ByPosition, screen<AiSettingsScreen>},
        {4, u"message"_s, u"메신저 설정"_s, {}, u"메신저설정"_s, ByPosition, screen<MessengerSettingsScreen>},
        // Added after the assistant learnt its names: it reaches this entry by no name of its own.
        {4, u"backup"_s, u"백업/복원"_s, {}, {}, ByPosition, screen<BackupScreen>},
    };
    return entries;
}

const QList<MenuEntry>& items(int group)
{
    // The optional is never empty here, so a group keeps all its rows. These are copies of the
    // registry's rows, held in a static so that references to them last.
    static const auto entries = perGroup<MenuEntry>([](const MenuEntry& entry) { return std::optional(entry); });
    return entries.at(clampGroup(group));
}

const QList<QString>& groupNames()
{
    // The order follows the group numbers in the registry, and there must be groupCount names, as
    // currentScreenName() indexes this list with a clamped group.
    static const QList<QString> names = {u"계산서"_s, u"견적관리"_s, u"재고관리"_s, u"고객관리"_s, u"기초설정"_s};
    return names;
}

const QList<QString>& screenNames(int group)
{
    // Nameless rows are dropped, so this list can be shorter than items(): group 3 has two entries
    // but one name.
    static const auto names = perGroup<QString>([](const MenuEntry& entry) {
        return entry.screenName.isEmpty() ? std::nullopt : std::optional(entry.screenName);
    });
    return names.at(clampGroup(group));
}

const QList<QString>& documentTypes()
{
    // Gathered in registry order. The index equals the sidebar position only because the rows with
    // a document type are exactly those of group 1.
    static const QList<QString> types = [] {
        QList<QString> found;
        for (const MenuEntry& entry : registry()) {
            if (!entry.documentType.isEmpty())
                found.append(entry.documentType);
        }
        return found;
    }();
    return types;
}

// Each glyph is one the bundled face has: a missing one sends Qt through the system's fonts for a fallback, and
// draws in another typeface.
QString iconGlyph(const QString& icon)
{
    // The keys are the icon names used in the registry; a row with a new icon needs a glyph here
    // too, or its lookup gives an empty string.
    static const QHash<QString, QString> glyphs = {
        {u"edit_note"_s, u"✚"_s},     {u"arrow_upward"_s, u"↑"_s},  {u"arrow_downward"_s, u"↓"_s},
        {u"table_chart"_s, u"▦"_s},   {u"request_quote"_s, u"₩"_s}, {u"local_shipping"_s, u"▤"_s},
        {u"savings"_s, u"◎"_s},       {u"warehouse"_s, u"△"_s},     {u"inventory_2"_s, u"▣"_s},
        {u"move_to_inbox"_s, u"⇩"_s}, {u"outbox"_s, u"⇧"_s},        {u"swap_horiz"_s, u"⇄"_s},
        {u"bar_chart"_s, u"▥"_s},     {u"business"_s, u"◐"_s},      {u"business_center"_s, u"▩"_s},
        {u"psychology"_s, u"❖"_s},    {u"message"_s, u"☏"_s},       {u"backup"_s, u"⇅"_s},       {u"menu_book"_s, u"≡"_s},
    };
    return glyphs.value(icon);
}

int clampGroup(int topIdx)
{
    // Out-of-range groups go to the nearest end: -1 becomes 0 and 9 becomes 4.
    return std::clamp(topIdx, 0, groupCount - 1);
}

// topIdx may be passed unclamped, as items() and screenNames() both clamp it themselves.
int clampItem(int topIdx, int sideIdx)
{
    // Entries beyond the names the assistant knows ("백업/복원") are reached only by their own index, so every
    // other index clamps as it did before they were added.
    if (sideIdx >= 0 && sideIdx < int(items(topIdx).size()))
        return sideIdx;
    // Group 4 has four entries and three names, so 3 was already returned above, while 7 becomes 2
    // and -1 becomes 0. Each group needs at least one name, otherwise the upper bound would be -1,
    // below the lower one, which std::clamp does not allow.
    return std::clamp(sideIdx, 0, int(screenNames(topIdx).size()) - 1);
}

QString currentScreenName(int topIdx, int sideIdx)
{
    const int group = clampGroup(topIdx);
    const auto& names = screenNames(group);
    const int item = clampItem(group, sideIdx);
    // An item past the names is a nameless entry, and its label stands in: group 4, item 3 reads
    // "기초설정 > 백업/복원".
    const QString name = item < names.size() ? names.at(item) : items(group).at(item).label;
    return groupNames().at(group) + u" > "_s + name;
}

} // namespace Menu
