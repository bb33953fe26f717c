/*
 * Turns a menu position into a string key and a function that builds the screen for it. The two
 * indices are clamped first, then a chain of tests on group and item picks the pair. No widget
 * exists until the returned function is called, and each call makes a new one.
 */
#include "app/screen_factory.h"

#include "app/menu.h"
#include "screens/ai_settings_screen.h"
#include "screens/backup_screen.h"
#include "screens/company_screen.h"
#include "screens/documents_screen.h"
#include "screens/inbound_screen.h"
#include "screens/inventory_items_screen.h"
#include "screens/inventory_status_screen.h"
#include "screens/invoices_screen.h"
#include "screens/messenger_settings_screen.h"
#include "screens/outbound_screen.h"
#include "screens/partners_screen.h"
#include "screens/purchases_screen.h"
#include "screens/sales_screen.h"
#include "screens/summary_screen.h"
#include "screens/warehouse_settings_screen.h"
#include "screens/warehouse_transfer_screen.h"

using namespace Qt::Literals::StringLiterals;

// Invoices, documents and partners put a value from keys into their key, so it changes with that
// value; the other keys depend on the position alone.
ScreenChoice chooseScreen(int topIdx, int sideIdx, const ScreenKeys& keys)
{
    const int group = Menu::clampGroup(topIdx);
    // Needs the clamped group, so the order of these two lines matters.
    const int item = Menu::clampItem(group, sideIdx);
    // Group 2 with item 4 gives "screen_2_4".
    const QString position = u"screen_%1_%2"_s.arg(group).arg(item);

    if (group == 0 && item == 0)
        return {u"invoices_%1"_s.arg(keys.invoicesKey), [] { return new InvoicesScreen; }};
    if (group == 0 && item == 1)
        return {position, [] { return new SalesScreen; }};
    if (group == 0 && item == 2)
        return {position, [] { return new PurchasesScreen; }};
    if (group == 0 && item == 3)
        return {position, [] { return new SummaryScreen; }};
    if (group == 1) {
        // at() requires a valid index, so group 1 may not have more items than this list has
        // types.
        const QString docType = Menu::documentTypes().at(item);
        // The type is captured by copy because the function outlives this call.
        return {u"docs_%1_%2"_s.arg(docType).arg(keys.docsKey), [=] { return new DocumentsScreen(docType); }};
    }
    if (group == 2 && item == 0)
        return {position, [] { return new WarehouseSettingsScreen; }};
    if (group == 2 && item == 1)
        return {position, [] { return new InventoryItemsScreen; }};
    if (group == 2 && item == 2)
        return {position, [] { return new InboundScreen; }};
    if (group == 2 && item == 3)
        return {position, [] { return new OutboundScreen; }};
    if (group == 2 && item == 4)
        return {position, [] { return new WarehouseTransferScreen; }};
    if (group == 2 && item == 5)
        return {position, [] { return new InventoryStatusScreen; }};
    // The item plays no part here: the whole group shares one screen and one key.
    if (group == 3)
        return {u"partners_%1"_s.arg(keys.partnersKey), [] { return new PartnersScreen; }};
    if (group == 4 && item == 0)
        return {position, [] { return new CompanyScreen; }};
    if (group == 4 && item == 1)
        return {position, [] { return new AiSettingsScreen; }};
    if (group == 4 && item == 2)
        return {position, [] { return new MessengerSettingsScreen; }};
    // Every position of the menu has its screen; the clamps above leave only the last one here.
    return {position, [] { return new BackupScreen; }};
}
