#pragma once

// The lists of every screen follow one pattern; new screens (documents, inventory) follow it too:
//
// - One typed model per kind of row, derived from DataTableModel, in a header of its own that the screen and the
//   tests share, with `enum Column { ..., ColumnCount }` and, when rows offer buttons, `enum Action { ... }`.
// - recordData() switches on the role first: DisplayRole is the text shown, TextAlignmentRole, ForegroundRole and
//   BackgroundRole (colours from Theme only), FontRole (size in pixels, weight), RawValueRole the value to sort
//   and compare by. A badge is a DisplayRole text plus BadgeRole (its fill); buttons are ActionsRole, identified
//   by the model's Action enum and never by their label. A cell with buttons answers Qt::AccessibleTextRole (the
//   labels) and Qt::AccessibleDescriptionRole (what Enter, Delete and the menu key do there) by itself, which is
//   what the table's accessible cells read.
// - Every change of the rows is announced: replace them between beginResetModel() and endResetModel(). Every row
//   is a record; the text of an empty list is no row but the model's placeholder, which the view paints. It waits
//   for the first reset, so a list whose first read is still running does not claim to be empty.
// - Tests read the table as a user's eye would, through model->index(row, column).data(role), and run each model
//   once under QAbstractItemModelTester attached before the first change.
// - DataTable shows any such model: the placeholder across the first row's place, columns at least as wide as
//   their heading and content (only columns marked elidable may cut their text, showing it whole as tooltip), a
//   horizontal scroll bar when the work area is narrower, and keyboard access: arrows walk the rows, Enter runs
//   the row's first action, Delete its destructive one, the context menu offers all. The screen connects
//   actionTriggered and switches on the model's Action enum.
// - DataTableDelegate paints only badge and action cells; clicks on painted actions are hit-tested in its
//   editorEvent and nowhere else.

#include <QAbstractTableModel>
#include <QColor>

// A button painted inside a cell ("발행", "삭제", ...): its label as text, or an icon with the label as tooltip.
// Either way the label is the button's name for assistive technology and in the row's menu.
struct CellAction {
    // Line icons drawn by the delegate in the button's colour; None draws the label.
    enum class Icon { None, Detail, Publish, Print, Delete, Edit };

    CellAction() = default;
    CellAction(int actionId, QString label, QColor textColor, bool isDestructive = false)
        : id(actionId), text(std::move(label)), color(std::move(textColor)), destructive(isDestructive)
    {
    }

    int id = -1; // the model's Action value
    QString text;
    QColor color;
    bool destructive = false; // run by the Delete key
    bool enabled = true;      // a disabled button is drawn faded and does nothing
    QString tooltip;          // shown when the pointer rests on the button; an icon's label when empty
    Icon icon = Icon::None;

    CellAction& withIcon(Icon shown)
    {
        icon = shown;
        return *this;
    }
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
        ExportValueRole,                 // what a spreadsheet cell holds where the text is more than the value:
                                         // qint64 for a number, an empty QString for an empty cell
        ExportFormatRole,                // the spreadsheet's number format of such a number (QString)
        ColumnExportedRole,              // heading: the column goes into spreadsheets (bool)
    };

    explicit DataTableModel(QObject* parent = nullptr);

    // The text shown while there are no rows, once rows have been given (the first reset); empty for none.
    void setPlaceholder(const QString& text);
    QString placeholder() const { return m_placeholder; }
    bool isPlaceholderShown() const;

    QVariant data(const QModelIndex& index, int role) const final;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const final;
    Qt::ItemFlags flags(const QModelIndex& index) const final;

signals:
    void placeholderChanged();

protected:
    // Only called with 0 <= row < rowCount() and 0 <= column < columnCount().
    virtual QVariant recordData(int row, int column, int role) const = 0;
    virtual QString heading(int column) const = 0;
    virtual Qt::Alignment alignment(int column) const;
    virtual int stretch(int column) const;
    virtual bool elides(int column) const;
    virtual bool holdsActions(int column) const;
    // Columns of buttons or of pure decoration stay out of spreadsheets.
    virtual bool exported(int column) const;

    static constexpr Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    static constexpr Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // What a cell of buttons tells assistive technology: the labels, and how the keyboard reaches them.
    static QString actionNames(const QList<CellAction>& actions);
    static QString actionDescription(const QList<CellAction>& actions);
    // A font that only sets what it names, so the view's family stays.
    static QFont font(int pixelSize, int weight = 0);

private:
    QString m_placeholder;
    bool m_filled = false; // rows have been given at least once
};
