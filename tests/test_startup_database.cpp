// Books that cannot be opened at start-up: the program shows one message naming the file and the reason instead
// of an empty window, and writes nothing to the file. The program itself is started, as a user starts it.
#include "ui/shell/database_failure.h"

#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class TestStartupDatabase : public QObject {
    Q_OBJECT
    TestSupport::FreshDocumentsDir m_documents;

private slots:
    void initTestCase() { QVERIFY(m_documents.use()); }

    void unopenableBooksAreReportedNotShown_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("text in place of the books") << u"text"_s << u"SQLite 데이터베이스 파일이 아닙니다"_s;
        QTest::newRow("a folder in place of the file") << u"folder"_s << u"같은 이름의 폴더가 있습니다"_s;
        QTest::newRow("a file this user may not read") << u"unreadable"_s << u"읽기 권한이 없습니다"_s;
    }
    void unopenableBooksAreReportedNotShown()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir documents;
        QVERIFY(documents.isValid());
        const QString folder = QDir(documents.path()).filePath(u"Quorvan"_s);
        const QString books = QDir(folder).filePath(u"invoices.db"_s);
        QVERIFY(QDir().mkpath(folder));
        if (kind == u"folder"_s) {
            QVERIFY(QDir().mkpath(books));
        } else {
            QFile file(books);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("SQLite format 2 is not what this is; a note someone saved under the books' name.\n");
            file.close();
        }
        QString program = QString::fromUtf8(QUORVAN_APP_PATH);
        QStringList arguments;
        if (kind == u"unreadable"_s) {
            // The books of another user: theirs alone, in a folder this user may enter.
            QVERIFY(QFile::setPermissions(books, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
            const auto enterable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                   QFileDevice::ReadOther | QFileDevice::ExeOther;
            QVERIFY(QFile::setPermissions(documents.path(), enterable));
            QVERIFY(QFile::setPermissions(folder, enterable));
            // Run as the system's unprivileged user, who is not the owner; a user other than the superuser is
            // already one who may not read the file.
            if (QFileInfo(books).isReadable() && QFileInfo(books).ownerId() == 0) {
                if (QStandardPaths::findExecutable(u"setpriv"_s).isEmpty())
                    QSKIP("setpriv is needed to start the program as another user");
                const QStringList asOther = {u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s};
                // A build under a private folder (a home folder of 0700) cannot be started by that user at all.
                QProcess probe;
                probe.start(u"setpriv"_s, asOther + QStringList{u"sh"_s, u"-c"_s, u"test -x \"$0\" && test -x \"$1\""_s,
                                                                program, folder});
                if (!probe.waitForFinished(10000) || probe.exitCode() != 0)
                    QSKIP("the unprivileged user cannot reach the program or the folder here");
                arguments = asOther + QStringList{program};
                program = u"setpriv"_s;
            } else if (QFileInfo(books).isReadable()) {
                QSKIP("the books' owner is the user running the test");
            }
        }
        const QByteArray before = contentOf(books);

        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QUORVAN_DOCUMENTS_DIR"_s, documents.path());
        env.insert(u"XDG_CONFIG_HOME"_s, QDir(documents.path()).filePath(u"config"_s));
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        app.setProcessEnvironment(env);
        app.start(program, arguments);
        QVERIFY(app.waitForStarted());
        QString shown;
        const bool reported = QTest::qWaitFor(
            [&] {
                shown += QString::fromUtf8(app.readAllStandardError());
                return shown.contains(u"시작하세요"_s) || app.state() == QProcess::NotRunning;
            },
            30000);
        // The message waits for its reader: the program has not gone on to anything else.
        const bool stillWaiting = app.state() == QProcess::Running;
        app.kill();
        app.waitForFinished(5000);
        QVERIFY2(reported && stillWaiting, qPrintable(shown));
        QVERIFY2(shown.contains(u"장부 파일을 열 수 없습니다"_s), qPrintable(shown));
        QVERIFY2(shown.contains(QDir::toNativeSeparators(books)), qPrintable(shown));
        QVERIFY2(shown.contains(reason), qPrintable(shown));
        // Nothing written: the file as it was, no backup, nothing beside it but the one-copy lock.
        QCOMPARE(contentOf(books), before);
        QStringList beside = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        beside.removeOne(u"invoices.db.lock"_s); // another user cannot make it
        QCOMPARE(beside, QStringList{u"invoices.db"_s});
    }

    // The message closes by keyboard and fits the smallest screen the program supports.
    void theMessageClosesByKeyboard()
    {
        const QString path = m_documents.filePath(u"Quorvan/invoices.db"_s);
        QPointer<QMessageBox> box =
            DatabaseFailure::makeBox(path, u"file is not a database Unable to execute statement"_s);
        box->open();
        QVERIFY(QTest::qWaitForWindowExposed(box));
        QVERIFY(box->text().contains(QDir::toNativeSeparators(path)));
        QVERIFY(box->text().contains(u"SQLite 데이터베이스 파일이 아닙니다"_s));
        QVERIFY(box->sizeHint().width() <= 1024 && box->sizeHint().height() <= 640);
        if (!qEnvironmentVariableIsEmpty("QUORVAN_SHOT_DIR"))
            box->grab().save(QDir(qEnvironmentVariable("QUORVAN_SHOT_DIR")).filePath(u"database_failure.png"_s));
        QTest::keyClick(box, Qt::Key_Return);
        QTRY_VERIFY(!box);
    }
};

QTEST_MAIN(TestStartupDatabase)
#include "test_startup_database.moc"
