#pragma once

#include <QList>
#include <QString>

class QWidget;
struct MenuEntry;

// What besides the menu position makes an entry's screen a new one: the window's counter of the list that bots and
// the assistant write to, or nothing.
enum class ScreenRenewal { ByPosition, ByInvoices, ByDocuments, ByPartners };

// Builds an entry's screen inside parent.
using ScreenMaker = QWidget* (*)(const MenuEntry& entry, QWidget* parent);

// One row of the menu: where it sits, what its tile shows, the name the assistant knows it by, and its screen.
struct MenuEntry {
    int group = 0;
    QString icon;
    QString label;
    QString section;    // heading shown above the entry, "" for none
    QString screenName; // without blanks, as the assistant knows it; "" for an entry it does not know
    ScreenRenewal renewal = ScreenRenewal::ByPosition;
    ScreenMaker make = nullptr;
    QString documentType = {}; // the documents an entry of ScreenRenewal::ByDocuments lists
};

// The sidebar's entries went by this name before the menu became one registry.
using NavItem = MenuEntry;

namespace Menu {
constexpr int groupCount = 5;
// Every entry, group by group, each group's in sidebar order. The assistant's entries of a group come first.
const QList<MenuEntry>& registry();
// Sidebar entries per group.
const QList<MenuEntry>& items(int group);
// "계산서", "견적관리", ... by group.
const QList<QString>& groupNames();
// Screen names without blanks, per group, as the assistant knows them.
const QList<QString>& screenNames(int group);
// The three document types of the 견적관리 group, by sidebar position.
const QList<QString>& documentTypes();
// The tile's glyph for an entry's icon name; "" when there is none.
QString iconGlyph(const QString& icon);

int clampGroup(int topIdx);
// Item index clamped to the group's range: any entry's own index, others clamped to the assistant's names.
int clampItem(int topIdx, int sideIdx);
// "계산서 > 발행" for group 0 item 0; indexes are clamped first. An entry without an assistant's name reads as its
// label.
QString currentScreenName(int topIdx, int sideIdx);
} // namespace Menu
