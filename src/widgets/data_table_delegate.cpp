/*
 * Draws table cells as plain text, a badge or a row of buttons, measures them and answers the
 * mouse over them. Painting and measuring ask the index for BadgeRole first, then ActionsRole, and
 * treat the rest as text. Painting, width, clicks and tooltips of buttons all start from
 * actionRects(), so what is drawn and what is hit stay in step as long as the layout is changed
 * there. Text widths go through a static cache shared by all delegates. A click on an enabled
 * button leaves as actionTriggered() with the action's id.
 */
#include "widgets/data_table_delegate.h"

#include "widgets/theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHash>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QtMath>

#include <algorithm>

namespace {
constexpr int actionSpacing = 4;
// Lies on both sides of a button's label. actionRects() and contentWidth() subtract it from
// cellMargin; as both are 8, the first button of a left-aligned cell starts exactly at the cell's
// edge.
constexpr int actionPadding = 8;
constexpr int badgePadding = 7;
// Space between a cell's edge and its text, badge or buttons; the headings keep the same.
constexpr int cellMargin = 8;
// The style adds this much on each side of an item's text itself.
constexpr int styleTextMargin = 3;

// Advances of texts already measured, per font. A column repeats its dates, labels and buttons down the rows, and
// laying a text out is most of what measuring a cell costs. Only the GUI thread measures cells.
class TextAdvances {
public:
    // As QFontMetricsF measures it.
    static qreal exact(const QFont& font, const QString& text)
    {
        return lookup(entryFor(font).exact, text, [&] { return QFontMetricsF(font).horizontalAdvance(text); });
    }
    // As QFontMetrics measures it.
    static int whole(const QFont& font, const QString& text)
    {
        return lookup(entryFor(font).whole, text, [&] { return QFontMetrics(font).horizontalAdvance(text); });
    }

private:
    // The two metrics classes may answer differently for one text, say 41.4 and 41, so each keeps
    // its own table and a caller gets back the kind it asked for.
    struct Entry {
        QFont font;
        QHash<QString, qreal> exact;
        QHash<QString, int> whole;
    };
    // When a ninth font arrives, the entry added first goes, however recently it was used. The
    // limit also keeps the linear search in entryFor() short.
    static constexpr qsizetype maxFonts = 8;
    static constexpr qsizetype maxTexts = 4096;

    // The reference points into the static list and holds until a later call adds or removes an
    // entry. exact() and whole() use it at once; do not keep it across another measurement.
    static Entry& entryFor(const QFont& font)
    {
        static QList<Entry> entries;
        for (Entry& e : entries) {
            if (e.font == font)
                return e;
        }
        if (entries.size() >= maxFonts)
            entries.removeFirst();
        entries.append(Entry{font, {}, {}});
        return entries.last();
    }

    // Measures only on a miss and returns a copy, because a later call may clear the table. A full
    // table is emptied before the insert, so the new text is always kept.
    template <typename T, typename Measure>
    static T lookup(QHash<QString, T>& known, const QString& text, Measure measure)
    {
        if (const auto found = known.constFind(text); found != known.cend())
            return *found;
        // A list of unique names scrolled from end to end would otherwise keep every one.
        if (known.size() >= maxTexts)
            known.clear();
        return *known.insert(text, measure());
    }
};

// The model's font may set just a size or a weight; resolve() takes the rest from the view's font.
// Measuring and painting must both use this result, or badges and buttons would not fit their
// text.
QFont cellFont(const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const QVariant f = index.data(Qt::FontRole);
    return f.isValid() ? f.value<QFont>().resolve(option.font) : option.font;
}

Qt::Alignment cellAlignment(const QModelIndex& index)
{
    const QVariant a = index.data(Qt::TextAlignmentRole);
    return a.isValid() ? a.value<Qt::Alignment>() : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter);
}

QColor textColor(const QModelIndex& index, const QColor& fallback)
{
    const QVariant c = index.data(Qt::ForegroundRole);
    return c.isValid() ? c.value<QColor>() : fallback;
}

// The badge is sized by its text, not by the cell: a text 30 wide gives 30 + 2 * 7 = 44. It is
// centred vertically, and the horizontal alignment only moves it.
QRect badgeRect(const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const QFont font = cellFont(option, index);
    const QFontMetrics fm(font);
    const int w = TextAdvances::whole(font, index.data().toString()) + 2 * badgePadding;
    const int h = fm.height() + 4;
    int x = option.rect.left() + cellMargin;
    if (cellAlignment(index) & Qt::AlignHCenter)
        x = option.rect.center().x() - w / 2;
    else if (cellAlignment(index) & Qt::AlignRight)
        x = option.rect.right() - cellMargin - w;
    return QRect(x, option.rect.center().y() - h / 2, w, h);
}

// The side of an icon, and of the square button around it.
constexpr int iconSide = 16;

// The button's width: its label and padding, or a square around its icon.
int actionWidth(const QFont& font, int height, const CellAction& action)
{
    // Callers pass the button height, font height + 8. A font 20 high gives a 28 by 28 button; one
    // 12 high gives a button 20 high, but still 24 wide, so the icon keeps 4 pixels at either
    // side.
    if (action.icon != CellAction::Icon::None)
        return std::max(height, iconSide + 8);
    return TextAdvances::whole(font, action.text) + 2 * actionPadding;
}

// Line icons on an 18 × 18 grid, drawn as paths so they stay sharp at every scale.
void paintIcon(QPainter* painter, CellAction::Icon icon, const QRectF& box, const QColor& color)
{
    // The shapes below are in grid units: a box of 16 pixels scales them by 16 / 18, which makes
    // the 1.6 pen about 1.4 pixels wide. Without save() and restore() the transform would carry
    // over to the next button.
    painter->save();
    painter->translate(box.topLeft());
    painter->scale(box.width() / 18.0, box.height() / 18.0);
    painter->setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    switch (icon) {
    case CellAction::Icon::Detail: {
        QPainterPath eye;
        eye.moveTo(1.5, 9);
        eye.quadTo(9, 1, 16.5, 9);
        eye.quadTo(9, 17, 1.5, 9);
        painter->drawPath(eye);
        painter->drawEllipse(QPointF(9, 9), 2.5, 2.5);
        break;
    }
    case CellAction::Icon::Publish:
        painter->drawLine(QPointF(3.5, 3), QPointF(14.5, 3));
        painter->drawLine(QPointF(9, 16), QPointF(9, 6.5));
        painter->drawPolyline(QPolygonF{QPointF(5, 10.5), QPointF(9, 6.5), QPointF(13, 10.5)});
        break;
    case CellAction::Icon::Print:
        painter->drawPolyline(QPolygonF{QPointF(5, 6.5), QPointF(5, 2.5), QPointF(13, 2.5), QPointF(13, 6.5)});
        painter->drawPolyline(QPolygonF{QPointF(5, 13.5), QPointF(2.5, 13.5), QPointF(2.5, 6.5), QPointF(15.5, 6.5),
                                        QPointF(15.5, 13.5), QPointF(13, 13.5)});
        painter->drawRect(QRectF(5, 10.5, 8, 5));
        break;
    case CellAction::Icon::Delete:
        painter->drawLine(QPointF(3, 4.5), QPointF(15, 4.5));
        painter->drawPolyline(QPolygonF{QPointF(7, 4.5), QPointF(7, 2.5), QPointF(11, 2.5), QPointF(11, 4.5)});
        painter->drawPolyline(
            QPolygonF{QPointF(4.5, 4.5), QPointF(5.5, 15.5), QPointF(12.5, 15.5), QPointF(13.5, 4.5)});
        painter->drawLine(QPointF(7.5, 7.5), QPointF(7.5, 12.5));
        painter->drawLine(QPointF(10.5, 7.5), QPointF(10.5, 12.5));
        break;
    case CellAction::Icon::Edit:
        painter->drawPolygon(
            QPolygonF{QPointF(3, 15), QPointF(3.5, 11.5), QPointF(12, 3), QPointF(15, 6), QPointF(6.5, 14.5)});
        painter->drawLine(QPointF(10, 5), QPointF(13, 8));
        break;
    case CellAction::Icon::None:
        break;
    }
    painter->restore();
}

// Plain text: the style draws it, with the same side margin as badges and buttons. cell is the cell as the view
// gives it, text the same with the cell's content.
void drawPlainText(QPainter* painter, const QStyleOptionViewItem& cell, QStyleOptionViewItem text)
{
    const QWidget* widget = cell.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The text moves in by 8 - 3 = 5 pixels on each side, and the style's own 3 bring it to
    // cellMargin.
    text.rect = cell.rect.adjusted(cellMargin - styleTextMargin, 0, -(cellMargin - styleTextMargin), 0);
    // Filled over the whole cell, since the style would fill just the narrowed rectangle and leave
    // a strip of 5 pixels at both ends. Clearing the brush keeps the style from painting it again,
    // over the selection.
    if (text.backgroundBrush.style() != Qt::NoBrush) {
        painter->fillRect(cell.rect, text.backgroundBrush);
        text.backgroundBrush = Qt::NoBrush;
    }
    // The selection has the same need for the full cell, so its panel is drawn from cell and then
    // taken off text. The focus state goes here too, because cell is the view's own option and
    // still carries it.
    if (text.state & QStyle::State_Selected) {
        QStyleOptionViewItem panel = cell;
        panel.state &= ~QStyle::State_HasFocus;
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, widget);
        text.state &= ~QStyle::State_Selected;
    }
    style->drawControl(QStyle::CE_ItemViewItem, &text, painter, widget);
}
} // namespace

// A cell without ActionsRole gives an empty list, which the callers take as "no buttons".
QList<CellAction> DataTableDelegate::cellActions(const QModelIndex& index)
{
    return index.data(DataTableModel::ActionsRole).value<QList<CellAction>>();
}

// Returns one rectangle per action, in the order of cellActions(), so callers may use one index
// for both lists. Disabled actions have a place too.
QList<QRect> DataTableDelegate::actionRects(const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const QList<CellAction> actions = cellActions(index);
    const QFont font = cellFont(option, index);
    const QFontMetrics fm(font);
    const int h = fm.height() + 8;
    // Buttons 40 and 50 wide take 4 + 90 = 94 pixels in all; right and centre alignment need this
    // total before the first button can be placed.
    int total = actionSpacing * std::max<int>(0, int(actions.size()) - 1);
    for (const auto& a : actions)
        total += actionWidth(font, h, a);
    const Qt::Alignment alignment = cellAlignment(index);
    // The first label starts, and the last ends, at the cell margin like any text: the button's padding lies
    // outside it, so a heading and its buttons line up.
    int x = option.rect.left() + cellMargin - actionPadding;
    if (alignment & Qt::AlignRight)
        x = option.rect.right() - cellMargin + actionPadding - total;
    else if (alignment & Qt::AlignHCenter)
        x = option.rect.center().x() - total / 2;
    const int y = option.rect.center().y() - h / 2;
    QList<QRect> rects;
    for (const auto& a : actions) {
        const int w = actionWidth(font, h, a);
        rects.append(QRect(x, y, w, h));
        x += w + actionSpacing;
    }
    return rects;
}

bool DataTableDelegate::isElided(const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // Badges and buttons keep their full size whatever the column's width, so they never count as
    // cut.
    if (index.data(DataTableModel::BadgeRole).isValid() || !cellActions(index).isEmpty())
        return false;
    // A column 100 wide leaves 84 for the text: a text of 84 still fits, one of 85 is cut.
    return TextAdvances::whole(cellFont(option, index), index.data().toString()) > option.rect.width() - 2 * cellMargin;
}

void DataTableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The row is highlighted as a whole; no dotted frame around one cell.
    opt.state &= ~QStyle::State_HasFocus;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();

    const QVariant badge = index.data(DataTableModel::BadgeRole);
    const QList<CellAction> actions = cellActions(index);
    // The plain path gets both options: option for the full cell, and opt with the text, font and
    // brushes that initStyleOption() took from the model.
    if (!badge.isValid() && actions.isEmpty()) {
        drawPlainText(painter, option, opt);
        return;
    }

    // Background and selection as for any item, then the badge or the buttons.
    QStyleOptionViewItem panel = opt;
    // With its text cleared, the item control paints the background and selection alone; otherwise
    // the text would show a second time under the badge or buttons.
    panel.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &panel, painter, widget);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setFont(cellFont(option, index));
    if (badge.isValid()) {
        const QRect r = badgeRect(option, index);
        QPainterPath path;
        path.addRoundedRect(r, 4, 4);
        painter->fillPath(path, badge.value<QColor>());
        // The outline is optional and uses the painter's pen, so the text colour has to be set
        // after it.
        if (const QVariant border = index.data(DataTableModel::BadgeBorderRole); border.isValid()) {
            painter->setPen(border.value<QColor>());
            painter->drawPath(path);
        }
        painter->setPen(textColor(index, Theme::color(Theme::Role::OnColor)));
        painter->drawText(r, Qt::AlignCenter, index.data().toString());
    } else {
        const QList<QRect> rects = actionRects(option, index);
        for (int i = 0; i < actions.size(); ++i) {
            const CellAction& a = actions.at(i);
            QColor pen = a.color.isValid() ? a.color : Theme::color(Theme::Role::Primary);
            // Being disabled overrides the action's own colour, so a faded button looks the same
            // whichever action it stands for.
            if (!a.enabled) {
                pen = Theme::color(Theme::Role::Secondary);
                pen.setAlphaF(0.45);
            }
            if (a.icon != CellAction::Icon::None) {
                const QRectF box(QPointF(0, 0), QSizeF(iconSide, iconSide));
                // The icon keeps its 16 pixels and is centred in the button, which may be larger.
                paintIcon(painter, a.icon, box.translated(QRectF(rects.at(i)).center() - box.center()), pen);
                continue;
            }
            painter->setPen(pen);
            painter->drawText(rects.at(i), Qt::AlignCenter, a.text);
        }
    }
    painter->restore();
}

// No index stands behind this text, so the display flag, text and alignment that initStyleOption()
// would fill in are set by hand. Going through drawPlainText() gives it the margins of a real
// cell.
void DataTableDelegate::paintPlaceholder(QPainter* painter, const QStyleOptionViewItem& option, const QString& text)
{
    QStyleOptionViewItem opt = option;
    opt.features |= QStyleOptionViewItem::HasDisplay;
    opt.text = text;
    opt.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    opt.palette.setBrush(QPalette::Text, Theme::color(Theme::Role::Secondary));
    drawPlainText(painter, option, opt);
}

QSize DataTableDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    s.setWidth(contentWidth(option, index));
    // Rows stay between 40 and 48 pixels: a hint of 30 becomes 40, one of 60 becomes 48. The base
    // class supplies this height; its width is replaced above.
    s.setHeight(std::clamp(s.height(), 40, 48));
    return s;
}

// Tests the kinds in the same order as paint(), so the width belongs to what is actually drawn.
int DataTableDelegate::contentWidth(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.data(DataTableModel::BadgeRole).isValid())
        return badgeRect(option, index).width() + 2 * cellMargin;
    // QRect::right() is the last pixel inside, hence the + 1. The outer buttons' padding already
    // covers the cell margin, so the last term is 0 while the two constants are equal.
    if (const QList<QRect> rects = actionRects(option, index); !rects.isEmpty())
        return rects.last().right() - rects.first().left() + 1 + 2 * (cellMargin - actionPadding);
    const QString text = displayText(index.data(), option.locale);
    if (text.isEmpty())
        return 2 * cellMargin;
    // Several lines or tab stops: only the style lays those out as it paints them.
    if (text.contains(u'\n') || text.contains(u'\t') || text.contains(QChar::LineSeparator)) {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        // The style's answer already holds its own 3 pixels per side; adding 2 * 5 gives the same
        // 16 pixels of margin as the other branches.
        return style->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), widget).width() +
               2 * (cellMargin - styleTextMargin);
    }
    // Rounded up, so a column of exactly this width does not cut its text: 100.2 becomes 101, plus
    // 16 makes 117.
    return qCeil(TextAdvances::exact(cellFont(option, index), text)) + 2 * cellMargin;
}

// Only releases and moves are handled here; everything else goes to the base class. Returning true
// tells the view that the event is used up.
bool DataTableDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                    const QModelIndex& index)
{
    if (event->type() != QEvent::MouseButtonRelease && event->type() != QEvent::MouseMove)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QList<CellAction> actions = cellActions(index);
    const QList<QRect> rects = actionRects(option, index);
    int hit = -1;
    for (int i = 0; i < rects.size() && hit < 0; ++i) {
        if (rects.at(i).contains(mouse->position().toPoint()))
            hit = i;
    }
    // The test of hit comes first because it is -1 between buttons, where actions.at() must not be
    // called.
    const bool live = hit >= 0 && actions.at(hit).enabled;
    if (event->type() == QEvent::MouseMove) {
        // The cursor belongs to the whole viewport, so each move over a cell sets it one way or
        // the other; setting just the hand would leave it on after the pointer left the button.
        if (auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
            view->viewport()->setCursor(live ? Qt::PointingHandCursor : Qt::ArrowCursor);
        return false;
    }
    if (hit < 0 || mouse->button() != Qt::LeftButton)
        return false;
    // A click on a disabled button is swallowed: it must not fall through to the row.
    if (live)
        emit actionTriggered(index, actions.at(hit).id);
    return true;
}

// Tries the button under the pointer first, then the full text of a cut cell. The base class is
// not asked for tooltips of valid cells, so a model's ToolTipRole is not shown.
bool DataTableDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                  const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QList<CellAction> actions = cellActions(index);
    const QList<QRect> rects = actionRects(option, index);
    for (int i = 0; i < rects.size(); ++i) {
        const CellAction& a = actions.at(i);
        // An icon always says what it does; a label only when it has more to say.
        const QString tip = !a.tooltip.isEmpty() ? a.tooltip : a.icon != CellAction::Icon::None ? a.text : QString();
        if (rects.at(i).contains(event->pos()) && !tip.isEmpty()) {
            // The rectangle ties the tip to this button: Qt hides it once the pointer leaves that
            // area, so neighbouring buttons do not share a tip.
            QToolTip::showText(event->globalPos(), tip, view->viewport(),
                               QRect(view->viewport()->mapToGlobal(rects.at(i).topLeft()), rects.at(i).size()));
            return true;
        }
    }
    // Also reached over a label without a tooltip, as isElided() is false for cells with buttons.
    // Hiding first removes a tip left from another cell.
    if (!isElided(option, index)) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    const QRect cell(view->viewport()->mapToGlobal(option.rect.topLeft()), option.rect.size());
    QToolTip::showText(event->globalPos(), index.data().toString(), view->viewport(), cell);
    return true;
}
