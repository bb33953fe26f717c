#include "ui/shell/startup_tasks.h"

#include "core/errors.h"
#include "db/db_helper.h"
#include "services/backup_service.h"
#include "services/output/pdf_service.h"
#include "widgets/snackbar.h"

#include <QCoroFuture>
#include <QThreadPool>

using namespace Qt::Literals::StringLiterals;

StartupTasks::StartupTasks(QWidget* window, QObject* parent) : QObject(parent), m_window(window) {}

void StartupTasks::start()
{
    backupIfDue();
    // A listing of the documents folder, kept off the window's thread.
    QThreadPool::globalInstance()->start([] { PdfService::restrictEarlierPrints(); });
    // After the backup on the worker: the stock status then opens without summing ten years of movements.
    DbHelper::prepareStockStatus();
}

QCoro::Task<> StartupTasks::backupIfDue()
{
    QPointer<StartupTasks> self(this);
    // Runs on the database worker; the window stays usable meanwhile. A failure is shown once, here.
    try {
        co_await BackupService::backupIfDue();
    } catch (const AppError& e) {
        if (self && self->m_window)
            Snackbar::showFailure(self->m_window, u"자동 백업을 하지 못했습니다. "_s + e.displayText());
    }
    if (self)
        emit self->backupDone();
}
