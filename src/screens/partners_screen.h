#pragma once

#include "core/models.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class DataTable;
class PartnerFormDialog;

// "거래처 관리": all partners, with registering, editing and deleting.
class PartnersScreen : public QWidget {
    Q_OBJECT
public:
    explicit PartnersScreen(QWidget* parent = nullptr);

    const QList<Partner>& partners() const { return m_partners; }
    DataTable* table() const { return m_table; }

    QCoro::Task<> load();
    // Opens the form dialog: registers a new partner, or edits the given one.
    PartnerFormDialog* showForm(std::optional<Partner> partner = {});

signals:
    // A load finished and the table shows its rows.
    void loaded();

private:
    void render();
    void onAction(int row, const QString& action);
    QCoro::Task<> confirmAndDelete(Partner partner);
    QCoro::Task<> savePartner(QPointer<PartnerFormDialog> dialog, Partner partner);

    QList<Partner> m_partners;
    DataTable* m_table;
};
