/*
 * Breaks the items into lines and sets them out. arrange() does the line breaking for both
 * measuring and placing, so heightForWidth() and setGeometry() wrap at the same items for the same
 * width. The layout owns the items in m_items and deletes them at the end, except those that
 * takeAt() has handed out.
 */
#include "widgets/flow_layout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent)
{
    setSpacing(spacing);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

void FlowLayout::insertWidget(int index, QWidget* widget)
{
    addChildWidget(widget);
    auto* item = new QWidgetItem(widget);
    if (index < 0 || index > m_items.size())
        m_items.append(item);
    else
        m_items.insert(index, item);
    invalidate();
}

int FlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    // Gives nullptr for an index out of range, which is how callers that walk a layout find its
    // end.
    return m_items.value(index);
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    // The largest minimum width and the largest minimum height among single items, taken
    // separately; the extra height of wrapped lines comes from heightForWidth().
    QSize size;
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    int width = 0;
    for (const QLayoutItem* item : m_items)
        width += item->sizeHint().width() + spacing();
    return QSize(width, heightForWidth(std::max(width, 1)));
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int gap = spacing();
    int y = area.y();
    qsizetype lineStart = 0;
    while (lineStart < m_items.size()) {
        // Take as many items as fit on this line (at least one).
        int lineWidth = 0;
        int lineHeight = 0;
        qsizetype lineEnd = lineStart;
        while (lineEnd < m_items.size()) {
            const QSize hint = m_items.at(lineEnd)->sizeHint();
            // With an area 200 wide, a gap of 12 and items of 90, 80 and 60: 90, then 182 fit, but
            // 254 does not, so the third item starts the next line.
            const int next = lineWidth + (lineEnd > lineStart ? gap : 0) + hint.width();
            // The first item is taken even when it is wider than the area; otherwise lineStart
            // would never advance and the outer loop would not end.
            if (lineEnd > lineStart && next > area.width())
                break;
            lineWidth = next;
            lineHeight = std::max(lineHeight, hint.height());
            ++lineEnd;
        }
        if (apply) {
            int x = area.x();
            for (qsizetype i = lineStart; i < lineEnd; ++i) {
                const QSize hint = m_items.at(i)->sizeHint();
                m_items.at(i)->setGeometry(QRect(QPoint(x, y + lineHeight - hint.height()), hint));
                x += hint.width() + gap;
            }
        }
        y += lineHeight + (lineEnd < m_items.size() ? gap : 0);
        lineStart = lineEnd;
    }
    const QMargins m = contentsMargins();
    return y - area.y() + m.top() + m.bottom();
}
