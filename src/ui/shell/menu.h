#pragma once

#include <QList>
#include <QString>

// One sidebar entry.
struct NavItem {
    QString icon;
    QString label;
    QString section; // heading shown above the entry, "" for none
};

namespace Menu {
constexpr int groupCount = 5;
// Sidebar entries per group.
const QList<NavItem>& items(int group);
// "계산서", "견적관리", ... by group.
const QList<QString>& groupNames();
// Screen names without blanks, per group, as the assistant knows them.
const QList<QString>& screenNames(int group);
// The three document types of the 견적관리 group, by sidebar position.
const QList<QString>& documentTypes();

int clampGroup(int topIdx);
// Item index clamped to the group's range: any entry's own index, others clamped to the assistant's names.
int clampItem(int topIdx, int sideIdx);
// "계산서 > 발행" for group 0 item 0; indexes are clamped first. An entry without an assistant's name reads as its
// label.
QString currentScreenName(int topIdx, int sideIdx);
} // namespace Menu
