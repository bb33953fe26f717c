#pragma once

#include "core/models.h"
#include "widgets/data_table.h"

// The rows of the summary table: one line per partner and, when there are any, a last line of totals.
class SummaryTableModel : public DataTableModel {
    Q_OBJECT
public:
    enum Column { Name, BusinessNo, Count, Supply, Tax, Grand, ColumnCount };

    explicit SummaryTableModel(QObject* parent = nullptr);

    // totals: the sums shown in the last line (its name and business number are not used).
    void setRows(QList<SummaryRow> rows, const SummaryRow& totals);
    const QList<SummaryRow>& rows() const { return m_rows; }
    bool isTotalsRow(int row) const { return !m_rows.isEmpty() && row == m_rows.size(); }

    int recordCount() const override { return m_rows.isEmpty() ? 0 : int(m_rows.size()) + 1; }
    int columnCount(const QModelIndex& parent = {}) const override;

protected:
    QVariant recordData(int row, int column, int role) const override;
    QString heading(int column) const override;
    Qt::Alignment alignment(int column) const override;
    int stretch(int column) const override;
    bool elides(int column) const override;

private:
    QList<SummaryRow> m_rows;
    SummaryRow m_totals;
};
