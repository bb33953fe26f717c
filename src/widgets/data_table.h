#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>

// A text button painted inside a cell ("발행", "삭제", ...).
struct CellAction {
    QString text;
    QColor color;
};

// Everything one cell shows. Screens describe cells; the table draws them.
struct Cell {
    Cell() = default;
    Cell(QString t) : text(std::move(t)) {}

    QString text;
    QColor color;            // text colour; invalid = default
    QColor background;       // row band colour; invalid = none
    QColor badge;            // when valid, the text is drawn as a badge on this colour
    int pointSize = 0;       // text size in logical pixels; 0 = table default
    int weight = 0;          // QFont::Weight; 0 = normal
    std::optional<Qt::Alignment> alignment; // overrides the column's alignment
    QList<CellAction> actions;
    QVariant raw;            // value for sorting and for tests

    static Cell plain(const QString& text) { return Cell{text}; }
    static Cell bold(const QString& text);
    static Cell grey(const QString& text, int pointSize = 11);
    static Cell badgeOf(const QString& text, const QColor& background, const QColor& foreground);
    static Cell withActions(QList<CellAction> actions);
};

Q_DECLARE_METATYPE(Cell)

struct DataColumn {
    QString title;
    int stretch = 1;        // share of the free width
    int fixedWidth = 0;     // when > 0 the column keeps this width
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

class DataTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role { CellRole = Qt::UserRole + 1, RawValueRole };
    using CellProvider = std::function<Cell(int row, int column)>;

    explicit DataTableModel(QObject* parent = nullptr);

    void setColumns(const QList<DataColumn>& columns);
    const QList<DataColumn>& columns() const { return m_columns; }
    // Replaces the rows. With zero rows the table shows one placeholder row.
    void setRows(int count, CellProvider provider);
    void setPlaceholder(const QString& text) { m_placeholder = text; }
    bool isPlaceholderShown() const { return m_count == 0 && !m_placeholder.isEmpty(); }

    Cell cell(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<DataColumn> m_columns;
    int m_count = 0;
    CellProvider m_provider;
    QString m_placeholder;
};

class DataTableDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Where each action of a cell is drawn inside the cell rectangle.
    static QList<QRect> actionRects(const QRect& cellRect, const QList<CellAction>& actions, const QFont& font,
                                    Qt::Alignment alignment);
};

// The shared list widget of every screen: a table view over DataTableModel.
class DataTable : public QTableView {
    Q_OBJECT
public:
    explicit DataTable(QWidget* parent = nullptr);

    DataTableModel* tableModel() const { return m_model; }
    void setColumns(const QList<DataColumn>& columns);
    void setPlaceholder(const QString& text) { m_model->setPlaceholder(text); }
    void setRows(int count, DataTableModel::CellProvider provider) { m_model->setRows(count, std::move(provider)); }

    // Screen position of an action button, for tests that click like a user.
    QPoint actionCenter(int row, int column, const QString& actionText) const;

signals:
    void actionClicked(int row, const QString& action);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyColumnWidths();
    QRect actionRect(int row, int column, int actionIndex) const;

    DataTableModel* m_model;
};
