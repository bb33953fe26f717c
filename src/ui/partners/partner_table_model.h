#pragma once

#include "core/models.h"
#include "widgets/record_table_model.h"

// The rows of the partners list.
class PartnerTableModel : public RecordTableModel<Partner> {
    Q_OBJECT
public:
    enum Column { Name, BusinessNo, RepName, Phone, Email, Actions, ColumnCount };
    enum Action { Edit, Delete };

    explicit PartnerTableModel(QObject* parent = nullptr);

    void setPartners(QList<Partner> partners) { setRecords(std::move(partners)); }
    const QList<Partner>& partners() const { return records(); }
    // The partner of a row; nullptr for a row out of range.
    const Partner* partnerAt(int row) const { return recordAt(row); }

protected:
    QVariant recordData(int row, int column, int role) const override;
    QString heading(int column) const override;
    int stretch(int column) const override;
    bool elides(int column) const override;
    bool holdsActions(int column) const override { return column == Actions; }

private:
};
