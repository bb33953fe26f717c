/*
 * Keeps rows of entry widgets in one grid, with the headings in grid row 0 and line i in grid row
 * i + 1. m_lines holds the order: addLine() and removeLine() change it and then call place(),
 * which seats and names the widgets afresh, so that position, object name and index agree. A
 * remove button only emits removeClicked(); the line stays until the receiver calls removeLine().
 */
#include "widgets/line_item_grid.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {
// Shares of the width, ten in all. At 570 pixels, five gaps of 6 and the 40-pixel button column
// leave 500, split into 150, 50, 100, 100 and 100.
constexpr int columnStretch[] = {3, 1, 2, 2, 2};
// Also the number of proportional columns, so it must equal the length of columnStretch.
constexpr int removeColumn = 5;
} // namespace

LineItemGrid::LineItemGrid(QWidget* parent) : QWidget(parent), m_grid(new QGridLayout(this))
{
    setObjectName(u"itemTable"_s);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(6);
    m_grid->setVerticalSpacing(6);
    // Made before the headings that share its cells, so it lies beneath them in the stacking
    // order.
    auto* band = new QFrame(this);
    band->setProperty("role", u"headerBand"_s);
    m_grid->addWidget(band, 0, 0, 1, removeColumn + 1);
    const QStringList headings = {u"품목명"_s, u"수량"_s, u"단가"_s, u"공급가액"_s, u"세액"_s, QString()};
    for (int c = 0; c < headings.size(); ++c) {
        auto* heading = new QLabel(headings.at(c), this);
        heading->setProperty("role", u"tableHeading"_s);
        // Keeps a long heading from widening its column beyond its share.
        heading->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        if (c >= 1 && c <= 4) // numbers are right-aligned, so are their headings
            heading->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_grid->addWidget(heading, 0, c);
    }
    for (int c = 0; c < removeColumn; ++c)
        m_grid->setColumnStretch(c, columnStretch[c]);
    m_grid->setColumnMinimumWidth(removeColumn, 40);
    m_grid->setColumnStretch(removeColumn, 0);
}

void LineItemGrid::setRemoveHiddenWhenAlone(bool hidden)
{
    m_hideLoneRemove = hidden;
    place();
}

// The returned reference points into m_lines, so it holds only until a line is added or removed.
// The grid becomes the parent of the three inputs.
const LineItemGrid::Line& LineItemGrid::addLine(QLineEdit* name, QLineEdit* qty, QLineEdit* price)
{
    Line line{name, qty, price, new QLabel(this), new QLabel(this), new QToolButton(this)};
    for (QLabel* label : {line.supply, line.tax}) {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setProperty("role", u"lineAmount"_s);
    }
    line.remove->setText(u"✕"_s);
    line.remove->setToolTip(u"행 삭제"_s);
    line.remove->setAccessibleName(u"행 삭제"_s);
    line.remove->setProperty("role", u"removeRow"_s);
    line.remove->setAutoRaise(true);
    line.remove->setCursor(Qt::PointingHandCursor);
    connect(line.remove, &QToolButton::clicked, this, [this, button = line.remove] {
        for (int i = 0; i < m_lines.size(); ++i) {
            if (m_lines.at(i).remove == button) {
                emit removeClicked(i);
                // The receiver may have changed m_lines during the signal, so the loop must not go
                // on.
                return;
            }
        }
    });
    m_lines.append(line);
    place();
    // Shown now rather than later by the layout, so that the keyboard can reach the new line at once.
    if (isVisible()) {
        for (QWidget* w : std::initializer_list<QWidget*>{line.name, line.qty, line.price, line.supply, line.tax})
            w->show();
    }
    return m_lines.last();
}

bool LineItemGrid::removeLine(int index)
{
    if (m_lines.size() < 2 || index < 0 || index >= m_lines.size())
        return false;
    const Line line = m_lines.takeAt(index);
    for (QWidget* w :
         std::initializer_list<QWidget*>{line.name, line.qty, line.price, line.supply, line.tax, line.remove}) {
        m_grid->removeWidget(w);
        // Until it is gone, the line must not answer to the names of the lines that move up.
        w->setObjectName({});
        w->hide();
        // The call may come from this very button's clicked signal; deleting it at once would
        // destroy the sender while it is still emitting.
        w->deleteLater();
    }
    place();
    return true;
}

void LineItemGrid::place()
{
    for (int i = 0; i < m_lines.size(); ++i) {
        const Line& line = m_lines.at(i);
        QWidget* const cells[] = {line.name, line.qty, line.price, line.supply, line.tax, line.remove};
        for (int c = 0; c <= removeColumn; ++c) {
            QWidget* w = cells[c];
            // Widths follow the column proportions, not the widgets' own wishes.
            if (c < removeColumn)
                w->setSizePolicy(QSizePolicy::Ignored, w->sizePolicy().verticalPolicy());
            // Taken out first, so that a line that moved up gives up its old cell before it gets
            // the new one.
            m_grid->removeWidget(w);
            m_grid->addWidget(w, i + 1, c);
        }
        line.name->setObjectName(u"nameLineEdit%1"_s.arg(i));
        line.qty->setObjectName(u"qtyLineEdit%1"_s.arg(i));
        line.price->setObjectName(u"priceLineEdit%1"_s.arg(i));
        line.supply->setObjectName(u"supplyLabel%1"_s.arg(i));
        line.tax->setObjectName(u"taxLabel%1"_s.arg(i));
        line.remove->setObjectName(u"removeRowButton%1"_s.arg(i));
        // Depends on the number of lines, so adding a second line brings back the first line's
        // button, and removing down to one hides it again.
        line.remove->setVisible(!m_hideLoneRemove || m_lines.size() >= 2);
    }
}

// Links the widgets pairwise: before, name 0, qty 0, price 0, remove 0, name 1 and so on.
// addLine() does not do this, so call it again after adding a line.
void LineItemGrid::chainTabOrder(QWidget* before)
{
    QWidget* previous = before;
    for (const Line& line : std::as_const(m_lines)) {
        for (QWidget* w : std::initializer_list<QWidget*>{line.name, line.qty, line.price, line.remove}) {
            setTabOrder(previous, w);
            previous = w;
        }
    }
}
