/*
 * Checks that one copy of the program at a time holds a database, using both the real program in a
 * child process and SingleInstance objects in this one. The path given to SingleInstance decides
 * its lock file and socket name, so equal paths compete and a temporary folder keeps a test apart
 * from the others. A claim comes first and either takes the lock or reports Secondary; the holder
 * then listens, and a second start reaches it over that socket.
 */
#include "db/db_helper.h"
#include "fakes/fake_tray.h"
#include "platform/single_instance.h"
#include "support/test_support.h"
#include "ui/shell/home_shell.h"

#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {
constexpr int startTimeoutMs = 30000;

// The application in a documents folder of its own, without a screen.
void startApp(QProcess& process, const QString& documentsDir, const QStringList& arguments = {})
{
    // Starts from the system's values because setProcessEnvironment replaces the child's whole
    // environment; with the two settings alone it would lack things such as its search path.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QUORVAN_DOCUMENTS_DIR"_s, documentsDir);
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QString::fromUtf8(QUORVAN_APP_PATH), arguments);
}

// Only tries the connection, for at most 200 ms, and drops it without sending a request, so a
// probe does not ask the running copy to come to the front.
bool answers(const QString& serverName)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    const bool connected = socket.waitForConnected(200);
    socket.abort();
    return connected;
}
} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
    TestSupport::FreshDocumentsDir m_documents;
    // A member rather than a local, so that cleanup can still end the process when a failed check
    // leaves a test early.
    QProcess m_app;

private slots:
    void initTestCase() { QVERIFY(m_documents.use()); }

    void cleanup()
    {
        // No test leaves a copy of the application running.
        if (m_app.state() != QProcess::NotRunning) {
            m_app.kill();
            m_app.waitForFinished(5000);
        }
    }

    void secondStartRaisesTheFirstAndEnds_data()
    {
        QTest::addColumn<bool>("inTray");
        QTest::newRow("minimised") << false;
        QTest::newRow("in the tray") << true;
    }
    void secondStartRaisesTheFirstAndEnds()
    {
        QFETCH(bool, inTray);
        SingleInstance first(DbHelper::databasePath());
        QCOMPARE(first.claim(), SingleInstance::Claim::Primary);
        first.listen();
        HomeShell shell;
        connect(&first, &SingleInstance::activationRequested, &shell, &HomeShell::bringToFront);
        QSignalSpy asked(&first, &SingleInstance::activationRequested);
        if (inTray) {
            Fakes::useFakeTray();
            QVERIFY(shell.startInBackground());
            QVERIFY(!shell.isVisible());
        } else {
            shell.showMinimized();
            QTRY_VERIFY(shell.windowState() & Qt::WindowMinimized);
        }

        // The child gets the documents folder of this process, so it works out the same database
        // path and meets the lock that first holds.
        startApp(m_app, qEnvironmentVariable("QUORVAN_DOCUMENTS_DIR"));
        QVERIFY(m_app.waitForStarted(startTimeoutMs));
        // Waited for with the event loop running, so that this copy can answer.
        QTRY_VERIFY_WITH_TIMEOUT(m_app.state() == QProcess::NotRunning, startTimeoutMs);
        QCOMPARE(m_app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_app.exitCode(), 0);
        QTRY_COMPARE(asked.count(), 1);
        QVERIFY(!(shell.windowState() & Qt::WindowMinimized));
        QVERIFY(shell.isVisible());
        QVERIFY(!shell.isInTray());
        Fakes::useSystemTray();
    }

    void aLiveLockHoldsAndACrashedOneIsTakenOver()
    {
        QTemporaryDir other;
        QVERIFY(other.isValid());
        const QString database = other.filePath(u"Quorvan/invoices.db"_s);
        startApp(m_app, other.path());
        QVERIFY(m_app.waitForStarted(startTimeoutMs));
        const QString server = SingleInstance(database).serverName();
        // An answer shows that the child already holds the lock and listens. Claiming before that
        // could win the lock and turn the roles round.
        QTRY_VERIFY_WITH_TIMEOUT(answers(server), startTimeoutMs);

        {
            SingleInstance second(database);
            QCOMPARE(second.claim(), SingleInstance::Claim::Secondary);
        }
        QCOMPARE(m_app.state(), QProcess::Running);

        // A crash: the lock file and the socket's name stay behind.
        m_app.kill();
        QVERIFY(m_app.waitForFinished(5000));
        SingleInstance after(database);
        // The file is still there, yet the claim below succeeds: what counts is a living holder,
        // not the file's existence.
        QVERIFY(QFileInfo::exists(after.lockFilePath()));
        QCOMPARE(after.claim(), SingleInstance::Claim::Primary);
        QVERIFY(!answers(server));
        after.listen();
        QVERIFY(answers(server));
        QSignalSpy asked(&after, &SingleInstance::activationRequested);
        {
            // The lock is held per object, not per process: a second claim is refused even though
            // the holder lives in this same process.
            SingleInstance third(database);
            QCOMPARE(third.claim(), SingleInstance::Claim::Secondary);
        }
        // Only the known request raises the window.
        QLocalSocket stranger;
        stranger.connectToServer(server);
        QVERIFY(stranger.waitForConnected(2000));
        stranger.write("delete everything\n");
        stranger.flush();
        QTRY_COMPARE(stranger.state(), QLocalSocket::UnconnectedState);
        // Counted after the disconnect, when the stranger's text has been dealt with. The 0 also
        // covers the third copy above: a refused claim alone does not ask the holder to show
        // itself.
        QCOMPARE(asked.count(), 0);
    }

    // The login start's option is known to the program; with no tray here it starts as usual and holds the lock.
    void backgroundOptionWithoutTrayStartsAsUsual()
    {
        QTemporaryDir other;
        QVERIFY(other.isValid());
        startApp(m_app, other.path(), {u"--background"_s});
        QVERIFY(m_app.waitForStarted(startTimeoutMs));
        const QString server = SingleInstance(other.filePath(u"Quorvan/invoices.db"_s)).serverName();
        // The wait also ends when the program quits, so a failed start is reported by the next
        // check instead of after the full timeout.
        QTRY_VERIFY_WITH_TIMEOUT(answers(server) || m_app.state() == QProcess::NotRunning, startTimeoutMs);
        QCOMPARE(m_app.state(), QProcess::Running);
    }

    // The note is written over the last holder's: a longer one left behind must not trail after it.
    void takingTheLockLeavesOnlyThisCopysNote()
    {
        QTemporaryDir other;
        QVERIFY(other.isValid());
        QVERIFY(QDir(other.path()).mkpath(u"Quorvan"_s));
        const QString database = other.filePath(u"Quorvan/invoices.db"_s);
        SingleInstance current(database);
        {
            // The inner scope closes the file, so all 331 bytes are written before the claim. Any
            // left over would show in the comparison of the whole content below.
            QFile stale(current.lockFilePath());
            QVERIFY(stale.open(QIODevice::WriteOnly));
            stale.write(QByteArray(300, 'x') + "\nan older and much longer note\n");
        }
        QCOMPARE(current.claim(), SingleInstance::Claim::Primary);
        QFile note(current.lockFilePath());
        QVERIFY(note.open(QIODevice::ReadOnly));
        QCOMPARE(note.readAll(), QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                                     QCoreApplication::applicationName().toUtf8() + '\n');
    }

    // A copy of an earlier version guards the same file with QLockFile: the two still keep each other out.
    void anEarlierVersionsLockFileStillExcludes()
    {
        QTemporaryDir other;
        QVERIFY(other.isValid());
        QVERIFY(QDir(other.path()).mkpath(u"Quorvan"_s));
        const QString database = other.filePath(u"Quorvan/invoices.db"_s);
        {
            // Held until the end of this scope, so the claim inside is refused and the one after
            // it finds the lock free.
            QLockFile earlier(SingleInstance(database).lockFilePath());
            QVERIFY(earlier.tryLock(0));
            SingleInstance current(database);
            QCOMPARE(current.claim(), SingleInstance::Claim::Secondary);
        }
        SingleInstance current(database);
        QCOMPARE(current.claim(), SingleInstance::Claim::Primary);
        QLockFile earlier(current.lockFilePath());
        // The other direction: while current holds the lock, QLockFile must fail at once, as a
        // timeout of 0 does not wait.
        QVERIFY(!earlier.tryLock(0));
    }
};

QTEST_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
