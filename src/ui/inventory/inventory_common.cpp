/*
 * Supplies small building blocks for the inventory screens: cell texts, the active badge, row
 * icons, a default start date, and tinted buttons and cards. The functions keep no state; the
 * widget helpers add to the header or row they are given and return the new part for further
 * setup.
 */
#include "ui/inventory/inventory_common.h"

#include "core/utils.h"
#include "widgets/card.h"
#include "widgets/screen_header.h"

#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace Inventory {
QString orDash(const QString& text)
{
    // Only an empty text is replaced; one made of blanks is returned unchanged.
    return text.isEmpty() ? u"-"_s : text;
}

QVariant activeBadge(bool active, int role)
{
    // Text, fill, border and text colour all follow the one flag, so a badge cannot mix the two
    // looks.
    switch (role) {
    case Qt::DisplayRole:
    case DataTableModel::RawValueRole:
        return active ? u"사용"_s : u"미사용"_s;
    case DataTableModel::BadgeRole:
        return Theme::color(active ? Theme::Role::SuccessTint : Theme::Role::SecondaryTint);
    case DataTableModel::BadgeBorderRole:
        return Theme::color(active ? Theme::Role::Success : Theme::Role::Secondary);
    case Qt::ForegroundRole:
        return Theme::color(active ? Theme::Role::SuccessDark : Theme::Role::Secondary);
    default:
        return {};
    }
}

QList<CellAction> editDeleteActions(int edit, int remove)
{
    // deleteAction() returns a list of exactly one action, so first() always finds it and the
    // delete icon is defined in one place.
    return {CellAction(edit, u"수정"_s, Theme::color(Theme::Role::Primary)).withIcon(CellAction::Icon::Edit),
            deleteAction(remove).first()};
}

QList<CellAction> deleteAction(int remove)
{
    return {CellAction(remove, u"삭제"_s, Theme::color(Theme::Role::Danger), true).withIcon(CellAction::Icon::Delete)};
}

QString defaultFrom()
{
    return monthStart(QDate::currentDate());
}

QPushButton* addColoredButton(ScreenHeader* header, const QString& text, const QString& objectName, Theme::Role color)
{
    auto* button = header->addButton(text, u"filled"_s, objectName);
    button->setStyleSheet(u"QPushButton { background: %1; }"_s.arg(Theme::css(color)));
    return button;
}

SummaryCard* addTintedCard(SummaryCardRow* row, const QString& label, Theme::Role color, Theme::Role tint)
{
    SummaryCard* card = row->addCard(label, u"0"_s, Theme::color(color), 20);
    card->setStyleSheet(u"SummaryCard { background: %1; border: none; border-radius: 8px; }"_s.arg(Theme::css(tint)));
    // The label reads first, above the figure.
    card->contentLayout()->removeWidget(card->captionLabel());
    // Taking a widget out of a layout leaves its parent alone, so the caption is only moved: index
    // 0 puts it on top.
    card->contentLayout()->insertWidget(0, card->captionLabel());
    return card;
}

} // namespace Inventory
