#pragma once

#include "core/models.h"
#include "widgets/data_table_model.h"

// The rows of the summary table: one line per partner and, when there are any, a last line of totals.
class SummaryTableModel : public DataTableModel {
    Q_OBJECT
public:
    enum Column { Name, BusinessNo, Count, Supply, Tax, Grand, ColumnCount };

    // The sums of the last line; a sum that does not fit in 64 bits is none and never wraps.
    struct Totals {
        qint64 count = 0; // a number of invoices, far from any limit
        std::optional<qint64> supply, tax, grand;
        static Totals of(const QList<SummaryRow>& rows);
    };

    explicit SummaryTableModel(QObject* parent = nullptr);

    // The partners' lines, followed by a line of their totals when there are any.
    void setRows(QList<SummaryRow> rows);
    const Totals& totals() const { return m_totals; }
    const QList<SummaryRow>& rows() const { return m_rows; }
    bool isTotalsRow(int row) const { return !m_rows.isEmpty() && row == m_rows.size(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;

protected:
    QVariant recordData(int row, int column, int role) const override;
    QString heading(int column) const override;
    Qt::Alignment alignment(int column) const override;
    int stretch(int column) const override;
    bool elides(int column) const override;

private:
    QList<SummaryRow> m_rows;
    Totals m_totals;
};
