/*
 * Exercises the backup service on real SQLite files: naming, the daily backup, pruning, copies
 * during writes, restore with upgrade, refusal of unfit files and export. The clock reads m_now,
 * so file names are known beforehand, and wait() gives back a future's result or throws its
 * AppError. Foreign files are made and damaged through connections of their own, apart from the
 * one the application uses, and results are mostly verified by reading a file back with inspect().
 * init() clears backups, invoices and documents before each test, but files in m_files stay, so
 * the tests remove a file there before they make it.
 */
#include "core/errors.h"
#include "db/db_helper.h"
#include "services/backup_service.h"
#include "support/test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace TestSupport;

namespace {
// SHA-256 over the whole content, to show that a call changed not a single byte. A file that
// cannot be opened gives an empty array, so a missing file compares equal to itself; the "missing"
// case of checkRefused() relies on that.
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
    // A named connection leaves Qt's default one alone. The name can be used again at each call
    // because it is removed at the end.
    const QString name = u"test_foreign_file"_s;
    bool ok = true;
    {
        // db and its queries live in an inner block, so they are gone before removeDatabase(),
        // which would otherwise warn that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(path);
        ok = db.open();
        for (const QString& sql : statements) {
            QSqlQuery query(db);
            // After a failed open or statement the rest are skipped, but the loop still runs out
            // to close(), and the caller gets false.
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

// The first row of a query on a file of its own.
QVariantMap selectIn(const QString& path, const QString& sql)
{
    const QString name = u"test_foreign_read"_s;
    // Stays empty if the file does not open, the query fails or it finds no row; a missing column
    // then reads as 0 in the caller.
    QVariantMap row;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(sql) && query.next()) {
                // Keyed by the column name of the result, so a query names a computed value with
                // AS.
                for (int i = 0; i < query.record().count(); ++i)
                    row.insert(query.record().fieldName(i), query.value(i));
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return row;
}

// Invoices and documents a file holds, read through a connection of its own.
std::pair<qint64, qint64> countsIn(const QString& path)
{
    // inspect() checks the file as well as counting, so a file it refuses throws here instead of
    // yielding numbers.
    const BackupInfo info = wait(BackupService::inspect(path));
    return {info.invoiceCount, info.documentCount};
}

// Returns the message of the AppError a call ended with. An empty string means the call succeeded,
// and then a check for the expected reason fails as it should. Exceptions of other types pass
// through.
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
    // Lies outside the application's data and lasts for the whole run, so files also survive from
    // one data row to the next.
    QTemporaryDir m_files;
    // init() does not reset it, so the time carries over between tests. A test that compares names
    // or days sets it first.
    QDateTime m_now;

    void removeBackups() { QDir(BackupService::backupsDir()).removeRecursively(); }

    // The file is refused by the check and by the restore with reason, and nothing was touched: the database, its
    // backups and the refused file.
    void checkRefused(const QString& path, const QString& reason)
    {
        // With a row and a backup in place there is something to lose; an empty database and
        // folder would look untouched whatever happened.
        addInvoice({.supply = 700});
        // Counted, not taken for 1, because the calling test may have added invoices before.
        const qint64 invoices = countRows(u"invoices"_s);
        m_now = at(u"2025-06-01 08:00:00"_s);
        wait(BackupService::createBackup());
        // A minute later, so a backup written by the refused restore would appear under a time of
        // its own.
        m_now = m_now.addSecs(60);
        const QByteArray dbBefore = fileHash(DbHelper::databasePath());
        const QByteArray fileBefore = fileHash(path);
        const QStringList backupsBefore = backupNames();

        const QString inspected = refusalOf(BackupService::inspect(path));
        QVERIFY2(inspected.contains(reason), qPrintable(inspected));
        // A restore normally starts with a backup of the books. The unchanged list below shows
        // that the file is judged before that step.
        const QString refused = refusalOf(BackupService::restore(path));
        QVERIFY2(refused.contains(reason), qPrintable(refused));

        QCOMPARE(fileHash(DbHelper::databasePath()), dbBefore);
        QCOMPARE(backupNames(), backupsBefore);
        QCOMPARE(fileHash(path), fileBefore);
        QCOMPARE(countRows(u"invoices"_s), invoices);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_documents.use());
        QVERIFY(m_files.isValid());
        // Captures this, so an assignment to m_now counts from the next call of the clock on.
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
        // Empty where the name must not be taken for a backup at all.
        QTest::addColumn<QString>("takenAt");
        QTest::addColumn<int>("counter"); // the name fileNameFor gives back; 0: an earlier version's name
        QTest::newRow("backup") << u"invoices-20250301-093005-250.db"_s << u"2025-03-01 09:30:05.250"_s << 1;
        // The first backup of a millisecond has no counter in its name; the second ends in -2.
        QTest::newRow("second of its millisecond")
            << u"invoices-20250301-093005-250-2.db"_s << u"2025-03-01 09:30:05.250"_s << 2;
        // Read as .000, but fileNameFor() would write "-000", so this name does not survive the
        // way back and has counter 0.
        QTest::newRow("without milliseconds") << u"invoices-20250301-093005.db"_s << u"2025-03-01 09:30:05.000"_s << 0;
        // A first backup is named without a counter, so "-1" is no name the service gives.
        QTest::newRow("counter one") << u"invoices-20250301-093005-250-1.db"_s << QString() << 0;
        // The name of a copy still being written must not pass for a finished backup.
        QTest::newRow("half written") << u"invoices-20250301-093005-250.db.part"_s << QString() << 0;
        QTest::newRow("short date") << u"invoices-2025031-093005.db"_s << QString() << 0;
        // The right number of digits is not enough: they must also form a real date.
        QTest::newRow("month 13") << u"invoices-20251301-093005-000.db"_s << QString() << 0;
        QTest::newRow("the database") << u"invoices.db"_s << QString() << 0;
    }
    void namesCarryTheirTime()
    {
        QFETCH(QString, name);
        QFETCH(QString, takenAt);
        QFETCH(int, counter);
        const auto parsed = BackupService::takenAtOf(name);
        QCOMPARE(parsed.has_value(), !takenAt.isEmpty());
        if (parsed) {
            QCOMPARE(*parsed, QDateTime::fromString(takenAt, u"yyyy-MM-dd HH:mm:ss.zzz"_s));
            // The way back from time and counter must give the very same name, otherwise listing
            // and writing would disagree about a file.
            if (counter > 0)
                QCOMPARE(BackupService::fileNameFor(*parsed, counter), name);
        }
    }

    // The calendar day decides, not the hours passed. After the backup of 10:00 on March 1,
    // 23:59:59 brings none, 00:00:01 on March 2 brings the second, and 18:00 that day none.
    void onePerDayOnADayChange()
    {
        addInvoice({.supply = 1000});
        m_now = at(u"2025-03-01 10:00:00"_s);
        // An empty result means that no backup was due. A failure is something else and comes as
        // an AppError.
        const auto first = wait(BackupService::backupIfDue());
        QVERIFY(first);
        QCOMPARE(QFileInfo(first->path).fileName(), u"invoices-20250301-100000-000.db"_s);
        QCOMPARE(first->invoiceCount, 1);

        m_now = at(u"2025-03-01 23:59:59"_s);
        QVERIFY(!wait(BackupService::backupIfDue()));
        QCOMPARE(backupNames(), QStringList{u"invoices-20250301-100000-000.db"_s});

        // Less than 24 hours later, but another day.
        m_now = at(u"2025-03-02 00:00:01"_s);
        QVERIFY(wait(BackupService::backupIfDue()));
        m_now = at(u"2025-03-02 18:00:00"_s);
        QVERIFY(!wait(BackupService::backupIfDue()));
        // A clock set back finds a newer backup and writes none.
        m_now = at(u"2025-02-27 12:00:00"_s);
        QVERIFY(!wait(BackupService::backupIfDue()));
        QCOMPARE(backupNames(),
                 (QStringList{u"invoices-20250301-100000-000.db"_s, u"invoices-20250302-000001-000.db"_s}));
    }

    void keepsTheNewestThirtyAndRestoresTheOldest()
    {
        m_now = at(u"2025-01-01 09:00:00"_s);
        QStringList made;
        // Runs keepCount + 1 times: with a limit of 30, i goes from 0 to 30 and makes 31 files.
        for (int i = 0; i <= BackupService::keepCount; ++i) {
            // Backup i holds i invoices.
            if (i > 0)
                addInvoice({.supply = 100});
            made.append(QFileInfo(wait(BackupService::createBackup()).path).fileName());
            // Steps of seven hours put several backups on one day, so what is kept depends on the
            // number of files, not on the days.
            m_now = m_now.addSecs(3600 * 7);
        }
        // The 31st backup dropped the first.
        QCOMPARE(backupNames(), made.mid(1));
        const QList<BackupInfo> listed = wait(BackupService::listBackups());
        QCOMPARE(listed.size(), BackupService::keepCount);
        QCOMPARE(QFileInfo(listed.first().path).fileName(), made.last()); // newest first
        QCOMPARE(listed.first().invoiceCount, BackupService::keepCount);
        // Backup 0 was dropped, so the oldest one left is backup 1 with its single invoice.
        QCOMPARE(listed.last().invoiceCount, 1);

        // Restoring the oldest backs up first, which prunes the oldest: the copy is taken before that.
        const QString oldest = listed.last().path;
        const BackupInfo before = wait(BackupService::restore(oldest));
        // restore() returns the backup it took of the books beforehand, here with all 30 invoices.
        QCOMPARE(before.invoiceCount, BackupService::keepCount);
        // That extra backup made 31 files again, and the pruned one was the very file being
        // restored. Its one invoice is in the database all the same.
        QVERIFY(!QFile::exists(oldest));
        QCOMPARE(countRows(u"invoices"_s), 1);
        QCOMPARE(storedInvoices(u"매출"_s).size(), 1);
    }

    void copiesAreConsistentWhileWritesRun()
    {
        m_now = at(u"2025-04-01 08:00:00"_s);
        // Writes queued around the backup on the worker: it sees exactly those before it.
        {
            // Holds the worker back until release(), so five inserts, the backup and seven inserts
            // are queued in just this order before any of them runs. Nothing may be waited for
            // before release(), as it could not finish.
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
            // The number reported and the number in the file are checked separately: both must be
            // the five inserts queued ahead of the backup.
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
            // IMMEDIATE takes the write lock at once instead of at the first INSERT, while others
            // can still read.
            QVERIFY(query.exec(u"BEGIN IMMEDIATE"_s));
            for (int i = 0; i < 3; ++i)
                QVERIFY(query.exec(u"INSERT INTO invoices (invoice_date) VALUES ('2025-04-02')"_s));
            m_now = m_now.addSecs(1);
            const BackupInfo during = wait(BackupService::createBackup());
            // Committed only after the backup is done, so the three rows were pending the whole
            // time it was copying.
            QVERIFY(query.exec(u"COMMIT"_s));
            // The statement is released before the connection closes, and both objects leave the
            // block before removeDatabase().
            query.finish();
            writer.close();
            // The 12 committed rows are in the copy, the 3 pending ones are not. After the commit
            // the database itself holds 15.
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
        // The books change in both directions after the backup: the third invoice has to vanish
        // with the restore, and the deleted document has to come back.
        addInvoice({.supply = 3000});
        execSql(u"DELETE FROM documents"_s);

        // A copy kept elsewhere: restoring it goes through the same steps.
        const QString elsewhere = m_files.filePath(u"from accountant.db"_s);
        // QFile::copy() does not overwrite, so the target must be gone first.
        QFile::remove(elsewhere);
        QVERIFY(QFile::copy(good.path, elsewhere));
        m_now = at(u"2025-05-01 09:00:00"_s);
        const BackupInfo before = wait(BackupService::restore(elsewhere));
        QCOMPARE(QFileInfo(before.path).fileName(), u"invoices-20250501-090000-000.db"_s);
        // The backup taken before the restore shows the changed books: three invoices and no
        // document.
        QCOMPARE(countsIn(before.path), (std::pair<qint64, qint64>{3, 0}));
        // The worker's connection reads the restored file.
        QCOMPARE(countRows(u"invoices"_s), 2);
        QCOMPARE(countRows(u"documents"_s), 1);
        // The restore works from a copy and leaves the chosen file where it was.
        QVERIFY(QFile::exists(elsewhere));
        // Written beside and renamed: nothing is left next to the database.
        const QStringList beside = QDir(QFileInfo(DbHelper::databasePath()).absolutePath()).entryList(QDir::Files);
        // Only files are listed, so subfolders do not count, but a leftover .part or journal file
        // would.
        QCOMPARE(beside, QStringList{u"invoices.db"_s});
        // It stays writable.
        addInvoice({.supply = 500});
        // Two restored invoices and the new one make three.
        QCOMPARE(countRows(u"invoices"_s), 3);
    }

    void restoresIntoAFolderWithoutDatabase()
    {
        addInvoice({.supply = 100});
        const QString source = m_files.filePath(u"moved from another PC.db"_s);
        QFile::remove(source);
        wait(BackupService::exportTo(source));
        // Closed before the folder is deleted, as the worker's connection would otherwise go on
        // holding the removed file.
        wait(DbHelper::close());
        QVERIFY(QDir(QFileInfo(DbHelper::databasePath()).absolutePath()).removeRecursively());

        m_now = at(u"2025-05-02 08:00:00"_s);
        const BackupInfo before = wait(BackupService::restore(source));
        // With no database in place, the restore still hands back an info, one that counts 0
        // invoices, and does not fail for want of something to back up.
        QCOMPARE(before.invoiceCount, 0);
        QCOMPARE(countRows(u"invoices"_s), 1);
    }

    void restoresAnOlderVersionAndUpgradesIt()
    {
        // The first schema: partners, invoices and their items only.
        const QString old = m_files.filePath(u"version1.db"_s);
        QFile::remove(old);
        // Built by plain SQL, since the application creates only its current schema. The last
        // statement marks the file as version 1, and that number tells the restore to upgrade it.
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
        // The stored version went from 1 to 9, so the upgrade ran as part of the restore and not
        // just the copying.
        QCOMPARE(selectSql(u"PRAGMA user_version"_s).first().value(u"user_version"_s).toInt(), 9);
        // The row was inserted without a direction; it is found here because the old table's
        // default for that column is 매출.
        QCOMPARE(storedInvoices(u"매출"_s).size(), 1);
        // The old file has no such table, so even a count of 0 can be read only after the upgrade
        // has created it.
        QCOMPARE(countRows(u"inventory_items"_s), 0);
    }

    void refusesForeignFiles_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QStringList>("statements"); // empty: a text file
        QTest::addColumn<QString>("reason");
        QTest::newRow("text file") << u"notes.db"_s << QStringList() << u"SQLite 데이터베이스가 아닙니다"_s;
        // "-" stands for a file of zero bytes and "?" further down for no file at all; neither is
        // run as SQL. SQLite itself would accept zero bytes as an empty database, but the service
        // must not.
        QTest::newRow("empty file") << u"empty.db"_s << QStringList{u"-"_s} << u"SQLite 데이터베이스가 아닙니다"_s;
        // Newer than version 9: a file from a later schema is refused, as upgrades lead only
        // upwards.
        QTest::newRow("version 12") << u"newer.db"_s
                                    << QStringList{u"CREATE TABLE invoices (id INTEGER PRIMARY KEY)"_s,
                                                   u"PRAGMA user_version = 12"_s}
                                    << u"버전 12"_s;
        // The version is right but there is nothing behind it, so the version alone must not be
        // enough.
        QTest::newRow("no tables") << u"bare.db"_s << QStringList{u"PRAGMA user_version = 9"_s}
                                   << u"invoices 테이블이 없습니다"_s;
        QTest::newRow("other tables") << u"other.db"_s
                                      << QStringList{u"CREATE TABLE notes (id INTEGER PRIMARY KEY)"_s,
                                                     u"PRAGMA user_version = 9"_s}
                                      << u"invoices 테이블이 없습니다"_s;
        // SQLite reports user_version as 0 until someone sets it, and the service treats that as
        // no version.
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
        // The files outlive a test, and writeDatabase() would add its tables to an old one. For
        // "missing" this line is the whole preparation.
        QFile::remove(path);
        if (statements.isEmpty()) {
            QFile text(path);
            QVERIFY(text.open(QIODevice::WriteOnly));
            // The padding makes the text longer than SQLite's 100-byte header, so the content and
            // not the length gives it away.
            text.write("invoice_date,supply\n2025-01-01,1000\n" + QByteArray(200, 'x'));
        } else if (statements == QStringList{u"-"_s}) {
            // Opening for writing is enough to create the file; it closes with zero bytes when the
            // block ends.
            QFile empty(path);
            QVERIFY(empty.open(QIODevice::WriteOnly));
        } else if (statements != QStringList{u"?"_s}) {
            QVERIFY(writeDatabase(path, statements));
        }

        checkRefused(path, reason);
    }

    void refusesBrokenAndHostileFiles_data()
    {
        // Either a word the test handles itself (truncate, overwrite, only invoices, version 1) or
        // SQL that is run on a good export, one statement to a line.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("reason");
        QTest::newRow("truncated copy") << u"truncate"_s << u"손상된 파일"_s;
        QTest::newRow("items page overwritten") << u"overwrite"_s << u"손상된 파일"_s;
        QTest::newRow("items table dropped") << u"DROP TABLE invoice_items"_s << u"(invoice_items)"_s;
        QTest::newRow("a column dropped") << u"ALTER TABLE documents DROP COLUMN note"_s << u"documents.note"_s;
        // SQLite cannot change the type of a column in place, so the old one is renamed and a BLOB
        // column takes its name.
        QTest::newRow("a column of another type")
            << u"ALTER TABLE partners RENAME COLUMN fax TO fax_old\nALTER TABLE partners ADD COLUMN fax BLOB"_s
            << u"partners.fax"_s;
        // Such a trigger would come along with the restore and run inside the application's own
        // inserts, here setting each memo to 'x'.
        QTest::newRow("a trigger added")
            << u"CREATE TRIGGER rewrite_memo AFTER INSERT ON invoices BEGIN UPDATE invoices SET memo = 'x'; END"_s
            << u"trigger rewrite_memo"_s;
        QTest::newRow("a view added") << u"CREATE VIEW everything AS SELECT * FROM partners"_s << u"view everything"_s;
        // Restored, this index would make the second invoice with the same memo fail, although all
        // tables and columns look right.
        QTest::newRow("a unique index added")
            << u"CREATE UNIQUE INDEX one_memo ON invoices (memo)"_s << u"invoices UNIQUE one_memo"_s;
        // SQLite cannot add a CHECK to an existing column, so the table is created anew under its
        // old name. The rule would turn away partners whose name has 40 characters or fewer.
        QTest::newRow("a check added")
            << u"ALTER TABLE partners RENAME TO old_partners\nCREATE TABLE partners (id INTEGER PRIMARY KEY "
               "AUTOINCREMENT, name TEXT NOT NULL CHECK (length(name) > 40), business_no TEXT DEFAULT '', rep_name "
               "TEXT DEFAULT '', address TEXT DEFAULT '', email TEXT DEFAULT '', phone TEXT DEFAULT '', fax TEXT "
               "DEFAULT '')"_s
            << u"partners CHECK"_s;
        // ADD COLUMN accepts NOT NULL only with a default that is not null, hence the empty text.
        QTest::newRow("a column made NOT NULL")
            << u"ALTER TABLE documents RENAME COLUMN note TO note_old\nALTER TABLE documents ADD COLUMN note TEXT "
               "NOT NULL DEFAULT ''"_s
            << u"documents.note NOT NULL"_s;
        // At version 9 there is no upgrade that could add tables, so the missing ones have to be
        // found by comparison.
        QTest::newRow("version 9 with invoices only") << u"only invoices"_s << u"invoice_items"_s;
        // The upgrade never makes the first version's tables, so their absence is not mended by it.
        QTest::newRow("version 1 without items") << u"version 1"_s << u"invoice_items"_s;
    }
    void refusesBrokenAndHostileFiles()
    {
        QFETCH(QString, damage);
        QFETCH(QString, reason);
        const QString path = m_files.filePath(u"hostile.db"_s);
        QFile::remove(path);
        // These two cases start from an almost bare file; the others damage a complete export.
        if (damage == u"only invoices"_s || damage == u"version 1"_s) {
            QStringList statements{u"CREATE TABLE invoices (id INTEGER PRIMARY KEY AUTOINCREMENT, invoice_date TEXT "
                                   "NOT NULL)"_s};
            if (damage == u"version 1"_s)
                statements << u"CREATE TABLE partners (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL)"_s
                           << u"PRAGMA user_version = 1"_s;
            else
                statements << u"PRAGMA user_version = 9"_s;
            QVERIFY(writeDatabase(path, statements));
        } else {
            // Books whose items span many pages, so that a damaged page lies among them.
            addInvoice({.supply = 1000});
            // hex(randomblob(40)) gives 80 characters a row, so 3000 rows hold over 240,000 bytes,
            // more than 50 pages of 4096 bytes.
            execSql(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                    "INSERT INTO invoice_items (invoice_id, item_name) SELECT 1, printf('품목 %d %s', i, "
                    "hex(randomblob(40))) FROM n"_s);
            wait(BackupService::exportTo(path));
            // The many items are needed only in the exported file, not in the books that
            // checkRefused() compares afterwards.
            execSql(u"DELETE FROM invoice_items"_s);
            // The export passes before it is damaged, so the refusal below can only come from the
            // damage.
            QCOMPARE(wait(BackupService::inspect(path)).invoiceCount, 1);
            // Half the file keeps its valid header but loses pages the rest still refers to, so a
            // look at the header is not enough to notice it.
            if (damage == u"truncate"_s) {
                QFile file(path);
                QVERIFY(file.resize(file.size() / 2));
            } else if (damage == u"overwrite"_s) {
                // rootpage is the page at which the table's tree begins. It is asked from the file
                // itself, because it depends on the order in which the tables were made.
                const QVariantMap layout = selectIn(path, u"SELECT (SELECT page_size FROM pragma_page_size) AS size, "
                                                          "rootpage FROM sqlite_master WHERE name = 'invoice_items'"_s);
                const qint64 pageSize = layout.value(u"size"_s).toLongLong();
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadWrite));
                // SQLite counts pages from 1, so page n starts at (n - 1) * pageSize: root page 5
                // with pages of 4096 bytes starts at byte 16384.
                QVERIFY(file.seek((layout.value(u"rootpage"_s).toLongLong() - 1) * pageSize));
                // Exactly one page is replaced, so the file keeps its size and header and only the
                // content of the items table is broken.
                QCOMPARE(file.write(QByteArray(pageSize, '\x5a')), pageSize);
            } else {
                // Qt's SQLite driver runs one statement per exec(), so the text is split at its
                // newlines. The semicolons inside the trigger stay within one line.
                QVERIFY(writeDatabase(path, damage.split(u'\n')));
            }
        }
        // A failed check in the helper returns only from the helper, so the comparison below still
        // runs.
        checkRefused(path, reason);
        // Nothing of the check's own copy stays beside the database.
        QCOMPARE(QDir(QFileInfo(DbHelper::databasePath()).absolutePath()).entryList({u"*.part*"_s}, QDir::Files),
                 QStringList());
    }

    // A lock held by someone else says nothing about the file's content, so the message must tell
    // the user to try again, not that the file is no database.
    void aBusyFileIsReportedAsBusy()
    {
        addInvoice({.supply = 100});
        const QString path = m_files.filePath(u"in use.db"_s);
        QFile::remove(path);
        wait(BackupService::exportTo(path));
        const QString name = u"test_other_program"_s;
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
            other.setDatabaseName(path);
            QVERIFY(other.open());
            QSqlQuery query(other);
            // Another program in the middle of writing the file: nobody may read it meanwhile.
            QVERIFY(query.exec(u"BEGIN EXCLUSIVE"_s));
            QVERIFY(query.exec(u"INSERT INTO invoices (invoice_date) VALUES ('2025-01-01')"_s));
            const QString refused = refusalOf(BackupService::inspect(path));
            QVERIFY2(refused.contains(u"다른 프로그램이 이 파일을 사용하고 있습니다"_s), qPrintable(refused));
            QVERIFY2(!refused.contains(u"데이터베이스 파일이 아닙니다"_s), qPrintable(refused));
            QVERIFY(query.exec(u"COMMIT"_s));
            // The statement ends and the connection closes before removeDatabase(), so no lock is
            // left when the file is inspected again.
            query.finish();
            other.close();
        }
        QSqlDatabase::removeDatabase(name);
        // The exported invoice and the one committed by the other connection: the same file is
        // accepted once it is free.
        QCOMPARE(wait(BackupService::inspect(path)).invoiceCount, 2);
    }

    void backupsOfOneMomentKeepEveryCopy()
    {
        m_now = at(u"2025-08-01 10:00:00"_s);
        addInvoice({.supply = 100});
        const BackupInfo first = wait(BackupService::createBackup());
        addInvoice({.supply = 200});
        // The clock has not moved, so the plain name is taken and the counter 2 goes into the
        // name.
        const BackupInfo second = wait(BackupService::createBackup());
        QCOMPARE(QFileInfo(first.path).fileName(), u"invoices-20250801-100000-000.db"_s);
        QCOMPARE(QFileInfo(second.path).fileName(), u"invoices-20250801-100000-000-2.db"_s);
        QCOMPARE(countsIn(first.path).first, 1);
        QCOMPARE(countsIn(second.path).first, 2);

        // A file already holding the next name is never written over.
        const QString taken = QDir(BackupService::backupsDir()).filePath(u"invoices-20250801-100000-000-3.db"_s);
        {
            // The block closes the file, so its content is on disk before the next backup looks
            // for a free name.
            QFile blocker(taken);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            blocker.write("kept as it is");
        }
        // The counter goes on from the taken 3 to 4 instead of stopping or overwriting.
        const BackupInfo fourth = wait(BackupService::createBackup());
        QCOMPARE(QFileInfo(fourth.path).fileName(), u"invoices-20250801-100000-000-4.db"_s);
        QFile blocker(taken);
        QVERIFY(blocker.open(QIODevice::ReadOnly));
        QCOMPARE(blocker.readAll(), QByteArray("kept as it is"));
        // The listing orders them by their counter, newest first.
        const QList<BackupInfo> listed = wait(BackupService::listBackups());
        QCOMPARE(QFileInfo(listed.first().path).fileName(), QFileInfo(fourth.path).fileName());
        // The blocker is no database, yet it carries the name of a backup and is listed in its
        // place between the others.
        QCOMPARE(QFileInfo(listed.at(1).path).fileName(), QFileInfo(taken).fileName());
        QCOMPARE(QFileInfo(listed.last().path).fileName(), QFileInfo(first.path).fileName());
    }

    // With the clock standing still, both restores want the same name for the backup they take
    // first. If the second replaced the first, the three invoices the user had at the start would
    // be lost.
    void twoRestoresInOneSecondKeepTheBooks()
    {
        m_now = at(u"2025-08-02 10:00:00"_s);
        const QString one = m_files.filePath(u"one.db"_s);
        const QString two = m_files.filePath(u"two.db"_s);
        QFile::remove(one);
        QFile::remove(two);
        // After these lines one.db holds one invoice, two.db two and the books three, so each
        // count below points to a single source.
        addInvoice({.supply = 100});
        wait(BackupService::exportTo(one));
        addInvoice({.supply = 200});
        wait(BackupService::exportTo(two));
        addInvoice({.supply = 300}); // the books as they are: three invoices

        const BackupInfo beforeOne = wait(BackupService::restore(one));
        const BackupInfo beforeTwo = wait(BackupService::restore(two));
        QVERIFY(beforeOne.path != beforeTwo.path);
        QCOMPARE(countsIn(beforeOne.path).first, 3);
        // By then the books held what one.db had brought, a single invoice.
        QCOMPARE(countsIn(beforeTwo.path).first, 1);
        QCOMPARE(countRows(u"invoices"_s), 2);
    }

    void leftoversOfCutOffCopiesGo_data()
    {
        QTest::addColumn<bool>("atStart"); // else at a backup
        QTest::newRow("at the next start") << true;
        QTest::newRow("at the next backup") << false;
    }
    void leftoversOfCutOffCopiesGo()
    {
        QFETCH(bool, atStart);
        m_now = at(u"2025-09-01 08:00:00"_s);
        // Today's backup is there, so the start writes none.
        const BackupInfo today = wait(BackupService::createBackup());
        const QDir backups(BackupService::backupsDir());
        const QDir data(QFileInfo(DbHelper::databasePath()).absolutePath());
        // The order matters: 0 and 1 lie in the backup folder and go in both cases, while 2, from
        // an export, and 3, from a restore, are looked at separately below.
        const QStringList leftovers{backups.filePath(u"invoices-20250901-090000-000.db.part"_s),
                                    backups.filePath(u"invoices-20250901-090000-000.db.part-journal"_s),
                                    QDir(data.filePath(u"exports"_s)).filePath(u"매출조회_20250901.xlsx.part"_s),
                                    data.filePath(u"invoices.db.restore.part"_s)};
        QVERIFY(data.mkpath(u"exports"_s));
        for (const QString& path : leftovers) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(64 * 1024, 'p'));
        }
        // A file in the same folder without .part in its name, to show that cleaning up does not
        // take everything it finds.
        const QString notOurs = backups.filePath(u"notes.txt"_s);
        // The unnamed QFile creates an empty file and closes it again at the end of the statement.
        QVERIFY(QFile(notOurs).open(QIODevice::WriteOnly));

        m_now = m_now.addSecs(3600);
        // backupIfDue() is the call made at a start. It cleans up even though it has no backup to
        // write that day.
        if (atStart)
            QVERIFY(!wait(BackupService::backupIfDue()));
        else
            wait(BackupService::createBackup());
        QVERIFY(QFile::exists(today.path));
        QVERIFY(QFile::exists(notOurs));
        QCOMPARE(backups.entryList({u"*.part*"_s}, QDir::Files), QStringList());
        // The leftovers of a restore and an export go at the start; the restore's also at the next restore.
        QCOMPARE(QFile::exists(leftovers.at(2)), !atStart);
        QCOMPARE(QFile::exists(leftovers.at(3)), !atStart);
        // init() does not touch these two. After a plain backup they are still there and would
        // disturb the next test; after a start the calls find nothing, so their result is not
        // checked.
        QFile::remove(leftovers.at(2));
        QFile::remove(leftovers.at(3));
        QFile::remove(notOurs);
    }

    void refusesTheDatabaseItself()
    {
        const QString refused = refusalOf(BackupService::restore(DbHelper::databasePath()));
        QVERIFY2(refused.contains(u"사용 중인"_s), qPrintable(refused));
        // Refused before the usual backup is taken, so the folder stays empty.
        QVERIFY(backupNames().isEmpty());
        QVERIFY_THROWS_EXCEPTION(AppError, wait(BackupService::exportTo(DbHelper::databasePath())));
        QCOMPARE(countRows(u"invoices"_s), 0);
        // Nor over a backup.
        addInvoice({.supply = 100});
        const BackupInfo backup = wait(BackupService::createBackup());
        // The books now hold two invoices and the backup one, so an export that overwrote it would
        // change the hash.
        addInvoice({.supply = 200});
        const QByteArray kept = fileHash(backup.path);
        QVERIFY_THROWS_EXCEPTION(AppError, wait(BackupService::exportTo(backup.path)));
        QCOMPARE(fileHash(backup.path), kept);
    }

    void exportsAConsistentCopy()
    {
        addInvoice({.supply = 100});
        addInvoice({.supply = 200});
        // The folder "exports" does not exist yet in the temporary directory, so the export has to
        // create it.
        const QString target = m_files.filePath(u"exports/quorvan copy.db"_s);
        QFile::remove(target);
        wait(BackupService::exportTo(target));
        QCOMPARE(countsIn(target).first, 2);
        // An existing file at the target is replaced.
        addInvoice({.supply = 300});
        wait(BackupService::exportTo(target));
        QCOMPARE(countsIn(target).first, 3);
        // The copy is written under the .part name first; once the export has succeeded, nothing
        // of it may remain.
        QVERIFY(!QFile::exists(target + u".part"_s));
        // An export is not a backup: it does not show up in the folder, where it would count
        // towards the limit.
        QVERIFY(backupNames().isEmpty());
    }

    void unwritableBackupFolderFails()
    {
        // A file where the folder belongs.
        QFile blocker(BackupService::backupsDir());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        m_now = at(u"2025-07-01 08:00:00"_s);
        // It must throw, since an empty result would read as "not due" and the failure would go
        // unnoticed.
        QVERIFY_THROWS_EXCEPTION(AppError, wait(BackupService::backupIfDue()));
        QVERIFY(QFile::remove(BackupService::backupsDir()));
        // The clock still shows the same moment: a failed attempt does not count as the day's
        // backup, so it is made as soon as the folder can be written.
        QVERIFY(wait(BackupService::backupIfDue()));
    }
};

QTEST_MAIN(TestBackupService)
#include "test_backup_service.moc"
