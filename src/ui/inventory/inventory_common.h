#pragma once

#include "widgets/data_table.h"
#include "widgets/theme.h"

#include <QString>
#include <QVariant>

class QPushButton;
class ScreenHeader;
class SummaryCard;
class SummaryCardRow;

// Pieces the inventory screens share: cell texts and badges of their models, and the parts of their bodies.
namespace Inventory {
QString orDash(const QString& text);
// The "사용"/"미사용" badge of a master row for the given role; invalid for roles it does not set.
QVariant activeBadge(bool active, int role);
QList<CellAction> editDeleteActions(int edit, int remove);
QList<CellAction> deleteAction(int remove);

// The first day of the month of today to today, as the movement lists start.
QString defaultFrom();

// A button in the header filled with the given colour.
QPushButton* addColoredButton(ScreenHeader* header, const QString& text, const QString& objectName, Theme::Role color);
// A figure card: small grey label above the large bold value, on a box tinted in tint.
SummaryCard* addTintedCard(SummaryCardRow* row, const QString& label, Theme::Role color, Theme::Role tint);

} // namespace Inventory
