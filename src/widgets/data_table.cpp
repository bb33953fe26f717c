#include "widgets/data_table.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int actionSpacing = 4;
constexpr int actionPadding = 8;
constexpr int badgePadding = 7;
constexpr int cellMargin = 8;

QFont cellFont(const QFont& base, const Cell& cell)
{
    QFont font = base;
    // Sizes are given in logical pixels, like the rest of the look.
    if (cell.pointSize > 0)
        font.setPixelSize(cell.pointSize);
    if (cell.weight > 0)
        font.setWeight(QFont::Weight(cell.weight));
    return font;
}

Qt::Alignment effectiveAlignment(const Cell& cell, Qt::Alignment columnAlignment)
{
    return cell.alignment.value_or(columnAlignment);
}
} // namespace

Cell Cell::bold(const QString& text)
{
    Cell c{text};
    c.weight = QFont::Bold;
    return c;
}

Cell Cell::grey(const QString& text, int pointSize)
{
    Cell c{text};
    c.color = QColor(0x6C, 0x75, 0x7D);
    c.pointSize = pointSize;
    return c;
}

Cell Cell::badgeOf(const QString& text, const QColor& background, const QColor& foreground)
{
    Cell c{text};
    c.badge = background;
    c.color = foreground;
    c.pointSize = 11;
    return c;
}

Cell Cell::withActions(QList<CellAction> actions)
{
    Cell c;
    c.actions = std::move(actions);
    return c;
}

DataTableModel::DataTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void DataTableModel::setColumns(const QList<DataColumn>& columns)
{
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

void DataTableModel::setRows(int count, CellProvider provider)
{
    beginResetModel();
    m_count = count;
    m_provider = std::move(provider);
    endResetModel();
}

Cell DataTableModel::cell(int row, int column) const
{
    if (isPlaceholderShown())
        return column == 0 ? Cell::grey(m_placeholder, 0) : Cell{};
    if (row < 0 || row >= m_count || column < 0 || column >= m_columns.size() || !m_provider)
        return {};
    return m_provider(row, column);
}

int DataTableModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return isPlaceholderShown() ? 1 : m_count;
}

int DataTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const Cell c = cell(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole: {
        if (!c.actions.isEmpty()) {
            QStringList texts;
            for (const auto& a : c.actions)
                texts << a.text;
            return texts.join(QLatin1Char(' '));
        }
        return c.text;
    }
    case Qt::ForegroundRole:
        return c.color.isValid() ? QVariant(c.color) : QVariant();
    case Qt::BackgroundRole:
        return c.background.isValid() ? QVariant(c.background) : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(effectiveAlignment(c, m_columns.value(index.column()).alignment));
    case CellRole:
        return QVariant::fromValue(c);
    case RawValueRole:
        return c.raw.isValid() ? c.raw : QVariant(c.text);
    default:
        return {};
    }
}

QVariant DataTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns.at(section).title;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(m_columns.at(section).alignment);
    return {};
}

QList<QRect> DataTableDelegate::actionRects(const QRect& cellRect, const QList<CellAction>& actions,
                                            const QFont& font, Qt::Alignment alignment)
{
    const QFontMetrics fm(font);
    QList<QRect> rects;
    int total = 0;
    for (const auto& a : actions)
        total += fm.horizontalAdvance(a.text) + 2 * actionPadding;
    total += actionSpacing * std::max<int>(0, int(actions.size()) - 1);
    int x = cellRect.left() + cellMargin;
    if (alignment & Qt::AlignRight)
        x = cellRect.right() - cellMargin - total;
    else if (alignment & Qt::AlignHCenter)
        x = cellRect.center().x() - total / 2;
    const int h = fm.height() + 8;
    const int y = cellRect.center().y() - h / 2;
    for (const auto& a : actions) {
        const int w = fm.horizontalAdvance(a.text) + 2 * actionPadding;
        rects.append(QRect(x, y, w, h));
        x += w + actionSpacing;
    }
    return rects;
}

void DataTableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const Cell c = index.data(DataTableModel::CellRole).value<Cell>();
    const auto columnAlignment = index.data(Qt::TextAlignmentRole).value<Qt::Alignment>();
    if (!c.badge.isValid() && c.actions.isEmpty()) {
        // The row band spans the whole cell; the text keeps the same margin as badges and buttons.
        if (c.background.isValid())
            painter->fillRect(option.rect, c.background);
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        opt.font = cellFont(option.font, c);
        opt.backgroundBrush = Qt::NoBrush;
        opt.rect = option.rect.adjusted(cellMargin - 3, 0, -(cellMargin - 3), 0);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        return;
    }

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (c.background.isValid())
        painter->fillRect(option.rect, c.background);
    const QFont font = cellFont(option.font, c);
    painter->setFont(font);
    const QFontMetrics fm(font);

    if (c.badge.isValid()) {
        const int w = fm.horizontalAdvance(c.text) + 2 * badgePadding;
        const int h = fm.height() + 4;
        int x = option.rect.left() + cellMargin;
        if (columnAlignment & Qt::AlignHCenter)
            x = option.rect.center().x() - w / 2;
        QRect r(x, option.rect.center().y() - h / 2, w, h);
        QPainterPath path;
        path.addRoundedRect(r, 4, 4);
        painter->fillPath(path, c.badge);
        painter->setPen(c.color.isValid() ? c.color : QColor(Qt::white));
        painter->drawText(r, Qt::AlignCenter, c.text);
    } else {
        const auto rects = actionRects(option.rect, c.actions, font, columnAlignment);
        for (int i = 0; i < c.actions.size(); ++i) {
            const auto& a = c.actions.at(i);
            painter->setPen(a.color.isValid() ? a.color : QColor(0x0D, 0x6E, 0xFD));
            painter->drawText(rects.at(i), Qt::AlignCenter, a.text);
        }
    }
    painter->restore();
}

QSize DataTableDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    s.setHeight(std::clamp(s.height(), 40, 48));
    return s;
}

DataTable::DataTable(QWidget* parent) : QTableView(parent), m_model(new DataTableModel(this))
{
    setModel(m_model);
    setItemDelegate(new DataTableDelegate(this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setShowGrid(false);
    setWordWrap(false);
    setMouseTracking(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(44);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setMinimumHeight(40);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The placeholder text may use the whole row, so a narrow first column does not cut it.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        clearSpans();
        if (m_model->isPlaceholderShown() && m_model->columnCount() > 1)
            setSpan(0, 0, 1, m_model->columnCount());
    });
}

void DataTable::setColumns(const QList<DataColumn>& columns)
{
    m_model->setColumns(columns);
    applyColumnWidths();
}

void DataTable::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    applyColumnWidths();
}

void DataTable::applyColumnWidths()
{
    const auto& columns = m_model->columns();
    int free = viewport()->width();
    int stretchSum = 0;
    for (const auto& c : columns) {
        if (c.fixedWidth > 0)
            free -= c.fixedWidth;
        else
            stretchSum += std::max(1, c.stretch);
    }
    free = std::max(free, 0);
    int used = 0;
    int remainingStretch = stretchSum;
    for (int i = 0; i < columns.size(); ++i) {
        const auto& c = columns.at(i);
        int w = c.fixedWidth;
        if (w <= 0) {
            const int share = std::max(1, c.stretch);
            // The last stretching column takes the rounding rest.
            w = remainingStretch == share ? free - used : free * share / std::max(1, stretchSum);
            used += w;
            remainingStretch -= share;
        }
        setColumnWidth(i, std::max(w, 30));
    }
}

QRect DataTable::actionRect(int row, int column, int actionIndex) const
{
    const QModelIndex index = m_model->index(row, column);
    const Cell c = m_model->cell(row, column);
    if (actionIndex < 0 || actionIndex >= c.actions.size())
        return {};
    QFont font = this->font();
    if (c.pointSize > 0)
        font.setPixelSize(c.pointSize);
    const auto alignment = c.alignment.value_or(m_model->columns().value(column).alignment);
    return DataTableDelegate::actionRects(visualRect(index), c.actions, font, alignment).value(actionIndex);
}

QPoint DataTable::actionCenter(int row, int column, const QString& actionText) const
{
    const Cell c = m_model->cell(row, column);
    for (int i = 0; i < c.actions.size(); ++i) {
        if (c.actions.at(i).text == actionText)
            return actionRect(row, column, i).center();
    }
    return {-1, -1};
}

void DataTable::mouseReleaseEvent(QMouseEvent* event)
{
    QTableView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || m_model->isPlaceholderShown())
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid())
        return;
    const Cell c = m_model->cell(index.row(), index.column());
    for (int i = 0; i < c.actions.size(); ++i) {
        if (actionRect(index.row(), index.column(), i).contains(event->position().toPoint())) {
            emit actionClicked(index.row(), c.actions.at(i).text);
            return;
        }
    }
}

void DataTable::mouseMoveEvent(QMouseEvent* event)
{
    QTableView::mouseMoveEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    bool overAction = false;
    if (index.isValid() && !m_model->isPlaceholderShown()) {
        const Cell c = m_model->cell(index.row(), index.column());
        for (int i = 0; i < c.actions.size() && !overAction; ++i)
            overAction = actionRect(index.row(), index.column(), i).contains(event->position().toPoint());
    }
    viewport()->setCursor(overAction ? Qt::PointingHandCursor : Qt::ArrowCursor);
}
