/*
 * Offers backup, export and restore of the database and lists the existing backups in a table.
 * Each operation is a coroutine that takes a shared busy flag, awaits BackupService, reports the
 * outcome and releases the flag. A restore may start from the button, a table row or a chosen
 * file, and all three go through restoreFrom. Loading the list stands outside the busy flag and
 * follows a backup or restore attempt.
 */
#include "ui/settings/backup_screen.h"

#include "core/errors.h"
#include "core/paths.h"
#include "services/backup_service.h"
#include "ui/common/first_load.h"
#include "ui/settings/backup_table_model.h"
#include "widgets/card.h"
#include "widgets/confirm_dialog.h"
#include "widgets/data_table.h"
#include "widgets/flow_layout.h"
#include "widgets/screen_header.h"
#include "widgets/snackbar.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

BackupScreen::BackupScreen(QWidget* parent) : QWidget(parent), m_model(new BackupTableModel(this))
{
    setObjectName(u"backupScreen"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    layout->addWidget(new ScreenHeader(u"백업/복원"_s, u"데이터베이스를 백업하고 백업에서 복원합니다."_s, this));

    auto* body = new QWidget(this);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(24, 12, 24, 16);
    bodyLayout->setSpacing(8);
    // The four actions wrap onto a second line at narrow widths instead of squeezing their texts.
    auto* actions = new QWidget(body);
    auto* actionFlow = new FlowLayout(actions, 8);
    actionFlow->setContentsMargins(0, 0, 0, 0);
    // Both pointers are captured by value, and the flow layout and its parent widget outlive this
    // helper. Auto-default lets Enter press the focused button even outside a dialog.
    const auto addButton = [actions, actionFlow](const QString& text, const QString& kind, const QString& name) {
        QPushButton* button = makeButton(text, kind, actions);
        button->setObjectName(name);
        button->setAutoDefault(true);
        actionFlow->addWidget(button);
        return button;
    };
    auto* now = addButton(u"지금 백업"_s, u"filled"_s, u"backupNowButton"_s);
    auto* exportFile = addButton(u"파일로 내보내기"_s, u"outlined"_s, u"exportFileButton"_s);
    auto* importFile = addButton(u"파일에서 복원"_s, u"outlined"_s, u"importFileButton"_s);
    auto* restore = addButton(u"복원"_s, u"outlined"_s, u"restoreButton"_s);
    // This is the list setBusy walks, so a button left out of it would stay enabled during an
    // operation.
    m_buttons = {now, exportFile, importFile, restore};
    connect(now, &QPushButton::clicked, this, [this] { backupNow(); });
    connect(exportFile, &QPushButton::clicked, this, [this] { openExportDialog(); });
    connect(importFile, &QPushButton::clicked, this, [this] { openImportDialog(); });
    connect(restore, &QPushButton::clicked, this, [this] { restoreSelected(); });
    bodyLayout->addWidget(actions);
    m_folderLabel = new QLabel(body);
    m_folderLabel->setObjectName(u"backupFolderLabel"_s);
    m_folderLabel->setProperty("role", u"greyNote"_s);
    m_folderLabel->setWordWrap(true);
    m_folderLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Looking up the folder can throw, and the screen must still be built, so in that case the
    // label simply stays empty.
    try {
        // The arg call binds to the last literal alone, so a "%1" inside the folder path would be
        // left untouched.
        m_folderLabel->setText(u"백업 폴더: "_s + QDir::toNativeSeparators(BackupService::backupsDir()) +
                               u"\n프로그램을 시작할 때 하루에 한 번 자동으로 백업하고, 최근 %1개를 보관합니다."_s.arg(
                                   BackupService::keepCount));
    } catch (const AppError&) {
        // Without a documents folder there is no database either; the list stays empty.
    }
    bodyLayout->addWidget(m_folderLabel);
    auto* card = new Card(body, 0);
    m_model->setPlaceholder(u"백업이 없습니다."_s);
    m_table = card->addTable(u"backupDataTable"_s, m_model);
    connect(m_table, &DataTable::actionTriggered, this, [this](int row, int action) {
        if (action != BackupTableModel::Restore)
            return;
        // The row may no longer match a backup, hence the null test. The path is copied into the
        // coroutine's parameter, so a later reload of the model can't affect it.
        if (const BackupInfo* backup = m_model->backupAt(row))
            restoreFrom(backup->path);
    });
    bodyLayout->addWidget(card, 1);
    layout->addWidget(body, 1);

    startFirstLoad(this, [this] { load(); });
}

QCoro::Task<> BackupScreen::load()
{
    // The screen can be destroyed while the coroutine is suspended. The guarded pointer then turns
    // null, and it has to be tested after each await before any member is touched.
    QPointer<BackupScreen> self(this);
    m_loading = true;
    QList<BackupInfo> backups;
    bool ok = true;
    try {
        backups = co_await BackupService::listBackups();
    } catch (const AppError&) {
        // As every list: a failed load keeps what was shown.
        ok = false;
    }
    if (!self)
        co_return;
    // A successful but empty result clears the table, while a failed load skips this line and
    // leaves the old rows.
    if (ok)
        m_model->setBackups(std::move(backups));
    m_loading = false;
    // Emitted after a failed load as well, so it means that loading has ended, not that the rows
    // are new.
    emit loaded();
}

// The row action in the table is not among these buttons, so disabling them is not enough. The
// flag checked at the start of each operation is what turns that action away.
void BackupScreen::setBusy(bool busy)
{
    m_busy = busy;
    for (QPushButton* button : std::as_const(m_buttons))
        button->setEnabled(!busy);
}

QCoro::Task<> BackupScreen::backupNow()
{
    if (m_busy)
        co_return;
    QPointer<BackupScreen> self(this);
    setBusy(true);
    try {
        const BackupInfo made = co_await BackupService::createBackup();
        if (self)
            Snackbar::showSuccess(this, u"백업했습니다: "_s + QFileInfo(made.path).fileName());
    } catch (const AppError& e) {
        if (self)
            Snackbar::showFailure(this, u"백업하지 못했습니다. "_s + e.displayText());
    }
    if (!self)
        co_return;
    // Reached after success and failure alike. The reload is started without being awaited and
    // runs on by itself.
    setBusy(false);
    load();
}

// The path is taken by value because the coroutine still needs it after suspending, when a
// caller's reference could be gone.
QCoro::Task<> BackupScreen::exportTo(QString path)
{
    if (m_busy)
        co_return;
    QPointer<BackupScreen> self(this);
    setBusy(true);
    try {
        co_await BackupService::exportTo(path);
        if (self)
            Snackbar::showSuccess(this, u"내보냈습니다: "_s + QDir::toNativeSeparators(path));
    } catch (const AppError& e) {
        if (self)
            Snackbar::showFailure(this, u"내보내지 못했습니다. "_s + e.displayText());
    }
    if (self)
        setBusy(false);
}

QCoro::Task<> BackupScreen::restoreFrom(QString path)
{
    if (m_busy)
        co_return;
    QPointer<BackupScreen> self(this);
    // Busy stays set through the check, the question and the restore, so no second operation can
    // begin while the user is deciding. Each exit that leaves the screen alive must clear it, or
    // the buttons stay disabled.
    setBusy(true);
    // The file is checked before the question, so a refused file is never offered for restoring.
    BackupInfo source;
    try {
        source = co_await BackupService::inspect(path);
    } catch (const AppError& e) {
        if (self) {
            setBusy(false);
            showMessage(this, u"이 파일로 복원할 수 없습니다.\n"_s + e.message());
        }
        co_return;
    }
    if (!self)
        co_return;
    const QString when = BackupTableModel::timeText(source.takenAt);
    const bool confirmed = co_await confirmAction(
        this, u"백업 복원"_s,
        when + u" 백업("_s + QFileInfo(path).fileName() +
            u")으로 복원하시겠습니까?\n지금의 데이터는 먼저 백업한 뒤 이 백업의 내용으로 바뀝니다."_s,
        u"복원"_s, u"confirmRestoreButton"_s);
    if (!self)
        co_return;
    if (!confirmed) {
        setBusy(false);
        co_return;
    }
    bool restored = false;
    try {
        // The result describes the backup taken of the data being replaced, and the success notice
        // names that file so the user can get back to it.
        const BackupInfo before = co_await BackupService::restore(path);
        if (!self)
            co_return;
        restored = true;
        Snackbar::showSuccess(this, when + u" 백업으로 복원했습니다. 복원 전 데이터는 "_s +
                                        QFileInfo(before.path).fileName() + u"에 있습니다."_s);
    } catch (const AppError& e) {
        if (!self)
            co_return;
        showMessage(this, u"복원하지 못했습니다.\n"_s + e.message());
    }
    // The busy state is released before the signal, so its receivers find the screen usable. The
    // signal is sent only after a successful restore, but the list is reloaded in both cases.
    setBusy(false);
    if (restored)
        emit databaseReplaced();
    load();
}

void BackupScreen::restoreSelected()
{
    // With nothing selected the current row is -1, and the code counts on backupAt to answer that
    // with nullptr.
    const BackupInfo* backup = m_model->backupAt(m_table->currentIndex().row());
    if (!backup) {
        Snackbar::showFailure(this, u"복원할 백업을 목록에서 고르세요."_s);
        return;
    }
    restoreFrom(backup->path);
}

QFileDialog* BackupScreen::openExportDialog()
{
    QString folder;
    // If the documents folder can't be found, the name stays empty and the dialog opens in its
    // default place.
    try {
        folder = Paths::documentsDir();
    } catch (const AppError&) {
    }
    auto* dialog = new QFileDialog(this, u"데이터베이스 파일로 내보내기"_s, folder);
    dialog->setObjectName(u"exportFileDialog"_s);
    // The dialog deletes itself on closing, so the returned pointer is good only while it is open.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(u"Quorvan 데이터베이스 (*.db)"_s);
    // A name typed without an extension gets one: "march" becomes "march.db".
    dialog->setDefaultSuffix(u"db"_s);
    // The date comes from the service's clock; 5 March 2024 would suggest "invoices-20240305.db".
    dialog->selectFile(u"invoices-"_s + BackupService::clock()().toString(u"yyyyMMdd"_s) + u".db"_s);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& file) {
        if (!file.isEmpty())
            exportTo(file);
    });
    // Returns at once without waiting for a choice. Cancelling emits no fileSelected, so nothing
    // is exported.
    dialog->open();
    return dialog;
}

QFileDialog* BackupScreen::openImportDialog()
{
    QString folder;
    try {
        folder = Paths::documentsDir();
    } catch (const AppError&) {
    }
    auto* dialog = new QFileDialog(this, u"복원할 파일 선택"_s, folder);
    dialog->setObjectName(u"importFileDialog"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // The second filter lets a file with another extension be picked; restoreFrom inspects its
    // content before asking for confirmation.
    dialog->setNameFilter(u"Quorvan 데이터베이스 (*.db);;모든 파일 (*)"_s);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& file) {
        if (!file.isEmpty())
            restoreFrom(file);
    });
    dialog->open();
    return dialog;
}
