#include "core/errors.h"
#include "db/db_helper.h"
#include "services/backup_service.h"
#include "support/test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace TestSupport;

namespace {
QByteArray fileHash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Runs SQL on a file of its own, outside the application's connection.
bool writeDatabase(const QString& path, const QStringList& statements)
{
    const QString name = u"test_foreign_file"_s;
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(path);
        ok = db.open();
        for (const QString& sql : statements) {
            QSqlQuery query(db);
            if (ok && !query.exec(sql)) {
                qWarning() << sql << query.lastError().text();
                ok = false;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// Invoices and documents a file holds, read through a connection of its own.
std::pair<qint64, qint64> countsIn(const QString& path)
{
    const BackupInfo info = wait(BackupService::inspect(path));
    return {info.invoiceCount, info.documentCount};
}

QString refusalOf(const QFuture<BackupInfo>& future)
{
    try {
        wait(future);
    } catch (const AppError& e) {
        return e.message();
    }
    return {};
}
} // namespace

class TestBackupService : public QObject {
    Q_OBJECT
    FreshDocumentsDir m_documents;
    QTemporaryDir m_files;
    QDateTime m_now;

    void removeBackups() { QDir(BackupService::backupsDir()).removeRecursively(); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_documents.use());
        QVERIFY(m_files.isValid());
        BackupService::clock() = [this] { return m_now; };
        wait(DbHelper::open());
    }

    void init()
    {
        removeBackups();
        deleteAllInvoices();
        execSql(u"DELETE FROM documents"_s);
    }

    void namesCarryTheirTime_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("takenAt");
        QTest::newRow("backup") << u"invoices-20250301-093005.db"_s << u"2025-03-01 09:30:05"_s;
        QTest::newRow("half written") << u"invoices-20250301-093005.db.part"_s << QString();
        QTest::newRow("short date") << u"invoices-2025031-093005.db"_s << QString();
        QTest::newRow("month 13") << u"invoices-20251301-093005.db"_s << QString();
        QTest::newRow("the database") << u"invoices.db"_s << QString();
    }
    void namesCarryTheirTime()
    {
        QFETCH(QString, name);
        QFETCH(QString, takenAt);
        const auto parsed = BackupService::takenAtOf(name);
        QCOMPARE(parsed.has_value(), !takenAt.isEmpty());
        if (parsed) {
            QCOMPARE(*parsed, at(takenAt));
            QCOMPARE(BackupService::fileNameFor(*parsed), name);
        }
    }

    void onePerDayOnADayChange()
    {
        addInvoice({.supply = 1000});
        m_now = at(u"2025-03-01 10:00:00"_s);
        const auto first = wait(BackupService::backupIfDue());
        QVERIFY(first);
        QCOMPARE(QFileInfo(first->path).fileName(), u"invoices-20250301-100000.db"_s);
        QCOMPARE(first->invoiceCount, 1);

        m_now = at(u"2025-03-01 23:59:59"_s);
        QVERIFY(!wait(BackupService::backupIfDue()));
        QCOMPARE(backupNames(), QStringList{u"invoices-20250301-100000.db"_s});

        // Less than 24 hours later, but another day.
        m_now = at(u"2025-03-02 00:00:01"_s);
        QVERIFY(wait(BackupService::backupIfDue()));
        m_now = at(u"2025-03-02 18:00:00"_s);
        QVERIFY(!wait(BackupService::backupIfDue()));
        // A clock set back finds a newer backup and writes none.
        m_now = at(u"2025-02-27 12:00:00"_s);
        QVERIFY(!wait(BackupService::backupIfDue()));
        QCOMPARE(backupNames(), (QStringList{u"invoices-20250301-100000.db"_s, u"invoices-20250302-000001.db"_s}));
    }

    void keepsTheNewestThirtyAndRestoresTheOldest()
    {
        m_now = at(u"2025-01-01 09:00:00"_s);
        QStringList made;
        for (int i = 0; i <= BackupService::keepCount; ++i) {
            // Backup i holds i invoices.
            if (i > 0)
                addInvoice({.supply = 100});
            made.append(QFileInfo(wait(BackupService::createBackup()).path).fileName());
            m_now = m_now.addSecs(3600 * 7);
        }
        // The 31st backup dropped the first.
        QCOMPARE(backupNames(), made.mid(1));
        const QList<BackupInfo> listed = wait(BackupService::listBackups());
        QCOMPARE(listed.size(), BackupService::keepCount);
        QCOMPARE(QFileInfo(listed.first().path).fileName(), made.last()); // newest first
        QCOMPARE(listed.first().invoiceCount, BackupService::keepCount);
        QCOMPARE(listed.last().invoiceCount, 1);

        // Restoring the oldest backs up first, which prunes the oldest: the copy is taken before that.
        const QString oldest = listed.last().path;
        const BackupInfo before = wait(BackupService::restore(oldest));
        QCOMPARE(before.invoiceCount, BackupService::keepCount);
        QVERIFY(!QFile::exists(oldest));
        QCOMPARE(countRows(u"invoices"_s), 1);
        QCOMPARE(storedInvoices(u"매출"_s).size(), 1);
    }

    void copiesAreConsistentWhileWritesRun()
    {
        m_now = at(u"2025-04-01 08:00:00"_s);
        // Writes queued around the backup on the worker: it sees exactly those before it.
        {
            WorkerGate gate;
            QList<QFuture<qint64>> writes;
            Invoice invoice;
            invoice.invoice_date = u"2025-04-01"_s;
            for (int i = 0; i < 5; ++i)
                writes.append(DbHelper::insertInvoice(invoice, {}));
            const QFuture<BackupInfo> backup = BackupService::createBackup();
            for (int i = 0; i < 7; ++i)
                writes.append(DbHelper::insertInvoice(invoice, {}));
            gate.release();
            const BackupInfo made = wait(backup);
            for (const auto& write : writes)
                wait(write);
            QCOMPARE(made.invoiceCount, 5);
            QCOMPARE(countsIn(made.path).first, 5);
        }
        QCOMPARE(countRows(u"invoices"_s), 12);

        // Another connection in the middle of a write transaction: the copy holds what was committed.
        const QString name = u"test_second_writer"_s;
        {
            QSqlDatabase writer = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
            writer.setDatabaseName(DbHelper::databasePath());
            QVERIFY(writer.open());
            QSqlQuery query(writer);
            QVERIFY(query.exec(u"BEGIN IMMEDIATE"_s));
            for (int i = 0; i < 3; ++i)
                QVERIFY(query.exec(u"INSERT INTO invoices (invoice_date) VALUES ('2025-04-02')"_s));
            m_now = m_now.addSecs(1);
            const BackupInfo during = wait(BackupService::createBackup());
            QVERIFY(query.exec(u"COMMIT"_s));
            query.finish();
            writer.close();
            QCOMPARE(countsIn(during.path).first, 12);
        }
        QSqlDatabase::removeDatabase(name);
        QCOMPARE(countRows(u"invoices"_s), 15);
    }

    void restoresAGoodFile()
    {
        m_now = at(u"2025-05-01 08:00:00"_s);
        addInvoice({.supply = 1000});
        addInvoice({.supply = 2000});
        execSql(u"INSERT INTO documents (doc_type, doc_date) VALUES ('견적서', '2025-05-01')"_s);
        const BackupInfo good = wait(BackupService::createBackup());
        QCOMPARE(good.documentCount, 1);
        addInvoice({.supply = 3000});
        execSql(u"DELETE FROM documents"_s);

        // A copy kept elsewhere: restoring it goes through the same steps.
        const QString elsewhere = m_files.filePath(u"from accountant.db"_s);
        QFile::remove(elsewhere);
        QVERIFY(QFile::copy(good.path, elsewhere));
        m_now = at(u"2025-05-01 09:00:00"_s);
        const BackupInfo before = wait(BackupService::restore(elsewhere));
        QCOMPARE(QFileInfo(before.path).fileName(), u"invoices-20250501-090000.db"_s);
        QCOMPARE(countsIn(before.path), (std::pair<qint64, qint64>{3, 0}));
        // The worker's connection reads the restored file.
        QCOMPARE(countRows(u"invoices"_s), 2);
        QCOMPARE(countRows(u"documents"_s), 1);
        QVERIFY(QFile::exists(elsewhere));
        // Written beside and renamed: nothing is left next to the database.
        const QStringList beside = QDir(QFileInfo(DbHelper::databasePath()).absolutePath()).entryList(QDir::Files);
        QCOMPARE(beside, QStringList{u"invoices.db"_s});
        // It stays writable.
        addInvoice({.supply = 500});
        QCOMPARE(countRows(u"invoices"_s), 3);
    }

    void restoresIntoAFolderWithoutDatabase()
    {
        addInvoice({.supply = 100});
        const QString source = m_files.filePath(u"moved from another PC.db"_s);
        QFile::remove(source);
        wait(BackupService::exportTo(source));
        wait(DbHelper::close());
        QVERIFY(QDir(QFileInfo(DbHelper::databasePath()).absolutePath()).removeRecursively());

        m_now = at(u"2025-05-02 08:00:00"_s);
        const BackupInfo before = wait(BackupService::restore(source));
        QCOMPARE(before.invoiceCount, 0);
        QCOMPARE(countRows(u"invoices"_s), 1);
    }

    void restoresAnOlderVersionAndUpgradesIt()
    {
        // The first schema: partners, invoices and their items only.
        const QString old = m_files.filePath(u"version1.db"_s);
        QFile::remove(old);
        QVERIFY(writeDatabase(
            old, {u"CREATE TABLE partners (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, business_no TEXT "
                  "DEFAULT '', rep_name TEXT DEFAULT '', address TEXT DEFAULT '', email TEXT DEFAULT '', phone TEXT "
                  "DEFAULT '', fax TEXT DEFAULT '')"_s,
                  u"CREATE TABLE invoices (id INTEGER PRIMARY KEY AUTOINCREMENT, invoice_date TEXT NOT NULL, type TEXT "
                  "NOT NULL DEFAULT '과세', direction TEXT NOT NULL DEFAULT '매출', partner_id INTEGER, supply_amount "
                  "INTEGER DEFAULT 0, tax_amount INTEGER DEFAULT 0, total_amount INTEGER DEFAULT 0, memo TEXT DEFAULT "
                  "'', bill_type TEXT DEFAULT '영수', issue_type TEXT DEFAULT '미발행', tx_status TEXT DEFAULT '', "
                  "approval_no TEXT DEFAULT '', created_at TEXT, updated_at TEXT)"_s,
                  u"CREATE TABLE invoice_items (id INTEGER PRIMARY KEY AUTOINCREMENT, invoice_id INTEGER NOT NULL, "
                  "item_name TEXT DEFAULT '', quantity INTEGER DEFAULT 1, unit_price INTEGER DEFAULT 0, supply_amount "
                  "INTEGER DEFAULT 0, tax_amount INTEGER DEFAULT 0)"_s,
                  u"INSERT INTO invoices (invoice_date, supply_amount) VALUES ('2020-01-02', 5000)"_s,
                  u"PRAGMA user_version = 1"_s}));
        m_now = at(u"2025-05-03 08:00:00"_s);
        wait(BackupService::restore(old));
        QCOMPARE(selectSql(u"PRAGMA user_version"_s).first().value(u"user_version"_s).toInt(), 9);
        QCOMPARE(storedInvoices(u"매출"_s).size(), 1);
        QCOMPARE(countRows(u"inventory_items"_s), 0);
    }

    void refusesForeignFiles_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QStringList>("statements"); // empty: a text file
        QTest::addColumn<QString>("reason");
        QTest::newRow("text file") << u"notes.db"_s << QStringList() << u"SQLite 데이터베이스가 아닙니다"_s;
        QTest::newRow("empty file") << u"empty.db"_s << QStringList{u"-"_s} << u"SQLite 데이터베이스가 아닙니다"_s;
        QTest::newRow("version 12") << u"newer.db"_s
                                    << QStringList{u"CREATE TABLE invoices (id INTEGER PRIMARY KEY)"_s,
                                                   u"PRAGMA user_version = 12"_s}
                                    << u"버전 12"_s;
        QTest::newRow("no tables") << u"bare.db"_s << QStringList{u"PRAGMA user_version = 9"_s}
                                   << u"invoices 테이블이 없습니다"_s;
        QTest::newRow("other tables") << u"other.db"_s
                                      << QStringList{u"CREATE TABLE notes (id INTEGER PRIMARY KEY)"_s,
                                                     u"PRAGMA user_version = 9"_s}
                                      << u"invoices 테이블이 없습니다"_s;
        QTest::newRow("no version") << u"unversioned.db"_s
                                    << QStringList{u"CREATE TABLE invoices (id INTEGER PRIMARY KEY)"_s}
                                    << u"스키마 버전이 없습니다"_s;
        QTest::newRow("missing") << u"missing.db"_s << QStringList{u"?"_s} << u"파일을 찾을 수 없습니다"_s;
    }
    void refusesForeignFiles()
    {
        QFETCH(QString, fileName);
        QFETCH(QStringList, statements);
        QFETCH(QString, reason);
        const QString path = m_files.filePath(fileName);
        QFile::remove(path);
        if (statements.isEmpty()) {
            QFile text(path);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("invoice_date,supply\n2025-01-01,1000\n" + QByteArray(200, 'x'));
        } else if (statements == QStringList{u"-"_s}) {
            QFile empty(path);
            QVERIFY(empty.open(QIODevice::WriteOnly));
        } else if (statements != QStringList{u"?"_s}) {
            QVERIFY(writeDatabase(path, statements));
        }

        addInvoice({.supply = 700});
        m_now = at(u"2025-06-01 08:00:00"_s);
        wait(BackupService::createBackup());
        m_now = m_now.addSecs(60);
        const QByteArray dbBefore = fileHash(DbHelper::databasePath());
        const QByteArray fileBefore = fileHash(path);
        const QStringList backupsBefore = backupNames();

        const QString inspected = refusalOf(BackupService::inspect(path));
        QVERIFY2(inspected.contains(reason), qPrintable(inspected));
        const QString refused = refusalOf(BackupService::restore(path));
        QVERIFY2(refused.contains(reason), qPrintable(refused));

        // Nothing was touched: the database, its backups and the refused file.
        QCOMPARE(fileHash(DbHelper::databasePath()), dbBefore);
        QCOMPARE(backupNames(), backupsBefore);
        QCOMPARE(fileHash(path), fileBefore);
        QCOMPARE(countRows(u"invoices"_s), 1);
    }

    void refusesTheDatabaseItself()
    {
        const QString refused = refusalOf(BackupService::restore(DbHelper::databasePath()));
        QVERIFY2(refused.contains(u"사용 중인"_s), qPrintable(refused));
        QVERIFY(backupNames().isEmpty());
        QVERIFY_THROWS_EXCEPTION(AppError, wait(BackupService::exportTo(DbHelper::databasePath())));
        QCOMPARE(countRows(u"invoices"_s), 0);
    }

    void exportsAConsistentCopy()
    {
        addInvoice({.supply = 100});
        addInvoice({.supply = 200});
        const QString target = m_files.filePath(u"exports/quorvan copy.db"_s);
        QFile::remove(target);
        wait(BackupService::exportTo(target));
        QCOMPARE(countsIn(target).first, 2);
        // An existing file at the target is replaced.
        addInvoice({.supply = 300});
        wait(BackupService::exportTo(target));
        QCOMPARE(countsIn(target).first, 3);
        QVERIFY(!QFile::exists(target + u".part"_s));
        QVERIFY(backupNames().isEmpty());
    }

    void unwritableBackupFolderFails()
    {
        // A file where the folder belongs.
        QFile blocker(BackupService::backupsDir());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        m_now = at(u"2025-07-01 08:00:00"_s);
        QVERIFY_THROWS_EXCEPTION(AppError, wait(BackupService::backupIfDue()));
        QVERIFY(QFile::remove(BackupService::backupsDir()));
        QVERIFY(wait(BackupService::backupIfDue()));
    }
};

QTEST_MAIN(TestBackupService)
#include "test_backup_service.moc"
