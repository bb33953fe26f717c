#pragma once

#include "core/models.h"
#include "widgets/data_table.h"

// The rows of the partners list.
class PartnerTableModel : public DataTableModel {
    Q_OBJECT
public:
    enum Column { Name, BusinessNo, RepName, Phone, Email, Actions, ColumnCount };
    enum Action { Edit, Delete };

    explicit PartnerTableModel(QObject* parent = nullptr);

    void setPartners(QList<Partner> partners);
    const QList<Partner>& partners() const { return m_partners; }
    // The partner of a row; nullptr for the placeholder row or a row out of range.
    const Partner* partnerAt(int row) const;

    int recordCount() const override { return int(m_partners.size()); }
    int columnCount(const QModelIndex& parent = {}) const override;

protected:
    QVariant recordData(int row, int column, int role) const override;
    QString heading(int column) const override;
    int stretch(int column) const override;
    bool elides(int column) const override;

private:
    QList<Partner> m_partners;
};
