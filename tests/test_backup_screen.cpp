/*
 * Drives the backup and restore screen, alone in a window or inside the whole shell, and compares
 * what it shows with the files in the backup folder and the rows in the database. The service's
 * clock is replaced by one that reads m_now, so file names and day changes are exact. init()
 * empties the backup folder and the invoices before each test, which lets names and counts be
 * compared whole. Tests that open the screen in the shell wait for the start-up backup first,
 * because it writes into the same folder. Loads, restores and dialogs come asynchronously, hence
 * the waiting on signals and busy flags.
 */
#include "db/db_helper.h"
#include "services/backup_service.h"
#include "support/test_support.h"
#include "ui/settings/backup_screen.h"
#include "ui/settings/backup_table_model.h"
#include "ui/shell/home_shell.h"
#include "widgets/data_table.h"
#include "widgets/snackbar.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace TestSupport;

namespace {
// Empty when there is no snackbar for w or when it is hidden, so callers can compare the text
// without a null check.
QString noticeText(QWidget* w)
{
    Snackbar* notice = Snackbar::current(w);
    return notice && notice->isVisible() ? notice->text() : QString();
}
} // namespace

class TestBackupScreen : public QObject {
    Q_OBJECT
    FreshDocumentsDir m_documents;
    // Holds the files that are chosen for import and export. init() does not clear it, and it is
    // deleted together with the test object.
    QTemporaryDir m_files;
    // The time the backup service sees. It moves only when a test assigns it; init() puts it back
    // to 10:00 on 2025-03-01.
    QDateTime m_now;

    // The shell, shown at its smallest size, with the backup screen after its first load and the start-up backup.
    static BackupScreen* openInShell(HomeShell& shell)
    {
        // The spy is attached before show(), since a signal sent earlier would not be counted and
        // the wait would time out.
        QSignalSpy started(&shell, &HomeShell::startupBackupDone);
        shell.resize(1024, 640);
        shell.show();
        // QVERIFY and QTRY_ macros leave the function with a bare return, which does not compile
        // in one that returns a pointer. A timeout is passed on as nullptr for the caller to
        // check.
        if (!QTest::qWaitFor([&] { return started.count() == 1; }))
            return nullptr;
        shell.navigateTo(4, 3);
        auto* screen = qobject_cast<BackupScreen*>(shell.currentScreen());
        if (!screen)
            return nullptr;
        return QTest::qWaitFor([&] { return !screen->isLoading(); }) ? screen : nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_documents.use());
        QVERIFY(m_files.isValid());
        // The lambda reads m_now at every call, so a test changes the time by assigning the
        // member, without installing the clock again.
        BackupService::clock() = [this] { return m_now; };
        wait(DbHelper::open());
    }

    void init()
    {
        // Takes away the folder itself, not just its files: startupBackupFailureShowsRed() puts a
        // plain file at this very path.
        QDir(BackupService::backupsDir()).removeRecursively();
        deleteAllInvoices();
        m_now = at(u"2025-03-01 10:00:00"_s);
    }

    void menuEntry_data()
    {
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("side");
        QTest::addColumn<QString>("identity");
        QTest::addColumn<QString>("name");
        // Index of the highlighted tile, or -1 when the side index asked for was out of range.
        QTest::addColumn<int>("highlight");
        QTest::newRow("its own index") << 4 << 3 << u"screen_4_3"_s << u"기초설정 > 백업/복원"_s << 3;
        // Only the group is out of range here: 9 becomes 4 and the side index 3 is kept, so the
        // result equals that of 4 and 3.
        QTest::newRow("group clamped") << 9 << 3 << u"screen_4_3"_s << u"기초설정 > 백업/복원"_s << 3;
        // Indexes beyond the group clamp as the assistant knows them.
        QTest::newRow("item above range") << 4 << 9 << u"screen_4_2"_s << u"기초설정 > 메신저설정"_s << -1;
        QTest::newRow("item below range") << 4 << -1 << u"screen_4_0"_s << u"기초설정 > 회사정보"_s << -1;
    }
    void menuEntry()
    {
        QFETCH(int, top);
        QFETCH(int, side);
        QFETCH(QString, identity);
        QFETCH(QString, name);
        QFETCH(int, highlight);
        HomeShell shell;
        shell.navigateTo(top, side);
        QCOMPARE(shell.currentScreenIdentity(), identity);
        QCOMPARE(shell.currentScreenName(), name);
        QCOMPARE(shell.highlightedTile(), highlight);
        // Checked in both directions: the backup screen for screen_4_3, and a screen of another
        // class for the other identities.
        QCOMPARE(qobject_cast<BackupScreen*>(shell.currentScreen()) != nullptr, identity == u"screen_4_3"_s);
        auto* tile = shell.findChild<QPushButton*>(u"navTile3"_s);
        QVERIFY(tile);
        QVERIFY(tile->text().endsWith(u"백업/복원"_s));
        QVERIFY(!shell.findChild<QPushButton*>(u"navTile4"_s));
    }

    void startupBacksUpOnceADay()
    {
        addInvoice({.supply = 1000});
        // Returns the shell once its start-up backup step is over, or nullptr on a timeout. The
        // signal also comes when no backup was due, which is why the second start below can wait
        // for it.
        const auto start = [] {
            auto shell = std::make_unique<HomeShell>();
            QSignalSpy done(shell.get(), &HomeShell::startupBackupDone);
            shell->show();
            return QTest::qWaitFor([&] { return done.count() == 1; }) ? std::move(shell) : nullptr;
        };
        // The returned shell is a temporary and is destroyed at the end of this statement, so the
        // next start is a separate one.
        QVERIFY(start());
        QCOMPARE(backupNames(), QStringList{u"invoices-20250301-100000-000.db"_s});
        m_now = at(u"2025-03-01 21:00:00"_s);
        QVERIFY(start());
        QCOMPARE(backupNames().size(), 1);
        m_now = at(u"2025-03-02 07:00:00"_s);
        const auto shell = start();
        QVERIFY(shell);
        QCOMPARE(backupNames(),
                 (QStringList{u"invoices-20250301-100000-000.db"_s, u"invoices-20250302-070000-000.db"_s}));
        // A start-up backup that succeeds stays silent; only a failure is told.
        QVERIFY(noticeText(shell.get()).isEmpty());
    }

    void startupBackupFailureShowsRed()
    {
        // With a plain file where the folder belongs, no backup can be written. init() has just
        // removed the folder, so the name is free.
        QFile blocker(BackupService::backupsDir());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        HomeShell shell;
        QSignalSpy done(&shell, &HomeShell::startupBackupDone);
        shell.show();
        QTRY_COMPARE(done.count(), 1);
        QVERIFY2(noticeText(&shell).startsWith(u"자동 백업을 하지 못했습니다."_s), qPrintable(noticeText(&shell)));
        QCOMPARE(Snackbar::current(&shell)->kind(), Snackbar::Kind::Failure);
        // Frees the path again for the tests that follow, which need a folder there.
        QVERIFY(QFile::remove(BackupService::backupsDir()));
    }

    void listsBackupsAndBacksUpNow()
    {
        QWidget window;
        auto* screen = new BackupScreen(&window);
        // Follows the model through its signals and fails the test if rows or indexes become
        // inconsistent during the two loads.
        QAbstractItemModelTester tester(screen->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy loaded(screen, &BackupScreen::loaded);
        showInWindow(window, screen, {1024 - 200, 600});
        QTRY_COMPARE(loaded.count(), 1);
        const auto* model = screen->model();
        QCOMPARE(model->rowCount(), 0);
        QCOMPARE(shownPlaceholder(model), u"백업이 없습니다."_s);

        addInvoice({.supply = 1000});
        wait(BackupService::createBackup());
        addInvoice({.supply = 2000});
        // One document against two invoices: with different numbers, swapped count columns would
        // be noticed.
        execSql(u"INSERT INTO documents (doc_type, doc_date) VALUES ('견적서', '2025-03-01')"_s);
        m_now = at(u"2025-03-02 09:05:00"_s);
        clickButton(screen, u"backupNowButton"_s);
        // One load for opening the screen and one after the button. The backup made through the
        // service above is expected to cause none, but its row arrives with this load.
        QTRY_COMPARE(loaded.count(), 2);
        QCOMPARE(noticeText(screen), u"백업했습니다: invoices-20250302-090500-000.db"_s);
        QCOMPARE(model->rowCount(), 2);
        // Newest first: time, file, size, invoices, documents.
        QCOMPARE(rowTexts(model, 0, BackupTableModel::Size),
                 (QStringList{u"2025-03-02 09:05:00"_s, u"invoices-20250302-090500-000.db"_s}));
        QCOMPARE(cellText(model, 0, BackupTableModel::Invoices), u"2"_s);
        QCOMPARE(cellText(model, 0, BackupTableModel::Documents), u"1"_s);
        QCOMPARE(cellText(model, 1, BackupTableModel::TakenAt), u"2025-03-01 10:00:00"_s);
        QCOMPARE(cellText(model, 1, BackupTableModel::Invoices), u"1"_s);
        QCOMPARE(cellText(model, 1, BackupTableModel::Documents), u"0"_s);
        const qint64 size =
            QFileInfo(QDir(BackupService::backupsDir()).filePath(u"invoices-20250301-100000-000.db"_s)).size();
        // The cell shows a text in kB, while RawValueRole holds the exact bytes, compared here
        // with the file on disk.
        QCOMPARE(model->index(1, BackupTableModel::Size).data(DataTableModel::RawValueRole).toLongLong(), size);
        QVERIFY(cellText(model, 1, BackupTableModel::Size).endsWith(u" kB"_s));
        QCOMPARE(actionsOf(model, 0, BackupTableModel::Actions), QStringList{u"복원"_s});
        // The value may carry a vertical flag too, so only the bit for the right side is compared.
        QCOMPARE(model->index(0, BackupTableModel::Invoices).data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
                     Qt::AlignRight,
                 Qt::AlignRight);
        // init() clears the invoices but not the documents, so this row would be counted in later
        // tests.
        execSql(u"DELETE FROM documents"_s);
    }

    void restoreAsksThenReplacesAndRenewsTheScreen_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("confirmed by button") << true << false;
        QTest::newRow("confirmed by Enter on the row") << true << true;
        QTest::newRow("cancelled") << false << false;
    }
    // The backup holds one invoice, the books three. Confirmed, the books go back to one and the
    // three are kept in a new backup of 11:00; cancelled, three invoices and one backup remain.
    void restoreAsksThenReplacesAndRenewsTheScreen()
    {
        QFETCH(bool, confirm);
        QFETCH(bool, byKeyboard);
        addInvoice({.supply = 1000});
        wait(BackupService::createBackup());
        addInvoice({.supply = 2000});
        addInvoice({.supply = 3000});
        // Still the same day, so the start-up backup finds the one of 10:00 and writes none. Row 0
        // is therefore the backup to restore.
        m_now = at(u"2025-03-01 11:00:00"_s);

        HomeShell shell;
        // A QPointer becomes null when its object is destroyed; that is how the test sees below
        // that the screen was replaced.
        QPointer<BackupScreen> screen = openInShell(shell);
        QVERIFY(screen);
        DataTable* table = screen->table();
        table->setFocus();
        table->setCurrentIndex(screen->model()->index(0, 0));
        if (byKeyboard)
            QTest::keyClick(table, Qt::Key_Return);
        else
            clickButton(screen, u"restoreButton"_s);
        auto* dialog = waitForChild<QDialog>(screen, u"confirmDialog"_s);
        QVERIFY(dialog);
        const QString question = dialog->findChild<QLabel*>(u"confirmTextLabel"_s)->text();
        QVERIFY2(question.startsWith(u"2025-03-01 10:00:00 백업"_s), qPrintable(question));
        clickButton(dialog, confirm ? u"confirmRestoreButton"_s : u"cancelButton"_s);

        if (!confirm) {
            QTRY_VERIFY(!screen->isBusy());
            // The same object is still shown: without a restore there is nothing to renew.
            QVERIFY(screen == shell.currentScreen());
            QCOMPARE(countRows(u"invoices"_s), 3);
            QCOMPARE(backupNames().size(), 1);
            return;
        }
        // The shown screen is created anew and reads the restored file.
        QTRY_VERIFY(!screen);
        auto* renewed = qobject_cast<BackupScreen*>(shell.currentScreen());
        QVERIFY(renewed);
        QTRY_VERIFY(!renewed->isLoading());
        QCOMPARE(countRows(u"invoices"_s), 1);
        QCOMPARE(backupNames(),
                 (QStringList{u"invoices-20250301-100000-000.db"_s, u"invoices-20250301-110000-000.db"_s}));
        QCOMPARE(renewed->model()->rowCount(), 2);
        // The backup taken first holds the data as it was.
        QCOMPARE(cellText(renewed->model(), 0, BackupTableModel::Invoices), u"3"_s);
        // Looked up on the shell, because the screen that started the restore no longer exists.
        QVERIFY2(noticeText(&shell).startsWith(u"2025-03-01 10:00:00 백업으로 복원했습니다."_s),
                 qPrintable(noticeText(&shell)));
        QCOMPARE(Snackbar::current(&shell)->kind(), Snackbar::Kind::Success);
    }

    void restoreNeedsASelection()
    {
        // The list must not be empty, so that the refusal is about the missing selection and not
        // about missing backups.
        wait(BackupService::createBackup());
        HomeShell shell;
        BackupScreen* screen = openInShell(shell);
        QVERIFY(screen);
        clickButton(screen, u"restoreButton"_s);
        QCOMPARE(noticeText(screen), u"복원할 백업을 목록에서 고르세요."_s);
        QVERIFY(!screen->findChild<QDialog*>(u"confirmDialog"_s));
    }

    void importRefusesAForeignFile()
    {
        addInvoice({.supply = 1000});
        const QString text = m_files.filePath(u"장부.db"_s);
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a database\n");
        file.close();

        HomeShell shell;
        BackupScreen* screen = openInShell(shell);
        QVERIFY(screen);
        // Read after the start-up backup has added its own file, so any further name would come
        // from the import.
        const QStringList backupsBefore = backupNames();
        clickButton(screen, u"importFileButton"_s);
        auto* chooser = waitForChild<QFileDialog>(screen, u"importFileDialog"_s);
        QVERIFY(chooser);
        chooser->selectFile(text);
        // accept() is protected in QFileDialog but public in QDialog. The cast makes the call
        // compile, and since the function is virtual, QFileDialog's own version still runs.
        static_cast<QDialog*>(chooser)->accept();
        auto* message = waitForChild<QDialog>(screen, u"messageDialog"_s);
        QVERIFY(message);
        const QString reason = message->findChild<QLabel*>(u"messageTextLabel"_s)->text();
        QVERIFY2(reason.contains(u"SQLite 데이터베이스가 아닙니다"_s), qPrintable(reason));
        // The file is checked before anything is asked, so a foreign file never gets as far as the
        // confirmation.
        QVERIFY(!screen->findChild<QDialog*>(u"confirmDialog"_s));
        QVERIFY(!screen->isBusy());
        QCOMPARE(countRows(u"invoices"_s), 1);
        QCOMPARE(backupNames(), backupsBefore);
        QVERIFY(screen == shell.currentScreen());
    }

    void exportThroughTheSaveDialog()
    {
        addInvoice({.supply = 1000});
        addInvoice({.supply = 2000});
        HomeShell shell;
        BackupScreen* screen = openInShell(shell);
        QVERIFY(screen);
        clickButton(screen, u"exportFileButton"_s);
        auto* chooser = waitForChild<QFileDialog>(screen, u"exportFileDialog"_s);
        QVERIFY(chooser);
        QCOMPARE(chooser->acceptMode(), QFileDialog::AcceptSave);
        const QString target = m_files.filePath(u"내보내기.db"_s);
        chooser->selectFile(target);
        static_cast<QDialog*>(chooser)->accept();
        QTRY_COMPARE(noticeText(screen), u"내보냈습니다: "_s + QDir::toNativeSeparators(target));
        // Reading the target back shows that the notice stands for a complete file with both
        // invoices.
        QCOMPARE(wait(BackupService::inspect(target)).invoiceCount, 2);
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included below it;
// without that the program does not link.
QTEST_MAIN(TestBackupScreen)
#include "test_backup_screen.moc"
