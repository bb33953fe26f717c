/*
 * Lists sales invoices and turns the modify action of a row into a dialog that asks for a reason,
 * then into a DbHelper::modifyIssue() write. The list is reloaded after a successful write.
 */
#include "ui/invoices/sales_screen.h"

#include "core/errors.h"
#include "core/utils.h"
#include "db/db_helper.h"
#include "ui/common/first_load.h"
#include "ui/invoices/modify_dialog.h"
#include "widgets/dialog_write.h"
#include "widgets/snackbar.h"
#include "widgets/theme.h"

#include <QCoroFuture>

using namespace Qt::Literals::StringLiterals;

SalesScreen::SalesScreen(QWidget* parent)
    : InvoiceInquiryScreen(InvoiceTableModel::List::Sales, u"매출"_s, u"매출조회"_s, Theme::color(Theme::Role::Success),
                           parent)
{
    setObjectName(u"salesScreen"_s);
    startFirstLoad(this, [this] { load(); });
}

void SalesScreen::onAction(const Invoice& invoice, InvoiceTableModel::Action action)
{
    if (action == InvoiceTableModel::Modify)
        showModifyDialog(invoice);
}

void SalesScreen::showModifyDialog(const Invoice& invoice)
{
    auto* dialog = new ModifyDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The lambda keeps its own copy of the invoice, because the reference passed in may no longer
    // be valid when the user confirms.
    connect(dialog, &ModifyDialog::modifyRequested, this,
            [this, dialog, invoice](const QString& reason) { modify(dialog, invoice, reason); });
    dialog->open();
}

QCoro::Task<> SalesScreen::modify(QPointer<ModifyDialog> dialog, Invoice invoice, QString reason)
{
    QPointer<SalesScreen> self(this);
    const bool modified =
        co_await runDialogWrite(this, dialog, DbHelper::modifyIssue(invoice, reason), u"수정발행하지 못했습니다."_s);
    // A failed write skips both the message and the reload. The screen is tested because it may be
    // gone after the wait; the dialog is not used again.
    if (!modified || !self)
        co_return;
    Snackbar::showSuccess(this, u"수정세금계산서가 발행탭에 생성되었습니다. (사유: "_s + reason + u")"_s);
    load();
}
