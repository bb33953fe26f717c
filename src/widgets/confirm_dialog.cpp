#include "widgets/confirm_dialog.h"

#include "widgets/dialog_parts.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {
// Carries the answer out of the dialog. It outlives the dialog, so the caller also resumes (with false) when the
// dialog is destroyed together with its parent while open; awaiting the dialog's own signal would never resume.
class ConfirmAnswer : public QObject {
    Q_OBJECT
public:
    // Only the first answer counts: the dialog may also be destroyed before the waiting caller has resumed, and a
    // second emission would resume it twice.
    void give(bool confirmed)
    {
        if (m_given)
            return;
        m_given = true;
        emit given(confirmed);
    }

signals:
    void given(bool confirmed);

private:
    bool m_given = false;
};

QDialog* makeConfirmDialog(QWidget* parent, const QString& title, const QString& text, const QString& confirmText,
                           const QString& confirmName)
{
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(u"confirmDialog"_s);
    dialog->setWindowTitle(title);
    dialog->setMinimumWidth(320);
    auto* layout = DialogParts::layoutFor(dialog, 12);
    DialogParts::addTitle(layout, title, dialog)->setObjectName(u"confirmTitleLabel"_s);
    auto* textLabel = new QLabel(text, dialog);
    textLabel->setObjectName(u"confirmTextLabel"_s);
    textLabel->setWordWrap(true);
    layout->addWidget(textLabel);
    layout->addSpacing(2);

    // Enter must not delete: neither button is a default button.
    const auto buttons = DialogParts::addButtons(layout, dialog, confirmText, confirmName, u"danger"_s);
    QObject::connect(buttons.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(buttons.confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    buttons.cancel->setFocus();
    return dialog;
}
} // namespace

QCoro::Task<bool> confirmDelete(QWidget* parent, const QString& title, const QString& text)
{
    return confirmAction(parent, title, text, u"삭제"_s, u"deleteButton"_s);
}

QCoro::Task<bool> confirmAction(QWidget* parent, const QString& title, const QString& text, const QString& confirmText,
                                const QString& confirmName)
{
    // The texts are used only before the first suspension, so references are safe here.
    QPointer<QDialog> dialog = makeConfirmDialog(parent, title, text, confirmText, confirmName);
    auto* answer = new ConfirmAnswer;
    QObject::connect(dialog, &QDialog::finished, answer,
                     [answer](int result) { answer->give(result == QDialog::Accepted); });
    QObject::connect(dialog, &QObject::destroyed, answer, [answer] { answer->give(false); });
    dialog->open();
    const bool confirmed = co_await qCoro(answer, &ConfirmAnswer::given);
    // Resumed from a queued call on answer: delete it later, not here.
    answer->deleteLater();
    if (dialog) {
        QObject::disconnect(dialog, nullptr, answer, nullptr);
        dialog->deleteLater();
    }
    co_return confirmed;
}

QDialog* showMessage(QWidget* parent, const QString& text)
{
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(u"messageDialog"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setMinimumWidth(320);
    auto* layout = DialogParts::layoutFor(dialog, 12);
    auto* textLabel = new QLabel(text, dialog);
    textLabel->setObjectName(u"messageTextLabel"_s);
    textLabel->setWordWrap(true);
    layout->addWidget(textLabel);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* ok = new QPushButton(u"확인"_s, dialog);
    ok->setObjectName(u"okButton"_s);
    ok->setProperty("kind", u"filled"_s);
    row->addWidget(ok);
    layout->addLayout(row);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->open();
    return dialog;
}

FormDialog::FormDialog(QWidget* parent) : QDialog(parent)
{
    // No title-bar close button: it could do nothing. Without CustomizeWindowHint Qt would put it back.
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint) & ~Qt::WindowCloseButtonHint);
}

void FormDialog::cancel()
{
    m_cancelling = true;
    QDialog::reject();
    m_cancelling = false;
}

void FormDialog::reject()
{
    if (m_cancelling)
        QDialog::reject();
}

void FormDialog::setEnterOrder(std::function<QList<QWidget*>()> inputs, std::function<void()> afterLast)
{
    m_enterOrder = std::move(inputs);
    m_afterLast = std::move(afterLast);
}

void FormDialog::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    QWidget* focus = focusWidget();
    if (enter && m_enterOrder && focus && event->modifiers() == Qt::NoModifier) {
        // Inputs pass Enter on unhandled; a drop-down's field counts as the drop-down.
        const QList<QWidget*> inputs = m_enterOrder();
        for (qsizetype i = 0; i < inputs.size(); ++i) {
            QWidget* input = inputs.at(i);
            if (input != focus && !input->isAncestorOf(focus))
                continue;
            if (i + 1 < inputs.size())
                inputs.at(i + 1)->setFocus(Qt::TabFocusReason);
            else if (m_afterLast)
                m_afterLast();
            event->accept();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

bool FormDialog::focusNextPrevChild(bool next)
{
    // Lines are added after the buttons were made, so the order of creation is not the order on the screen.
    return DialogParts::moveFocus(this, next);
}

#include "confirm_dialog.moc"
