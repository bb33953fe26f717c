/*
 * Runs an operation behind a page's buttons and shows its course: the buttons turn busy, a
 * progress text appears, and the outcome or failure text replaces it. Both run() overloads end in
 * the same coroutine, with toldBy() giving a call without a result its fixed success text. Buttons
 * and boxes are registered beforehand, since later changes reach only those already in the lists.
 */
#include "ui/settings/status_action.h"

#include "core/errors.h"
#include "widgets/card.h"
#include "widgets/settings_parts.h"

#include <QAbstractButton>

namespace {
// Parameters are taken by value so that they live in the coroutine frame across the wait. An
// exception from call passes through to the catch in run().
QCoro::Task<QString> toldBy(QCoro::Task<> call, QString success)
{
    co_await call;
    co_return success;
}
} // namespace

void StatusText::addBox(Card* card, const QString& objectName)
{
    auto* box = new StatusBox(card);
    box->setObjectName(objectName);
    card->addWidget(box);
    // The card owns the box; this list only borrows it. A box added after set() does not receive
    // the current text until the next set().
    m_boxes.append(box);
}

void StatusText::set(const QString& text)
{
    m_text = text;
    for (StatusBox* box : std::as_const(m_boxes))
        box->setStatus(text);
}

void StatusAction::addSpinner(BusyButton* button)
{
    m_spinners.append(button);
}

void StatusAction::addHeld(QAbstractButton* button)
{
    m_held.append(button);
}

void StatusAction::setBusy(bool busy)
{
    m_busy = busy;
    for (BusyButton* button : std::as_const(m_spinners))
        button->setBusy(busy);
    for (QAbstractButton* button : std::as_const(m_held))
        button->setEnabled(!busy);
}

QCoro::Task<bool> StatusAction::run(StatusText* status, QString progress, QCoro::Task<QString> call, Failure failure)
{
    // The action is a member of its page and goes with it, so the pointer that tells is copied into this frame.
    const QPointer<QWidget> page = m_page;
    setBusy(true);
    status->set(progress);
    QString outcome;
    bool done = false;
    try {
        outcome = co_await call;
        done = true;
    } catch (const std::exception& e) {
        // AppError among them: errorText gives its own display text.
        outcome = failure(errorText(e));
    }
    // status usually belongs to the page as well, so neither it nor any member may be used once
    // the page is gone.
    if (!page)
        co_return false;
    setBusy(false);
    status->set(outcome);
    co_return done;
}

QCoro::Task<bool> StatusAction::run(StatusText* status, QString progress, QCoro::Task<> call, QString success,
                                    Failure failure)
{
    return run(status, std::move(progress), toldBy(std::move(call), std::move(success)), std::move(failure));
}

StatusAction::Failure failedWith(const QString& prefix, const QString& hint)
{
    // Copies both texts, as the function is called after a wait. Prefix "Failed: ", error
    // "timeout" and hint " (retry)" give "Failed: timeout (retry)".
    return [prefix, hint](const QString& error) -> QString { return prefix + error + hint; };
}
