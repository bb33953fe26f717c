#pragma once

#include "widgets/data_table_delegate.h"
#include "widgets/data_table_model.h"

#include <QBitArray>
#include <QTableView>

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
    void paintEvent(QPaintEvent* event) override;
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
