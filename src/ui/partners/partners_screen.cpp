#include "ui/partners/partners_screen.h"

#include "core/errors.h"
#include "core/utils.h"
#include "db/db_helper.h"
#include "ui/common/excel_export.h"
#include "ui/common/first_load.h"
#include "ui/partners/partner_form_dialog.h"
#include "ui/partners/partner_table_model.h"
#include "widgets/card.h"
#include "widgets/data_table.h"
#include "widgets/dialog_write.h"
#include "widgets/screen_header.h"

#include <QCoroFuture>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

PartnersScreen::PartnersScreen(QWidget* parent) : QWidget(parent), m_model(new PartnerTableModel(this))
{
    setObjectName(u"partnersScreen"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new ScreenHeader(u"거래처 관리"_s, u"기초정보 > 거래처 관리"_s, this);
    header->setAccentBar(true);
    auto* create = header->addButton(u"거래처 등록"_s, u"filled"_s, u"createPartnerButton"_s);
    connect(create, &QPushButton::clicked, this, [this] { showForm(); });
    layout->addWidget(header);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(24, 16, 24, 16);
    auto* card = new Card(this, 0);
    m_table = card->addTable(u"partnerDataTable"_s, m_model);
    ExcelExport::addButton(header, m_table, u"거래처관리"_s);
    connect(m_table, &DataTable::actionTriggered, this, &PartnersScreen::onAction);
    body->addWidget(card, 1);
    layout->addLayout(body, 1);

    startFirstLoad(this, [this] { load(); });
}

QCoro::Task<> PartnersScreen::load()
{
    QPointer<PartnersScreen> self(this);
    try {
        auto partners = co_await DbHelper::getPartners();
        if (!self)
            co_return;
        m_model->setPartners(std::move(partners));
        emit loaded();
    } catch (const AppError&) {
        // The list keeps its previous content.
    }
}

void PartnersScreen::onAction(int row, int action)
{
    const Partner* found = m_model->partnerAt(row);
    if (!found)
        return;
    const Partner partner = *found;
    if (action == PartnerTableModel::Edit)
        showForm(partner);
    else if (action == PartnerTableModel::Delete && partner.id)
        confirmAndDelete(partner);
}

PartnerFormDialog* PartnersScreen::showForm(std::optional<Partner> partner)
{
    auto* dialog = new PartnerFormDialog(std::move(partner), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &PartnerFormDialog::submitted, this,
            [this, dialog](const Partner& submitted) { savePartner(dialog, submitted); });
    dialog->open();
    return dialog;
}

QCoro::Task<> PartnersScreen::confirmAndDelete(Partner partner)
{
    QPointer<PartnersScreen> self(this);
    const qint64 id = *partner.id;
    const bool deleted = co_await runConfirmedDelete(this, u"삭제 확인"_s, partner.name + u"을(를) 삭제하시겠습니까?"_s,
                                                     [id] { return DbHelper::deletePartner(id); });
    if (deleted && self)
        load();
}

const QList<Partner>& PartnersScreen::partners() const
{
    return m_model->partners();
}

QCoro::Task<> PartnersScreen::savePartner(QPointer<PartnerFormDialog> dialog, Partner partner)
{
    QPointer<PartnersScreen> self(this);
    const QFuture<void> write =
        partner.id ? DbHelper::updatePartner(partner) : QFuture<void>(DbHelper::insertPartner(partner));
    const bool stored = co_await runDialogWrite(this, dialog, write, u"저장하지 못했습니다."_s);
    // Also when the dialog was cancelled while the write ran: the list must show the stored partner.
    if (stored && self)
        load();
}
