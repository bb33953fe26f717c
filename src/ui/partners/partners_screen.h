#pragma once

#include "core/models.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class DataTable;
class PartnerFormDialog;
class PartnerTableModel;

// "거래처 관리": all partners, with registering, editing and deleting.
class PartnersScreen : public QWidget {
    Q_OBJECT
public:
    explicit PartnersScreen(QWidget* parent = nullptr);

    const QList<Partner>& partners() const;
    DataTable* table() const { return m_table; }
    PartnerTableModel* model() const { return m_model; }

    QCoro::Task<> load();
    // Opens the form dialog: registers a new partner, or edits the given one.
    PartnerFormDialog* showForm(std::optional<Partner> partner = {});

signals:
    // A load finished and the table shows its rows.
    void loaded();

private:
    void onAction(int row, int action);
    QCoro::Task<> confirmAndDelete(Partner partner);
    QCoro::Task<> savePartner(QPointer<PartnerFormDialog> dialog, Partner partner);

    PartnerTableModel* m_model;
    DataTable* m_table;
};
