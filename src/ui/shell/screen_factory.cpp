/*
 * Turns a menu position into an identity string and a function that builds the screen later, so a
 * caller can compare identities before creating anything.
 */
#include "ui/shell/screen_factory.h"

#include "ui/shell/menu.h"

using namespace Qt::Literals::StringLiterals;

namespace {
// Raising a counter renews the screens that carry it: docsKey going from 2 to 3 turns docs_견적서_2
// into docs_견적서_3.
QString identityOf(const MenuEntry& entry, int item, const ScreenKeys& keys)
{
    switch (entry.renewal) {
    case ScreenRenewal::ByInvoices:
        return u"invoices_%1"_s.arg(keys.invoicesKey);
    case ScreenRenewal::ByDocuments:
        return u"docs_%1_%2"_s.arg(entry.documentType).arg(keys.docsKey);
    case ScreenRenewal::ByPartners:
        return u"partners_%1"_s.arg(keys.partnersKey);
    case ScreenRenewal::ByPosition:
        break;
    }
    // Depends on position alone: group 2, item 3 gives screen_2_3.
    return u"screen_%1_%2"_s.arg(entry.group).arg(item);
}
} // namespace

ScreenChoice chooseScreen(int topIdx, int sideIdx, const ScreenKeys& keys)
{
    const int group = Menu::clampGroup(topIdx);
    const int item = Menu::clampItem(group, sideIdx);
    // The clamps leave an index of the group's entries, which live as long as the program.
    const MenuEntry& entry = Menu::items(group).at(item);
    return {identityOf(entry, item, keys), [&entry](QWidget* parent) { return entry.make(entry, parent); }};
}
