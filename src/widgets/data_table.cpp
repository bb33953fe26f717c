#include "widgets/data_table.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {
// Widest an elidable column asks for before the spare width is shared out.
constexpr int elidableMinimumCap = 180;
// Rows measured for the column widths when the rows change, besides the rows in view: a sample spread over all of
// them, so that scrolling seldom widens a column. Rows measured later as they come into view can only widen one.
constexpr int sampledRows = 16;
} // namespace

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
        applyColumnWidths();
    };
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { m_rowBeforeReset = currentIndex().isValid() ? currentIndex().row() : -1; });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this, refresh] {
        refresh();
        // A reload keeps the keyboard user's place, as near as the new rows allow.
        if (m_rowBeforeReset >= 0 && m_model->rowCount() > 0) {
            const int row = std::min(m_rowBeforeReset, m_model->rowCount() - 1);
            setCurrentIndex(m_model->index(row, horizontalHeader()->logicalIndexAt(0)));
        }
        m_rowBeforeReset = -1;
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, refresh);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, refresh);
    connect(m_model, &QAbstractItemModel::dataChanged, this, refresh);
    connect(m_model, &QAbstractItemModel::headerDataChanged, this, refresh);
    connect(m_model, &DataTableModel::placeholderChanged, this, [this] { viewport()->update(); });
    refresh();
}

void DataTable::setColumnsHidden(const QList<int>& columns, bool hidden)
{
    for (int column : columns)
        setColumnHidden(column, hidden);
    applyColumnWidths();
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
    const int width = headingWidth(column);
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
    if (!m_model || row < 0 || row >= m_model->rowCount())
        return {};
    QList<CellAction> actions;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (!isColumnHidden(c))
            actions += DataTableDelegate::cellActions(m_model->index(row, c));
    }
    return actions;
}

QPoint DataTable::actionCenter(int row, int column, int action) const
{
    if (!m_model || row < 0 || row >= m_model->rowCount() || column < 0 || column >= m_model->columnCount())
        return {-1, -1};
    const QModelIndex index = m_model->index(row, column);
    const QList<CellAction> actions = DataTableDelegate::cellActions(index);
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

void DataTable::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    if (!m_model || !m_model->isPlaceholderShown())
        return;
    // Where a first row would be, across all columns, so a narrow first column does not cut the text.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect =
        QRect(-horizontalHeader()->offset(), 0, horizontalHeader()->length(), verticalHeader()->defaultSectionSize());
    QPainter painter(viewport());
    DataTableDelegate::paintPlaceholder(&painter, option, m_model->placeholder());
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
    if (m_model && m_model->rowCount() > 0 && !currentIndex().isValid())
        setCurrentIndex(m_model->index(0, horizontalHeader()->logicalIndexAt(0)));
    else if (currentIndex().isValid() && !selectionModel()->isRowSelected(currentIndex().row(), {}))
        selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}
