#pragma once

#include "widgets/data_table_model.h"

#include <QStyledItemDelegate>

// Paints the cells of a DataTable that differ from plain text (badges and action buttons) and runs the actions.
class DataTableDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The one place where painted actions are hit: clicks run them, the pointer turns into a hand over them.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    // The full text of a cell cut short by its column.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The text of an empty list, grey, drawn as a plain cell of option.rect would draw it.
    static void paintPlaceholder(QPainter* painter, const QStyleOptionViewItem& option, const QString& text);

    // The width a cell asks for: its text, badge or buttons and the margins on both sides. Measured from the font
    // alone, without the style's text layout, which made every reload of a long list measure slowly.
    int contentWidth(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    // The buttons of a cell, as its model offers them.
    static QList<CellAction> cellActions(const QModelIndex& index);
    // Where each action of a cell is drawn inside option.rect.
    static QList<QRect> actionRects(const QStyleOptionViewItem& option, const QModelIndex& index);
    // Whether the cell's text is wider than its column leaves it.
    static bool isElided(const QStyleOptionViewItem& option, const QModelIndex& index);

signals:
    void actionTriggered(const QModelIndex& index, int action);
};
