#pragma once

#include "core/models.h"
#include "widgets/record_table_model.h"

// The rows of a documents list (one document type).
class DocumentTableModel : public RecordTableModel<Document> {
    Q_OBJECT
public:
    enum Column { DocNo, Date, Customer, Supply, Tax, Total, Status, Actions, ColumnCount };
    enum Action { Detail, Issue, Print, Delete };

    explicit DocumentTableModel(QObject* parent = nullptr);

    void setDocuments(QList<Document> documents) { setRecords(std::move(documents)); }
    const QList<Document>& documents() const { return records(); }
    // The document of a row; nullptr for a row out of range.
    const Document* documentAt(int row) const { return recordAt(row); }

protected:
    QVariant recordData(int row, int column, int role) const override;
    QString heading(int column) const override;
    Qt::Alignment alignment(int column) const override;
    int stretch(int column) const override;
    bool elides(int column) const override;
    bool holdsActions(int column) const override { return column == Actions; }

private:
};
