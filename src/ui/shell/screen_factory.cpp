#include "ui/shell/screen_factory.h"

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
#include "ui/partners/partners_screen.h"
#include "ui/settings/ai_settings_screen.h"
#include "ui/settings/backup_screen.h"
#include "ui/settings/messenger_settings_screen.h"
#include "ui/shell/menu.h"

using namespace Qt::Literals::StringLiterals;

ScreenChoice chooseScreen(int topIdx, int sideIdx, const ScreenKeys& keys)
{
    const int group = Menu::clampGroup(topIdx);
    const int item = Menu::clampItem(group, sideIdx);
    const QString position = u"screen_%1_%2"_s.arg(group).arg(item);

    if (group == 0 && item == 0)
        return {u"invoices_%1"_s.arg(keys.invoicesKey), [](QWidget* parent) { return new InvoicesScreen(parent); }};
    if (group == 0 && item == 1)
        return {position, [](QWidget* parent) { return new SalesScreen(parent); }};
    if (group == 0 && item == 2)
        return {position, [](QWidget* parent) { return new PurchasesScreen(parent); }};
    if (group == 0 && item == 3)
        return {position, [](QWidget* parent) { return new SummaryScreen(parent); }};
    if (group == 1) {
        const QString docType = Menu::documentTypes().at(item);
        return {u"docs_%1_%2"_s.arg(docType).arg(keys.docsKey),
                [=](QWidget* parent) { return new DocumentsScreen(docType, parent); }};
    }
    if (group == 2 && item == 0)
        return {position, [](QWidget* parent) { return new WarehouseSettingsScreen(parent); }};
    if (group == 2 && item == 1)
        return {position, [](QWidget* parent) { return new InventoryItemsScreen(parent); }};
    if (group == 2 && item == 2)
        return {position, [](QWidget* parent) { return new InboundScreen(parent); }};
    if (group == 2 && item == 3)
        return {position, [](QWidget* parent) { return new OutboundScreen(parent); }};
    if (group == 2 && item == 4)
        return {position, [](QWidget* parent) { return new WarehouseTransferScreen(parent); }};
    if (group == 2 && item == 5)
        return {position, [](QWidget* parent) { return new InventoryStatusScreen(parent); }};
    if (group == 3)
        return {u"partners_%1"_s.arg(keys.partnersKey), [](QWidget* parent) { return new PartnersScreen(parent); }};
    if (group == 4 && item == 0)
        return {position, [](QWidget* parent) { return new CompanyScreen(parent); }};
    if (group == 4 && item == 1)
        return {position, [](QWidget* parent) { return new AiSettingsScreen(parent); }};
    if (group == 4 && item == 2)
        return {position, [](QWidget* parent) { return new MessengerSettingsScreen(parent); }};
    // Every position of the menu has its screen; the clamps above leave only the last one here.
    return {position, [](QWidget* parent) { return new BackupScreen(parent); }};
}
