#include "widgets/data_table_model.h"

#include <QFont>

using namespace Qt::Literals::StringLiterals;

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
    QVariant value = recordData(index.row(), index.column(), role);
    if (!value.isValid() && (role == Qt::AccessibleTextRole || role == Qt::AccessibleDescriptionRole)) {
        // Painted buttons have no widget to carry a name: the cell speaks for them.
        const auto actions = recordData(index.row(), index.column(), ActionsRole).value<QList<CellAction>>();
        if (!actions.isEmpty())
            value = role == Qt::AccessibleTextRole ? actionNames(actions) : actionDescription(actions);
    }
    return value;
}

QString DataTableModel::actionNames(const QList<CellAction>& actions)
{
    QStringList names;
    for (const CellAction& a : actions)
        names << a.text;
    return names.join(u", ");
}

QString DataTableModel::actionDescription(const QList<CellAction>& actions)
{
    QStringList plain, destructive, unavailable;
    for (const CellAction& a : actions) {
        if (!a.enabled)
            unavailable << a.text;
        else
            (a.destructive ? destructive : plain) << a.text;
    }
    // As DataTable runs them: Enter the one plain action (or a menu of several), Delete the destructive one.
    QStringList parts;
    if (plain.size() == 1)
        parts << u"Enter 키: "_s + plain.first();
    else if (plain.size() > 1)
        parts << u"Enter 키: 작업 선택"_s;
    if (destructive.size() == 1)
        parts << u"Delete 키: "_s + destructive.first();
    else if (destructive.size() > 1)
        parts << u"Delete 키: 작업 선택"_s;
    parts << u"메뉴 키: 모든 작업"_s;
    if (!unavailable.isEmpty())
        parts << u"사용할 수 없음: "_s + unavailable.join(u", ");
    return parts.join(u". ");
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
