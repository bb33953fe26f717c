/*
 * Shows the sales invoices in a table and lets an electronically issued one be reissued in
 * modified form. The base class receives the titles and the list from salesColumns(), where each
 * column pairs a heading with a function that turns an Invoice into a cell. An action on a row
 * arrives in onAction(), which opens a ModifyDialog; the dialog's request starts modify(), and a
 * successful write ends in a fresh load().
 */
#include "screens/sales_screen.h"

#include "core/errors.h"
#include "core/utils.h"
#include "db/db_helper.h"
#include "screens/invoice_cells.h"
#include "screens/modify_dialog.h"
#include "widgets/dialog_write.h"
#include "widgets/snackbar.h"

#include <QCoroFuture>

using namespace Qt::Literals::StringLiterals;

namespace {
QList<InvoiceInquiryScreen::Column> salesColumns()
{
    const auto right = InvoiceCells::right;
    return {
        {{u"작성일자"_s, 3}, InvoiceCells::date},
        {{u"유형"_s, 2}, InvoiceCells::typeBadge},
        {{u"거래처"_s, 4}, InvoiceCells::partnerName},
        {{u"사업자번호"_s, 3}, InvoiceCells::businessNo},
        {{u"공급가액"_s, 3, 0, right}, [](const Invoice& i) { return InvoiceCells::amount(i.supply_amount); }},
        {{u"세액"_s, 3, 0, right}, [](const Invoice& i) { return InvoiceCells::amount(i.tax_amount); }},
        {{u"합계"_s, 3, 0, right}, [](const Invoice& i) { return InvoiceCells::amount(i.total_amount, true); }},
        {{u"발행유형"_s, 2}, InvoiceCells::issueBadge},
        {{u"전송상태"_s, 2}, [](const Invoice& i) { return InvoiceCells::orDash(i.tx_status); }},
        {{u"승인번호"_s, 4}, InvoiceCells::approvalNo},
        {{u"액션"_s, 3},
         [](const Invoice& i) {
             // Only electronically issued invoices can be modified.
             if (i.issue_type == u"전자"_s)
                 return Cell::withActions({{u"수정발행"_s, Colors::primary}});
             return Cell(u"-"_s);
         }},
    };
}
} // namespace

SalesScreen::SalesScreen(QWidget* parent)
    : InvoiceInquiryScreen(u"매출"_s, u"매출조회"_s, salesColumns(), Colors::success, parent)
{
    setObjectName(u"salesScreen"_s);
    load();
}

void SalesScreen::onAction(const Invoice& invoice, const QString& action)
{
    // Has to match the label of the button made in salesColumns(); any other action is ignored.
    if (action == u"수정발행"_s)
        showModifyDialog(invoice);
}

void SalesScreen::showModifyDialog(const Invoice& invoice)
{
    auto* dialog = new ModifyDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &ModifyDialog::modifyRequested, this,
            [this, dialog, invoice](const QString& reason) { modify(dialog, invoice, reason); });
    dialog->open();
}

// The arguments are taken by value because the coroutine goes on after the signal that delivered
// the reason has returned.
QCoro::Task<> SalesScreen::modify(QPointer<ModifyDialog> dialog, Invoice invoice, QString reason)
{
    QPointer<SalesScreen> self(this);
    const bool modified =
        co_await runDialogWrite(this, dialog, DbHelper::modifyIssue(invoice, reason), u"수정발행하지 못했습니다."_s);
    // The screen can be destroyed during the wait, so self is tested before this is used again.
    if (!modified || !self)
        co_return;
    Snackbar::showSuccess(this, u"수정세금계산서가 발행탭에 생성되었습니다. (사유: "_s + reason + u")"_s);
    load();
}
