/*
 * Coroutines that see a write through to its end and return whether it succeeded. The widgets they
 * start from may be destroyed while they are suspended, so after each suspension these are reached
 * only through a QPointer. An AppError becomes a notice and a false result; other exceptions pass
 * on to the awaiting caller.
 */
#include "widgets/dialog_write.h"

#include "core/errors.h"
#include "widgets/confirm_dialog.h"
#include "widgets/dialog_parts.h"
#include "widgets/snackbar.h"

#include <QCoroFuture>
#include <QDialog>
#include <QPointer>

using namespace Qt::Literals::StringLiterals;

QCoro::Task<bool> runDialogWrite(QWidget* screen, QDialog* dialog, QFuture<void> write, QString failureText)
{
    // The raw pointers are used only before the first suspension; afterwards either may be gone.
    QPointer<QWidget> screenAlive(screen);
    QPointer<QDialog> dialogOpen(dialog);
    if (dialog)
        DialogParts::setBusy(dialog, true);
    try {
        co_await write;
    } catch (const AppError& e) {
        // If the dialog was closed during the write, the notice goes to the screen; with both
        // gone, only the false result tells of the failure.
        QWidget* host = dialogOpen ? static_cast<QWidget*>(dialogOpen.data()) : screenAlive.data();
        if (dialogOpen)
            DialogParts::setBusy(dialogOpen, false);
        if (host)
            Snackbar::showFailure(host, failureText + u" "_s + e.displayText());
        co_return false;
    }
    if (dialogOpen)
        dialogOpen->accept();
    co_return true;
}

QCoro::Task<bool> runConfirmedDelete(QWidget* screen, QString title, QString question,
                                     std::function<QFuture<void>()> remove)
{
    QPointer<QWidget> screenAlive(screen);
    const bool confirmed = co_await confirmDelete(screen, title, question);
    if (!confirmed || !screenAlive)
        co_return false;
    try {
        co_await remove();
    } catch (const AppError& e) {
        if (screenAlive)
            Snackbar::showFailure(screenAlive, u"삭제하지 못했습니다. "_s + e.displayText());
        co_return false;
    }
    co_return true;
}
