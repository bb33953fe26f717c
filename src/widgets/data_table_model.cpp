#include "widgets/data_table_model.h"

#include <QFont>

DataTableModel::DataTableModel(QObject* parent) : QAbstractTableModel(parent)
{
    // Inside the reset, so a view that asks after it already sees the list as given.
    connect(this, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_filled = true; });
}

void DataTableModel::setPlaceholder(const QString& text)
{
    if (text == m_placeholder)
        return;
    m_placeholder = text;
    emit placeholderChanged();
}

bool DataTableModel::isPlaceholderShown() const
{
    return m_filled && rowCount() == 0 && !m_placeholder.isEmpty();
}

QVariant DataTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::ParentIsInvalid))
        return {};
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
    case ColumnExportedRole:
        return exported(section);
    default:
        return {};
    }
}

Qt::ItemFlags DataTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::ParentIsInvalid))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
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

bool DataTableModel::exported(int column) const
{
    return !holdsActions(column);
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
