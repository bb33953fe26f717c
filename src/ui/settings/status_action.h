#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class BusyButton;
class Card;
class QAbstractButton;
class StatusBox;

// A status text and the boxes that show it, under the buttons whose outcome it tells.
class StatusText {
public:
    // A new box at the end of card that shows this status.
    void addBox(Card* card, const QString& objectName);
    const QString& text() const { return m_text; }
    void set(const QString& text);

private:
    QString m_text;
    QList<StatusBox*> m_boxes;
};

// One group of operations behind buttons, each ending in a status: while one runs the group is busy, its busy
// buttons turn their spinner and its other buttons wait. The page may be closed while a call is under way; then
// the outcome is dropped and nothing of the page is touched.
class StatusAction {
public:
    // The status of a failure, from the failure's text.
    using Failure = std::function<QString(const QString& error)>;

    explicit StatusAction(QWidget* page) : m_page(page) {}

    // A button that shows the group's work with its spinner.
    void addSpinner(BusyButton* button);
    // A button that is disabled while the group works.
    void addHeld(QAbstractButton* button);
    bool isBusy() const { return m_busy; }

    // Shows progress in status while call runs, then the status call gives, or failure's for what it threw. True
    // when the call went through and the page still exists.
    QCoro::Task<bool> run(StatusText* status, QString progress, QCoro::Task<QString> call, Failure failure);
    // The same for a call whose success always reads the same.
    QCoro::Task<bool> run(StatusText* status, QString progress, QCoro::Task<> call, QString success, Failure failure);

private:
    void setBusy(bool busy);

    QPointer<QWidget> m_page;
    QList<BusyButton*> m_spinners;
    QList<QAbstractButton*> m_held;
    bool m_busy = false;
};

// The usual failure status: the prefix, the failure's text, then the hint.
StatusAction::Failure failedWith(const QString& prefix, const QString& hint = QString());
