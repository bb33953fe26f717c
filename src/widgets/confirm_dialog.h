#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>
#include <functional>

// Asks with "취소" and "삭제" (red); true only when "삭제" was pressed (false on 취소, Esc, closing, or the parent
// being destroyed meanwhile). Shown window-modally with open(); the caller resumes when the dialog finishes, so a
// caller that touches widgets afterwards checks its QPointer first. Object names: "confirmDialog", "cancelButton",
// "deleteButton".
QCoro::Task<bool> confirmDelete(QWidget* parent, const QString& title, const QString& text);
// The same question for another irreversible step: "취소" and confirmText (red, object name confirmName).
QCoro::Task<bool> confirmAction(QWidget* parent, const QString& title, const QString& text, const QString& confirmText,
                                const QString& confirmName);

// A message with the single button "확인", shown window-modally with open() and deleted when closed. Object names:
// "messageDialog", "messageTextLabel", "okButton".
QDialog* showMessage(QWidget* parent, const QString& text);

// Base of entry dialogs: the window's close button does nothing; the dialog closes only through its own buttons,
// which call accept() or cancel() (Esc presses "취소" once DialogParts::addButtons has added it). Tab and Shift+Tab
// follow the reading order of the controls, also through lines added later.
class FormDialog : public QDialog {
    Q_OBJECT
public:
    explicit FormDialog(QWidget* parent = nullptr);

    // For the dialog's own "취소" button: closes as rejected.
    void cancel();
    void reject() override;

    // Enter in one of these inputs moves the focus to the next; in the last one afterLast runs (for example to add
    // a line). The list is asked at every press, so it may change while the dialog is open.
    void setEnterOrder(std::function<QList<QWidget*>()> inputs, std::function<void()> afterLast = {});

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    bool m_cancelling = false;
    std::function<QList<QWidget*>()> m_enterOrder;
    std::function<void()> m_afterLast;
};
