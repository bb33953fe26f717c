/*
 * Shows all partners in a table and handles registering, editing and deleting them. load()
 * replaces m_partners and render() draws the table from it. A new partner and an edited one go
 * through the same form, opened by showForm(); its signal leads to savePartner(), which chooses
 * between insert and update. Deleting asks for confirmation first. After a successful write the
 * list is read again rather than changed in place, so m_partners holds what the database returned.
 */
#include "screens/partners_screen.h"

#include "core/errors.h"
#include "core/utils.h"
#include "db/db_helper.h"
#include "screens/invoice_cells.h"
#include "screens/partner_form_dialog.h"
#include "widgets/card.h"
#include "widgets/confirm_dialog.h"
#include "widgets/data_table.h"
#include "widgets/dialog_write.h"
#include "widgets/screen_header.h"
#include "widgets/snackbar.h"

#include <QCoroFuture>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {
// Same order as the headings given to setColumns(); render() switches on these positions.
enum Column { Name, BusinessNo, RepName, Phone, Email, Actions, ColumnCount };
}

PartnersScreen::PartnersScreen(QWidget* parent) : QWidget(parent)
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

    // The body layout has no parent yet; addLayout() below hands it to the screen's main layout.
    auto* body = new QVBoxLayout;
    body->setContentsMargins(24, 16, 24, 16);
    auto* card = new Card(this, 0);
    m_table = card->addTable(u"partnerDataTable"_s, u"등록된 거래처가 없습니다."_s);
    m_table->setColumns({{u"상호"_s, 4},
                         {u"사업자번호"_s, 3},
                         {u"대표자"_s, 2},
                         {u"전화"_s, 3},
                         {u"이메일"_s, 4},
                         {u"관리"_s, 0, 130}});
    connect(m_table, &DataTable::actionClicked, this, &PartnersScreen::onAction);
    body->addWidget(card, 1);
    layout->addLayout(body, 1);

    render();
    // Queued, so whoever made the screen can connect to loaded() first: a finished read resumes at once.
    QMetaObject::invokeMethod(
        this, [this] { load(); }, Qt::QueuedConnection);
}

QCoro::Task<> PartnersScreen::load()
{
    QPointer<PartnersScreen> self(this);
    try {
        auto partners = co_await DbHelper::getPartners();
        if (!self)
            co_return;
        // The old rows stay in place until the new ones have arrived, so the table is not emptied
        // during a load.
        m_partners = std::move(partners);
        render();
        emit loaded();
    } catch (const AppError&) {
        // The list keeps its previous content.
    }
}

void PartnersScreen::render()
{
    const QList<Partner> partners = m_partners;
    // The callback reads its own copy, so replacing m_partners cannot leave it with a row number
    // beyond the end.
    m_table->setRows(int(partners.size()), [partners](int row, int column) -> Cell {
        const Partner& p = partners.at(row);
        switch (column) {
        case Name: {
            Cell c(p.name);
            c.weight = QFont::DemiBold;
            return c;
        }
        case BusinessNo:
            return InvoiceCells::orDash(p.business_no, Colors::grey, 11);
        case RepName:
            return InvoiceCells::orDash(p.rep_name);
        case Phone:
            return InvoiceCells::orDash(p.phone);
        case Email:
            return InvoiceCells::orDash(p.email);
        case Actions:
            // The texts are also the keys that onAction() tests, so both places have to change
            // together.
            return Cell::withActions({{u"수정"_s, Colors::primary}, {u"삭제"_s, Colors::danger}});
        default:
            return {};
        }
    });
}

void PartnersScreen::onAction(int row, const QString& action)
{
    if (row < 0 || row >= m_partners.size())
        return;
    const Partner partner = m_partners.at(row);
    if (action == u"수정"_s)
        showForm(partner);
    else if (action == u"삭제"_s && partner.id)
        confirmAndDelete(partner);
}

// The returned dialog belongs to itself after this call: it is deleted when closed, so a caller
// must not keep the plain pointer beyond that.
PartnerFormDialog* PartnersScreen::showForm(std::optional<Partner> partner)
{
    auto* dialog = new PartnerFormDialog(std::move(partner), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &PartnerFormDialog::submitted, this,
            [this, dialog](const Partner& partner) { savePartner(dialog, partner); });
    dialog->open();
    return dialog;
}

// Takes the partner by value, since its name and id are needed across waits in which the list may
// be replaced.
QCoro::Task<> PartnersScreen::confirmAndDelete(Partner partner)
{
    QPointer<PartnersScreen> self(this);
    const bool confirmed = co_await confirmDelete(this, u"삭제 확인"_s, partner.name + u"을(를) 삭제하시겠습니까?"_s);
    if (!confirmed || !self)
        co_return;
    try {
        co_await DbHelper::deletePartner(*partner.id);
    } catch (const AppError& e) {
        if (self)
            Snackbar::showFailure(this, u"삭제하지 못했습니다. "_s + e.displayText());
        co_return;
    }
    if (self)
        load();
}

QCoro::Task<> PartnersScreen::savePartner(QPointer<PartnerFormDialog> dialog, Partner partner)
{
    QPointer<PartnersScreen> self(this);
    // The id decides: a partner that has one, such as 7, is updated, and one without is inserted.
    // Converting the insert's future gives both branches the same type.
    const QFuture<void> write =
        partner.id ? DbHelper::updatePartner(partner) : QFuture<void>(DbHelper::insertPartner(partner));
    const bool stored = co_await runDialogWrite(this, dialog, write, u"저장하지 못했습니다."_s);
    // Also when the dialog was cancelled while the write ran: the list must show the stored partner.
    if (stored && self)
        load();
}
