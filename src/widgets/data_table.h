#pragma once

// The lists of every screen follow one pattern; new screens (documents, inventory) follow it too:
//
// - One typed model per kind of row, derived from DataTableModel, in a header of its own that the screen and the
//   tests share, with `enum Column { ..., ColumnCount }` and, when rows offer buttons, `enum Action { ... }`.
// - recordData() switches on the role first: DisplayRole is the text shown, TextAlignmentRole, ForegroundRole and
//   BackgroundRole (colours from Theme only), FontRole (size in pixels, weight), RawValueRole the value to sort
//   and compare by. A badge is a DisplayRole text plus BadgeRole (its fill); buttons are ActionsRole, identified
//   by the model's Action enum and never by their label.
// - Every change of the rows is announced: replace them between beginResetModel() and endResetModel(); the base
//   adds and removes the placeholder row with the proper signals. The placeholder waits for the first reset, so a
//   list whose first read is still running does not claim to be empty.
// - Tests read the table as a user's eye would, through model->index(row, column).data(role), and run each model
//   once under QAbstractItemModelTester attached before the first change.
// - DataTable shows any such model: placeholder row across all columns, columns at least as wide as their
//   heading and content (only columns marked elidable may cut their text, showing it whole as tooltip), a
//   horizontal scroll bar when the work area is narrower, and keyboard access: arrows walk the rows, Enter runs
//   the row's first action, Delete its destructive one, the context menu offers all. The screen connects
//   actionTriggered and switches on the model's Action enum.
// - DataTableDelegate paints only badge and action cells; clicks on painted actions are hit-tested in its
//   editorEvent and nowhere else.

#include <QAbstractTableModel>
#include <QBitArray>
#include <QColor>
#include <QStyledItemDelegate>
#include <QTableView>

// A text button painted inside a cell ("발행", "삭제", ...).
struct CellAction {
    CellAction() = default;
    CellAction(int id, QString text, QColor color, bool destructive = false)
        : id(id), text(std::move(text)), color(std::move(color)), destructive(destructive)
    {
    }

    int id = -1; // the model's Action value
    QString text;
    QColor color;
    bool destructive = false; // run by the Delete key
    bool enabled = true;      // a disabled button is drawn faded and does nothing
    QString tooltip;          // shown when the pointer rests on the button
};
Q_DECLARE_METATYPE(CellAction)

class DataTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        RawValueRole = Qt::UserRole + 1, // value to sort and compare by (amounts as qint64)
        BadgeRole,                       // QColor: the text is drawn on a badge of this fill
        ActionsRole,                     // QList<CellAction>: painted buttons
        ColumnStretchRole,               // heading: share of the spare width (int)
        ColumnElidesRole,                // heading: the column may cut its text when narrow (bool)
        BadgeBorderRole,                 // QColor: outline of the badge; none when absent
        ColumnActionsRole,               // heading: the column holds buttons, not data (bool)
    };

    explicit DataTableModel(QObject* parent = nullptr);

    // The text of the single row shown while there are no records, once rows have been given (the first reset);
    // empty for none.
    void setPlaceholder(const QString& text);
    QString placeholder() const { return m_placeholder; }
    bool isPlaceholderShown() const { return m_filled && recordCount() == 0 && !m_placeholder.isEmpty(); }
    // Rows that hold records (the placeholder row is not one).
    virtual int recordCount() const = 0;

    int rowCount(const QModelIndex& parent = {}) const final;
    QVariant data(const QModelIndex& index, int role) const final;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const final;
    Qt::ItemFlags flags(const QModelIndex& index) const final;

protected:
    // Only called with 0 <= row < recordCount() and 0 <= column < columnCount().
    virtual QVariant recordData(int row, int column, int role) const = 0;
    virtual QString heading(int column) const = 0;
    virtual Qt::Alignment alignment(int column) const;
    virtual int stretch(int column) const;
    virtual bool elides(int column) const;
    virtual bool holdsActions(int column) const;

    static constexpr Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    static constexpr Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // A font that only sets what it names, so the view's family stays.
    static QFont font(int pixelSize, int weight = 0);

private:
    QString m_placeholder;
    bool m_filled = false; // rows have been given at least once
};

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

    // The width a cell asks for: its text, badge or buttons and the margins on both sides. Measured from the font
    // alone, without the style's text layout, which made every reload of a long list measure slowly.
    int contentWidth(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    // Where each action of a cell is drawn inside option.rect.
    static QList<QRect> actionRects(const QStyleOptionViewItem& option, const QModelIndex& index);
    // Whether the cell's text is wider than its column leaves it.
    static bool isElided(const QStyleOptionViewItem& option, const QModelIndex& index);

signals:
    void actionTriggered(const QModelIndex& index, int action);
};

// The shared list widget of every screen: a table view over one DataTableModel.
class DataTable : public QTableView {
    Q_OBJECT
public:
    explicit DataTable(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    DataTableModel* tableModel() const { return m_model; }
    void setColumnsHidden(const QList<int>& columns, bool hidden = true);

    // The actions of a row, as the model offers them.
    QList<CellAction> rowActions(int row) const;
    // Screen position of an action button, for tests that click like a user; (-1, -1) when not shown or disabled.
    QPoint actionCenter(int row, int column, int action) const;
    // Whether the text of a cell is cut short at the current widths.
    bool isElided(int row, int column) const;
    // Width that every column needs: heading and content, never cut for columns that do not elide. The content is
    // that of the rows measured so far: the first ones, a spread sample, and every row that has been in view.
    int minimumColumnWidth(int column) const;

signals:
    void actionTriggered(int row, int action);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;

private:
    void applyColumnWidths();
    // Content widths are measured once per change of the rows, not on every layout.
    void forgetMeasurements();
    int headingWidth(int column) const;
    void ensureMeasured() const;
    bool measureRows(int first, int last) const;
    void measureVisibleRows();
    void updateSpans();
    QStyleOptionViewItem optionFor(const QModelIndex& index) const;
    void runFirst(int row, bool destructive);

    DataTableModel* m_model = nullptr;
    DataTableDelegate* m_delegate;
    int m_rowBeforeReset = -1;
    // Widest content of each column over the measured rows; empty when the rows changed since.
    mutable QList<int> m_contentWidths;
    // The header's own measure of each heading; -1 where not asked yet.
    mutable QList<int> m_headingWidths;
    mutable QBitArray m_measuredRows;
};
