#pragma once

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

class QWidget;

// The window's start-up work besides the bots: the daily backup, whose failure shows on the window, then the stock
// totals primed behind it on the database worker.
class StartupTasks : public QObject {
    Q_OBJECT
public:
    explicit StartupTasks(QWidget* window, QObject* parent = nullptr);

    void start();

signals:
    // A backup written, none due, or its failure shown.
    void backupDone();

private:
    QCoro::Task<> backupIfDue();

    QPointer<QWidget> m_window;
};
