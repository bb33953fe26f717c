#include "widgets/data_table.h"

#include "widgets/theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHash>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolTip>
#include <QtMath>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {
constexpr int actionSpacing = 4;
constexpr int actionPadding = 8;
constexpr int badgePadding = 7;
// Space between a cell's edge and its text, badge or buttons; the headings keep the same.
constexpr int cellMargin = 8;
// The style adds this much on each side of an item's text itself.
constexpr int styleTextMargin = 3;
// Widest an elidable column asks for before the spare width is shared out.
constexpr int elidableMinimumCap = 180;
// Rows measured for the column widths when the rows change, besides the rows in view: a sample spread over all of
// them, so that scrolling seldom widens a column. Rows measured later as they come into view can only widen one.
constexpr int sampledRows = 16;

QList<CellAction> actionsOf(const QModelIndex& index)
{
    return index.data(DataTableModel::ActionsRole).value<QList<CellAction>>();
}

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
    struct Entry {
        QFont font;
        QHash<QString, qreal> exact;
        QHash<QString, int> whole;
    };
    static constexpr qsizetype maxFonts = 8;
    static constexpr qsizetype maxTexts = 4096;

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
} // namespace

// --- DataTableModel ---

DataTableModel::DataTableModel(QObject* parent) : QAbstractTableModel(parent)
{
    // Inside the reset, so the placeholder row appears with the rows' own announcement.
    connect(this, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_filled = true; });
}

void DataTableModel::setPlaceholder(const QString& text)
{
    if (text == m_placeholder)
        return;
    const bool wasShown = isPlaceholderShown();
    const bool willShow = m_filled && recordCount() == 0 && !text.isEmpty();
    if (wasShown && !willShow) {
        beginRemoveRows({}, 0, 0);
        m_placeholder = text;
        endRemoveRows();
    } else if (!wasShown && willShow) {
        beginInsertRows({}, 0, 0);
        m_placeholder = text;
        endInsertRows();
    } else {
        m_placeholder = text;
        if (willShow)
            emit dataChanged(index(0, 0), index(0, columnCount() - 1));
    }
}

int DataTableModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return isPlaceholderShown() ? 1 : recordCount();
}

QVariant DataTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::ParentIsInvalid))
        return {};
    if (isPlaceholderShown()) {
        // One grey line; the view lets its first cell span the row.
        switch (role) {
        case Qt::DisplayRole:
        case RawValueRole:
            return index.column() == 0 ? QVariant(m_placeholder) : QVariant(QString());
        case Qt::ForegroundRole:
            return Theme::color(Theme::Role::Secondary);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(left);
        default:
            return {};
        }
    }
    return recordData(index.row(), index.column(), role);
}

QVariant DataTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return heading(section);
    case Qt::TextAlignmentRole:
        // Headings sit over their content: numbers' headings are right-aligned too.
        return QVariant::fromValue(alignment(section));
    case ColumnStretchRole:
        return stretch(section);
    case ColumnElidesRole:
        return elides(section);
    case ColumnActionsRole:
        return holdsActions(section);
    default:
        return {};
    }
}

Qt::ItemFlags DataTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::ParentIsInvalid))
        return Qt::NoItemFlags;
    // The placeholder is a message, not a row to act on.
    return isPlaceholderShown() ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

Qt::Alignment DataTableModel::alignment(int) const
{
    return left;
}

int DataTableModel::stretch(int) const
{
    return 1;
}

bool DataTableModel::elides(int) const
{
    return false;
}

bool DataTableModel::holdsActions(int) const
{
    return false;
}

QFont DataTableModel::font(int pixelSize, int weight)
{
    // A default font sets nothing yet, so resolving it against the view's font keeps all else.
    QFont f;
    if (pixelSize > 0)
        f.setPixelSize(pixelSize);
    if (weight > 0)
        f.setWeight(QFont::Weight(weight));
    return f;
}

// --- DataTableDelegate ---

QList<QRect> DataTableDelegate::actionRects(const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const QList<CellAction> actions = actionsOf(index);
    const QFont font = cellFont(option, index);
    const QFontMetrics fm(font);
    int total = actionSpacing * std::max<int>(0, int(actions.size()) - 1);
    for (const auto& a : actions)
        total += TextAdvances::whole(font, a.text) + 2 * actionPadding;
    const Qt::Alignment alignment = cellAlignment(index);
    // The first label starts, and the last ends, at the cell margin like any text: the button's padding lies
    // outside it, so a heading and its buttons line up.
    int x = option.rect.left() + cellMargin - actionPadding;
    if (alignment & Qt::AlignRight)
        x = option.rect.right() - cellMargin + actionPadding - total;
    else if (alignment & Qt::AlignHCenter)
        x = option.rect.center().x() - total / 2;
    const int h = fm.height() + 8;
    const int y = option.rect.center().y() - h / 2;
    QList<QRect> rects;
    for (const auto& a : actions) {
        const int w = TextAdvances::whole(font, a.text) + 2 * actionPadding;
        rects.append(QRect(x, y, w, h));
        x += w + actionSpacing;
    }
    return rects;
}

bool DataTableDelegate::isElided(const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (index.data(DataTableModel::BadgeRole).isValid() || !actionsOf(index).isEmpty())
        return false;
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
    const QList<CellAction> actions = actionsOf(index);
    if (!badge.isValid() && actions.isEmpty()) {
        // Plain text: the style draws it, with the same side margin as badges and buttons.
        opt.rect = option.rect.adjusted(cellMargin - styleTextMargin, 0, -(cellMargin - styleTextMargin), 0);
        if (opt.backgroundBrush.style() != Qt::NoBrush) {
            painter->fillRect(option.rect, opt.backgroundBrush);
            opt.backgroundBrush = Qt::NoBrush;
        }
        if (opt.state & QStyle::State_Selected) {
            QStyleOptionViewItem panel = option;
            panel.state &= ~QStyle::State_HasFocus;
            style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, widget);
            opt.state &= ~QStyle::State_Selected;
        }
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        return;
    }

    // Background and selection as for any item, then the badge or the buttons.
    QStyleOptionViewItem panel = opt;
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
            if (!a.enabled) {
                pen = Theme::color(Theme::Role::Secondary);
                pen.setAlphaF(0.45);
            }
            painter->setPen(pen);
            painter->drawText(rects.at(i), Qt::AlignCenter, a.text);
        }
    }
    painter->restore();
}

QSize DataTableDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    s.setWidth(contentWidth(option, index));
    s.setHeight(std::clamp(s.height(), 40, 48));
    return s;
}

int DataTableDelegate::contentWidth(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.data(DataTableModel::BadgeRole).isValid())
        return badgeRect(option, index).width() + 2 * cellMargin;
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
        return style->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), widget).width() +
               2 * (cellMargin - styleTextMargin);
    }
    return qCeil(TextAdvances::exact(cellFont(option, index), text)) + 2 * cellMargin;
}

bool DataTableDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                    const QModelIndex& index)
{
    if (event->type() != QEvent::MouseButtonRelease && event->type() != QEvent::MouseMove)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QList<CellAction> actions = actionsOf(index);
    const QList<QRect> rects = actionRects(option, index);
    int hit = -1;
    for (int i = 0; i < rects.size() && hit < 0; ++i) {
        if (rects.at(i).contains(mouse->position().toPoint()))
            hit = i;
    }
    const bool live = hit >= 0 && actions.at(hit).enabled;
    if (event->type() == QEvent::MouseMove) {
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

bool DataTableDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                  const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QList<CellAction> actions = actionsOf(index);
    const QList<QRect> rects = actionRects(option, index);
    for (int i = 0; i < rects.size(); ++i) {
        if (rects.at(i).contains(event->pos()) && !actions.at(i).tooltip.isEmpty()) {
            QToolTip::showText(event->globalPos(), actions.at(i).tooltip, view->viewport(),
                               QRect(view->viewport()->mapToGlobal(rects.at(i).topLeft()), rects.at(i).size()));
            return true;
        }
    }
    if (!isElided(option, index)) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    const QRect cell(view->viewport()->mapToGlobal(option.rect.topLeft()), option.rect.size());
    QToolTip::showText(event->globalPos(), index.data().toString(), view->viewport(), cell);
    return true;
}

// --- DataTable ---

DataTable::DataTable(QWidget* parent) : QTableView(parent), m_delegate(new DataTableDelegate(this))
{
    setItemDelegate(m_delegate);
    // Keyboard users walk whole rows; the current row is the one Enter, Delete and the menu act on.
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::StrongFocus);
    setTabKeyNavigation(false);
    setShowGrid(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setMouseTracking(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(44);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setMinimumHeight(40);
    // Columns never shrink below their content: a narrow work area scrolls sideways instead.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(m_delegate, &DataTableDelegate::actionTriggered, this,
            [this](const QModelIndex& index, int action) { emit actionTriggered(index.row(), action); });
}

void DataTable::setModel(QAbstractItemModel* model)
{
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = qobject_cast<DataTableModel*>(model);
    Q_ASSERT_X(m_model || !model, "DataTable::setModel", "DataTable shows DataTableModels only");
    QTableView::setModel(model);
    if (!m_model)
        return;
    forgetMeasurements();
    const auto refresh = [this] {
        forgetMeasurements();
        updateSpans();
        applyColumnWidths();
    };
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { m_rowBeforeReset = currentIndex().isValid() ? currentIndex().row() : -1; });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this, refresh] {
        refresh();
        // A reload keeps the keyboard user's place, as near as the new rows allow.
        if (m_rowBeforeReset >= 0 && !m_model->isPlaceholderShown() && m_model->rowCount() > 0) {
            const int row = std::min(m_rowBeforeReset, m_model->rowCount() - 1);
            setCurrentIndex(m_model->index(row, horizontalHeader()->logicalIndexAt(0)));
        }
        m_rowBeforeReset = -1;
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, refresh);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, refresh);
    connect(m_model, &QAbstractItemModel::dataChanged, this, refresh);
    connect(m_model, &QAbstractItemModel::headerDataChanged, this, refresh);
    refresh();
}

void DataTable::setColumnsHidden(const QList<int>& columns, bool hidden)
{
    for (int column : columns)
        setColumnHidden(column, hidden);
    applyColumnWidths();
}

void DataTable::updateSpans()
{
    clearSpans();
    // The placeholder text may use the whole row, so a narrow first column does not cut it.
    if (m_model && m_model->isPlaceholderShown() && m_model->columnCount() > 1)
        setSpan(0, 0, 1, m_model->columnCount());
}

QStyleOptionViewItem DataTable::optionFor(const QModelIndex& index) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    return option;
}

int DataTable::minimumColumnWidth(int column) const
{
    if (!m_model)
        return 0;
    int width = headingWidth(column);
    if (m_model->isPlaceholderShown())
        return width;
    ensureMeasured();
    const bool elides = m_model->headerData(column, Qt::Horizontal, DataTableModel::ColumnElidesRole).toBool();
    const int content = m_contentWidths.value(column);
    // Dates, amounts, badges and buttons are shown whole; long names may be cut (and show as tooltip).
    return std::max(width, elides ? std::min(content, elidableMinimumCap) : content);
}

int DataTable::headingWidth(int column) const
{
    // The style's measure of a heading is costly, and the headings change far less often than the widths are laid
    // out. A hidden column's is left to the header, which knows it is hidden.
    if (isColumnHidden(column))
        return horizontalHeader()->sectionSizeHint(column);
    if (m_headingWidths.size() != m_model->columnCount())
        m_headingWidths.fill(-1, m_model->columnCount());
    int& width = m_headingWidths[column];
    if (width < 0)
        width = horizontalHeader()->sectionSizeHint(column);
    return width;
}

void DataTable::forgetMeasurements()
{
    m_headingWidths.clear();
    m_contentWidths.clear();
    m_measuredRows.clear();
}

void DataTable::ensureMeasured() const
{
    if (!m_contentWidths.isEmpty() || !m_model)
        return;
    const int rows = m_model->rowCount();
    m_contentWidths.fill(0, m_model->columnCount());
    m_measuredRows.resize(rows);
    m_measuredRows.fill(false);
    for (int i = 0; i < sampledRows && rows > 0; ++i)
        measureRows(int(qint64(rows) * i / sampledRows), int(qint64(rows) * i / sampledRows));
    measureRows(rows - 1, rows - 1);
    // The rows in view; before the first layout, as many from the top as the viewport holds.
    const int top = std::max(0, rowAt(0));
    const int bottom = rowAt(viewport()->height() - 1);
    measureRows(top, bottom >= 0 ? bottom : top + viewport()->height() / verticalHeader()->defaultSectionSize());
}

// Whether a column's content grew.
bool DataTable::measureRows(int first, int last) const
{
    if (m_model->isPlaceholderShown())
        return false;
    last = std::min<int>(last, int(m_measuredRows.size()) - 1);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    bool grew = false;
    for (int row = std::max(first, 0); row <= last; ++row) {
        if (m_measuredRows.testBit(row))
            continue;
        m_measuredRows.setBit(row);
        for (int c = 0; c < m_contentWidths.size(); ++c) {
            const int w = m_delegate->contentWidth(option, m_model->index(row, c));
            if (w > m_contentWidths.at(c)) {
                m_contentWidths[c] = w;
                grew = true;
            }
        }
    }
    return grew;
}

void DataTable::measureVisibleRows()
{
    if (!m_model || m_contentWidths.isEmpty())
        return;
    const int top = rowAt(0);
    if (top < 0)
        return;
    const int bottom = rowAt(viewport()->height() - 1);
    // A row scrolled into view never shows a column that does not elide cut short.
    if (measureRows(top, bottom >= 0 ? bottom : m_model->rowCount() - 1))
        applyColumnWidths();
}

void DataTable::applyColumnWidths()
{
    if (!m_model)
        return;
    const int columns = m_model->columnCount();
    QList<int> widths(columns, 0);
    int needed = 0;
    int stretchSum = 0;
    for (int c = 0; c < columns; ++c) {
        if (isColumnHidden(c))
            continue;
        widths[c] = minimumColumnWidth(c);
        needed += widths[c];
        stretchSum += std::max(0, m_model->headerData(c, Qt::Horizontal, DataTableModel::ColumnStretchRole).toInt());
    }
    // Spare width is shared by the columns' stretch; with none spare they keep their minimum and the view scrolls.
    const int spare = std::max(0, viewport()->width() - needed);
    int given = 0;
    int lastStretching = -1;
    for (int c = 0; c < columns; ++c) {
        const int share =
            isColumnHidden(c) ? 0 : m_model->headerData(c, Qt::Horizontal, DataTableModel::ColumnStretchRole).toInt();
        if (share <= 0 || stretchSum <= 0)
            continue;
        const int extra = spare * share / stretchSum;
        widths[c] += extra;
        given += extra;
        lastStretching = c;
    }
    if (lastStretching >= 0)
        widths[lastStretching] += spare - given; // the rounding rest
    for (int c = 0; c < columns; ++c) {
        if (!isColumnHidden(c))
            setColumnWidth(c, widths.at(c));
    }
}

void DataTable::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    measureVisibleRows();
    applyColumnWidths();
}

void DataTable::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    if (dy != 0)
        measureVisibleRows();
}

void DataTable::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        forgetMeasurements();
        applyColumnWidths();
    }
}

QList<CellAction> DataTable::rowActions(int row) const
{
    if (!m_model || m_model->isPlaceholderShown() || row < 0 || row >= m_model->rowCount())
        return {};
    QList<CellAction> actions;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (!isColumnHidden(c))
            actions += actionsOf(m_model->index(row, c));
    }
    return actions;
}

QPoint DataTable::actionCenter(int row, int column, int action) const
{
    if (!m_model || row < 0 || row >= m_model->rowCount() || column < 0 || column >= m_model->columnCount())
        return {-1, -1};
    const QModelIndex index = m_model->index(row, column);
    const QList<CellAction> actions = actionsOf(index);
    const QList<QRect> rects = DataTableDelegate::actionRects(optionFor(index), index);
    for (int i = 0; i < actions.size(); ++i) {
        if (actions.at(i).id == action && actions.at(i).enabled)
            return rects.at(i).center();
    }
    return {-1, -1};
}

bool DataTable::isElided(int row, int column) const
{
    if (!m_model || row < 0 || row >= m_model->rowCount() || column < 0 || column >= m_model->columnCount())
        return false;
    const QModelIndex index = m_model->index(row, column);
    return DataTableDelegate::isElided(optionFor(index), index);
}

void DataTable::runFirst(int row, bool destructive)
{
    const QList<CellAction> actions = rowActions(row);
    QList<CellAction> matching;
    for (const CellAction& a : actions) {
        if (a.destructive == destructive && a.enabled)
            matching.append(a);
    }
    if (matching.size() == 1) {
        emit actionTriggered(row, matching.first().id);
    } else if (matching.size() > 1) {
        // Several equal choices: let the user pick one from the menu.
        const QPoint at = visualRect(currentIndex()).center();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, viewport()->mapToGlobal(at));
        contextMenuEvent(&menu);
    }
}

void DataTable::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex current = currentIndex();
    if (current.isValid() && event->modifiers() == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            runFirst(current.row(), false);
            return;
        case Qt::Key_Delete:
            runFirst(current.row(), true);
            return;
        default:
            break;
        }
    }
    QTableView::keyPressEvent(event);
}

void DataTable::contextMenuEvent(QContextMenuEvent* event)
{
    const QModelIndex index = event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()) : currentIndex();
    const QList<CellAction> actions = rowActions(index.row());
    if (!index.isValid() || actions.isEmpty())
        return;
    setCurrentIndex(index);
    const int row = index.row();
    auto* menu = new QMenu(this);
    menu->setObjectName(u"rowActionsMenu"_s);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const CellAction& a : actions) {
        QAction* item = menu->addAction(a.text);
        item->setEnabled(a.enabled);
        item->setToolTip(a.tooltip);
        connect(item, &QAction::triggered, this, [this, row, id = a.id] { emit actionTriggered(row, id); });
    }
    const QPoint at = event->reason() == QContextMenuEvent::Mouse ? event->pos() : visualRect(index).center();
    // popup, not exec: no nested event loop.
    menu->popup(viewport()->mapToGlobal(at));
}

void DataTable::mouseMoveEvent(QMouseEvent* event)
{
    QTableView::mouseMoveEvent(event);
    // The delegate decides what lies under the pointer.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid())
        m_delegate->editorEvent(event, model(), optionFor(index), index);
    else
        viewport()->setCursor(Qt::ArrowCursor);
}

void DataTable::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    // Arriving by keyboard, the first row is ready to act on.
    if (m_model && !m_model->isPlaceholderShown() && m_model->rowCount() > 0 && !currentIndex().isValid())
        setCurrentIndex(m_model->index(0, horizontalHeader()->logicalIndexAt(0)));
    else if (currentIndex().isValid() && !selectionModel()->isRowSelected(currentIndex().row(), {}))
        selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}
