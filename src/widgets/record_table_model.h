#pragma once

#include "widgets/data_table_model.h"

// A typed model over one list of records: the plumbing every list shares (replacing the rows with the proper
// signals, the record of a row, the counts). The subclass says what each cell shows.
template <typename Record> class RecordTableModel : public DataTableModel {
public:
    RecordTableModel(int columns, QObject* parent) : DataTableModel(parent), m_columns(columns) {}

    void setRecords(QList<Record> records)
    {
        beginResetModel();
        m_records = std::move(records);
        endResetModel();
    }
    const QList<Record>& records() const { return m_records; }
    // The record of a row; nullptr for a row out of range.
    const Record* recordAt(int row) const
    {
        if (row < 0 || row >= m_records.size())
            return nullptr;
        return &m_records.at(row);
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_records.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_columns; }

protected:
    // Only for 0 <= row < rowCount(), as recordData is called.
    const Record& record(int row) const { return m_records.at(row); }

private:
    QList<Record> m_records;
    int m_columns;
};
