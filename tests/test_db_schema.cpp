/*
 * Checks that opening the database creates the full schema at version 9, brings older files up to
 * it, and copes with blocked folders, failed upgrades and queued work. A test first points the
 * program at an unused folder, which also closes the previous connection, and may place an old
 * database file there. It then lets DbHelper open the file on the worker and looks at the result
 * through a separate raw connection. That connection has one fixed name, so only one may exist at
 * a time, and tests close it before the program opens the file.
 */
#include "core/errors.h"
#include "db/db_helper.h"
#include "db/db_worker.h"
#include "support/test_support.h"

#include <QDir>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {
// "table column type notnull default" per line; "-" for no default.
const char* const expectedSchema = R"(
partners id INTEGER 0 -
partners name TEXT 1 -
partners business_no TEXT 0 ''
partners rep_name TEXT 0 ''
partners address TEXT 0 ''
partners email TEXT 0 ''
partners phone TEXT 0 ''
partners fax TEXT 0 ''
invoices id INTEGER 0 -
invoices invoice_date TEXT 1 -
invoices type TEXT 1 '과세'
invoices direction TEXT 1 '매출'
invoices partner_id INTEGER 0 -
invoices supply_amount INTEGER 0 0
invoices tax_amount INTEGER 0 0
invoices total_amount INTEGER 0 0
invoices memo TEXT 0 ''
invoices bill_type TEXT 0 '영수'
invoices issue_type TEXT 0 '미발행'
invoices tx_status TEXT 0 ''
invoices approval_no TEXT 0 ''
invoices created_at TEXT 0 -
invoices updated_at TEXT 0 -
invoice_items id INTEGER 0 -
invoice_items invoice_id INTEGER 1 -
invoice_items item_name TEXT 0 ''
invoice_items quantity INTEGER 0 1
invoice_items unit_price INTEGER 0 0
invoice_items supply_amount INTEGER 0 0
invoice_items tax_amount INTEGER 0 0
company_info id INTEGER 0 -
company_info company_name TEXT 0 ''
company_info rep_name TEXT 0 ''
company_info business_no TEXT 0 ''
company_info biz_type TEXT 0 ''
company_info biz_item TEXT 0 ''
company_info address TEXT 0 ''
company_info current_address TEXT 0 ''
company_info phone TEXT 0 ''
company_info fax TEXT 0 ''
company_info email TEXT 0 ''
company_info logo_path TEXT 0 ''
company_info seal_path TEXT 0 ''
company_info biz_start_date TEXT 0 ''
company_info fiscal_start TEXT 0 ''
company_info fiscal_end TEXT 0 ''
documents id INTEGER 0 -
documents doc_type TEXT 1 -
documents doc_no TEXT 0 ''
documents doc_date TEXT 1 -
documents customer_name TEXT 0 ''
documents customer_biz_no TEXT 0 ''
documents customer_address TEXT 0 ''
documents customer_contact TEXT 0 ''
documents supply_amount INTEGER 0 0
documents tax_amount INTEGER 0 0
documents total_amount INTEGER 0 0
documents note TEXT 0 ''
documents status TEXT 0 '작성'
documents created_at TEXT 0 -
document_items id INTEGER 0 -
document_items doc_id INTEGER 1 -
document_items item_name TEXT 0 ''
document_items quantity INTEGER 0 1
document_items unit_price INTEGER 0 0
document_items supply_amount INTEGER 0 0
document_items tax_amount INTEGER 0 0
ai_settings id INTEGER 0 -
ai_settings provider TEXT 0 'claude'
ai_settings api_key TEXT 0 ''
ai_settings base_url TEXT 0 ''
ai_settings model TEXT 0 ''
messenger_settings id INTEGER 0 -
messenger_settings telegram_bot_token TEXT 0 ''
messenger_settings telegram_chat_id TEXT 0 ''
messenger_settings telegram_enabled INTEGER 0 0
messenger_settings kakao_api_key TEXT 0 ''
messenger_settings kakao_sender_key TEXT 0 ''
messenger_settings kakao_phone_no TEXT 0 ''
messenger_settings kakao_enabled INTEGER 0 0
messenger_settings kakao_relay_url TEXT 0 'https://relay.quorvan.kr'
messenger_settings kakao_relay_token TEXT 0 ''
messenger_settings kakao_play_mcp_access_token TEXT 0 ''
messenger_settings kakao_play_mcp_refresh_token TEXT 0 ''
messenger_settings kakao_play_mcp_notify INTEGER 0 0
messenger_settings kakao_direct_access_token TEXT 0 ''
messenger_settings kakao_direct_refresh_token TEXT 0 ''
messenger_settings kakao_direct_notify INTEGER 0 0
messenger_settings kakao_direct_bot_enabled INTEGER 0 0
messenger_settings kakao_direct_port INTEGER 0 18080
messenger_settings kakao_php_server_url TEXT 0 ''
messenger_settings kakao_php_api_key TEXT 0 ''
messenger_settings kakao_php_enabled INTEGER 0 0
messenger_settings kakao_php_send_user_id TEXT 0 ''
warehouses id INTEGER 0 -
warehouses name TEXT 1 -
warehouses location TEXT 0 ''
warehouses manager TEXT 0 ''
warehouses phone TEXT 0 ''
warehouses note TEXT 0 ''
warehouses is_active INTEGER 0 1
warehouses created_at TEXT 0 -
inventory_items id INTEGER 0 -
inventory_items code TEXT 0 ''
inventory_items name TEXT 1 -
inventory_items category TEXT 0 ''
inventory_items unit TEXT 0 '개'
inventory_items cost_price INTEGER 0 0
inventory_items sell_price INTEGER 0 0
inventory_items safety_stock INTEGER 0 0
inventory_items note TEXT 0 ''
inventory_items is_active INTEGER 0 1
inventory_inbound id INTEGER 0 -
inventory_inbound inbound_no TEXT 0 ''
inventory_inbound inbound_date TEXT 1 -
inventory_inbound warehouse_id INTEGER 1 -
inventory_inbound item_id INTEGER 1 -
inventory_inbound quantity INTEGER 0 0
inventory_inbound unit_price INTEGER 0 0
inventory_inbound supplier TEXT 0 ''
inventory_inbound note TEXT 0 ''
inventory_inbound created_at TEXT 0 -
inventory_outbound id INTEGER 0 -
inventory_outbound outbound_no TEXT 0 ''
inventory_outbound outbound_date TEXT 1 -
inventory_outbound warehouse_id INTEGER 1 -
inventory_outbound item_id INTEGER 1 -
inventory_outbound quantity INTEGER 0 0
inventory_outbound unit_price INTEGER 0 0
inventory_outbound customer TEXT 0 ''
inventory_outbound note TEXT 0 ''
inventory_outbound created_at TEXT 0 -
inventory_transfer id INTEGER 0 -
inventory_transfer transfer_no TEXT 0 ''
inventory_transfer transfer_date TEXT 1 -
inventory_transfer from_warehouse_id INTEGER 1 -
inventory_transfer to_warehouse_id INTEGER 1 -
inventory_transfer item_id INTEGER 1 -
inventory_transfer quantity INTEGER 0 0
inventory_transfer note TEXT 0 ''
inventory_transfer created_at TEXT 0 -
)";

// A second connection of our own, standing in for another program that wrote the file.
class RawDb {
public:
    // The fixed connection name allows one live RawDb at a time, which is why the tests put it in
    // a block of its own when a second one follows. SQLite creates a missing file but not a
    // missing folder, so the folder must exist. A failure ends the whole test program.
    explicit RawDb(const QString& path)
    {
        m_db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"raw"_s);
        m_db.setDatabaseName(path);
        if (!m_db.open())
            qFatal("cannot open raw database");
    }
    ~RawDb()
    {
        m_db.close();
        // The handle has to be replaced by an empty one first, because Qt warns that a connection
        // is still in use when removeDatabase is called while a copy of it exists.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(u"raw"_s);
    }
    // Meant for statements that have to succeed: an error ends the program and prints the SQL, so
    // callers need no check of their own.
    void exec(const QString& sql)
    {
        QSqlQuery q(m_db);
        if (!q.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    }
    // Returns one string per row with the cells joined by spaces. NULL becomes "-", while an empty
    // text stays empty. In the schema listing a default of '' still shows as two quotes, because
    // SQLite reports defaults as SQL text, so "no default" and "empty default" remain distinct.
    QStringList rows(const QString& sql)
    {
        QSqlQuery q(m_db);
        if (!q.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        QStringList out;
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << (q.value(i).isNull() ? u"-"_s : q.value(i).toString());
            out << cells.join(u' ');
        }
        return out;
    }
    // "table column type notnull default" for every user table, in creation order.
    QStringList schema()
    {
        // Table names come from sqlite_master by rowid, and SQLite's own tables such as
        // sqlite_sequence are left out. For the table partners the column row "name TEXT 1 -"
        // becomes "partners name TEXT 1 -", the same form as a line of expectedSchema.
        QStringList out;
        for (const QString& table :
             rows(u"SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY rowid"_s)) {
            // notnull is quoted because it is a keyword in SQLite and would not be read as a
            // column name otherwise.
            for (const QString& col :
                 rows(u"SELECT name, type, \"notnull\", dflt_value FROM pragma_table_info('%1')"_s.arg(table)))
                out << table + u' ' + col;
        }
        return out;
    }
    int userVersion() { return rows(u"PRAGMA user_version"_s).value(0).toInt(); }
    // Names of the indexes beyond the keys, sorted.
    QStringList indexes()
    {
        // The indexes SQLite makes by itself for keys begin with sqlite_ and are filtered out.
        return rows(u"SELECT name FROM sqlite_master WHERE type='index' AND name NOT LIKE 'sqlite_%' ORDER BY name"_s);
    }

private:
    QSqlDatabase m_db;
};

// Kept in the order that RawDb::indexes() returns, sorted by name, because the two lists are
// compared as they stand. A new index has to be entered at its sorted place.
// openingAddsMissingIndexes also uses these names to drop every index.
QStringList expectedIndexes()
{
    return {
        u"idx_document_items_doc_id"_s,
        u"idx_documents_doc_no"_s,
        u"idx_documents_doc_type_doc_date"_s,
        u"idx_inventory_inbound_inbound_date"_s,
        u"idx_inventory_inbound_inbound_no"_s,
        u"idx_inventory_inbound_warehouse_id_item_id_quantity"_s,
        u"idx_inventory_outbound_outbound_date"_s,
        u"idx_inventory_outbound_outbound_no"_s,
        u"idx_inventory_outbound_warehouse_id_item_id_quantity"_s,
        u"idx_inventory_transfer_from_warehouse_id_item_id_quantity"_s,
        u"idx_inventory_transfer_to_warehouse_id_item_id_quantity"_s,
        u"idx_inventory_transfer_transfer_date"_s,
        u"idx_inventory_transfer_transfer_no"_s,
        u"idx_invoice_items_invoice_id"_s,
        u"idx_invoices_direction_bill_type_partner_id_invoice_date_total_amount_memo"_s,
        u"idx_invoices_direction_invoice_date"_s,
        u"idx_invoices_partner_id_invoice_date"_s,
    };
}

QStringList expectedLines()
{
    // The raw string begins and ends with a line break, so splitting gives empty parts at both
    // ends; skipping them leaves one entry per column.
    return QString::fromUtf8(expectedSchema).split(u'\n', Qt::SkipEmptyParts);
}

// Keeps the order of the lines, so comparing two results checks column order too. The space after
// the table name stops a longer name with the same beginning from matching.
QStringList tableLines(const QStringList& lines, const QString& table)
{
    QStringList out;
    for (const QString& line : lines) {
        if (line.startsWith(table + u' '))
            out << line;
    }
    return out;
}

// The three tables of a version-1 file, without any index. partners has the extra column
// legacy_note, which expectedSchema lacks, so a test can tell whether an upgrade leaves existing
// tables alone.
const char* const v1Tables[] = {
    "CREATE TABLE partners (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, business_no TEXT DEFAULT '', "
    "rep_name TEXT DEFAULT '', address TEXT DEFAULT '', email TEXT DEFAULT '', phone TEXT DEFAULT '', fax TEXT "
    "DEFAULT '', legacy_note TEXT)",
    "CREATE TABLE invoices (id INTEGER PRIMARY KEY AUTOINCREMENT, invoice_date TEXT NOT NULL, type TEXT NOT NULL "
    "DEFAULT '과세', direction TEXT NOT NULL DEFAULT '매출', partner_id INTEGER, supply_amount INTEGER DEFAULT 0, "
    "tax_amount INTEGER DEFAULT 0, total_amount INTEGER DEFAULT 0, memo TEXT DEFAULT '', bill_type TEXT DEFAULT "
    "'영수', "
    "issue_type TEXT DEFAULT '미발행', tx_status TEXT DEFAULT '', approval_no TEXT DEFAULT '', created_at TEXT, "
    "updated_at TEXT)",
    "CREATE TABLE invoice_items (id INTEGER PRIMARY KEY AUTOINCREMENT, invoice_id INTEGER NOT NULL, item_name TEXT "
    "DEFAULT '', quantity INTEGER DEFAULT 1, unit_price INTEGER DEFAULT 0, supply_amount INTEGER DEFAULT 0, "
    "tax_amount INTEGER DEFAULT 0)",
};
} // namespace

// Qt Test runs only the private slots, so freshDocuments and prepareOld, declared above them, are
// plain helpers. Each test gets its own folder, and the tests do not depend on one another's data.
class TestDbSchema : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    // Raised before each use, so the folders are case1, case2 and so on, and none is used twice.
    int m_case = 0;

    // A fresh documents folder for the next opening; returns the database path in it.
    QString freshDocuments()
    {
        // The worker may still hold the database of the previous test. It has to be closed before
        // the folder changes, otherwise the next call would go on using the old file.
        DbHelper::close().waitForFinished();
        const QString dir = m_root.filePath(u"case%1"_s.arg(++m_case));
        TestSupport::setDocumentsDir(dir);
        return QDir(dir).filePath(u"Quorvan/invoices.db"_s);
    }

    // Writes a database as an older program would have left it: runs the statements, then sets the
    // version number. The raw connection closes on return, so the caller can let DbHelper open the
    // file straight away.
    QString prepareOld(const QStringList& statements, int version)
    {
        const QString path = freshDocuments();
        // freshDocuments only names the folder, and SQLite does not create directories.
        QDir().mkpath(QFileInfo(path).absolutePath());
        RawDb raw(path);
        for (const QString& sql : statements)
            raw.exec(sql);
        raw.exec(u"PRAGMA user_version = %1"_s.arg(version));
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        qunsetenv("QUORVAN_RELAY_URL"); // the schema is checked with the public relay address
    }

    // What closes the program: a write still queued on the worker is waited for, not cut off.
    void pendingWorkFinishesBeforeClosing()
    {
        freshDocuments();
        // Starts with no permits, so acquire() in the job blocks until the test calls release().
        // This keeps the worker busy for as long as the test wants, without relying on timing.
        QSemaphore gate;
        QFuture<bool> write = DbWorker::run([&gate](QSqlDatabase& db) {
            gate.acquire();
            QSqlQuery insert(db);
            return insert.exec(u"INSERT INTO partners (name) VALUES ('마지막 저장')"_s);
        });
        // The write holds the worker: the wait gives up and reports it.
        QVERIFY(!DbHelper::finishPendingWork(50));
        // Giving up after 50 ms must not cancel the write: it is still pending and can finish once
        // the gate opens.
        QVERIFY(!write.isFinished());
        gate.release();
        // The 30 seconds are an upper limit for slow machines, not a delay; the call returns once
        // the work is done.
        QVERIFY(DbHelper::finishPendingWork(30000));
        QVERIFY(write.isFinished());
        // The future holds what exec() returned, so this checks that the insert itself succeeded
        // and not merely that the job ended.
        QVERIFY(write.result());
        // The worker starts again for the next request, on a fresh connection.
        const QList<Partner> partners = DbHelper::getPartners().result();
        // The row is read after the worker has shut down and started again, so it must really have
        // reached the file.
        QCOMPARE(partners.size(), 1);
        QCOMPARE(partners.first().name, u"마지막 저장"_s);
    }

    void newDatabaseHasTheFullSchema()
    {
        const QString path = freshDocuments();
        // Not even the folder exists yet, so the opening below has to create it along with the
        // file.
        QVERIFY(!QFileInfo::exists(QFileInfo(path).absolutePath()));
        DbHelper::open().waitForFinished();
        QVERIFY(QFileInfo::exists(path));
        RawDb raw(path);
        QCOMPARE(raw.userVersion(), 9);
        // The whole list is compared, so an additional table or column fails the test just as a
        // missing one does, and so does a different order of creation.
        QCOMPARE(raw.schema(), expectedLines());
        QCOMPARE(raw.indexes(), expectedIndexes());
    }

    // Files made without the indexes (older versions, or this one before they existed) gain them at open, keep
    // their rows and stay at version 9.
    void openingAddsMissingIndexes_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("version 1") << 1;
        // This file already has the current version number, so no upgrade is due. The indexes must
        // therefore be added on opening whatever the version says.
        QTest::newRow("version 9 without indexes") << 9;
    }

    void openingAddsMissingIndexes()
    {
        QFETCH(int, version);
        QString path;
        if (version == 1) {
            QStringList statements;
            for (const char* sql : v1Tables)
                statements << QString::fromUtf8(sql);
            path = prepareOld(statements, 1);
        } else {
            path = freshDocuments();
            DbHelper::open().waitForFinished();
            // The program's connection is closed before the raw one drops the indexes, so the two
            // do not compete for the file.
            DbHelper::close().waitForFinished();
            RawDb raw(path);
            for (const QString& name : expectedIndexes())
                raw.exec(u"DROP INDEX "_s + name);
            // Confirms the starting point; without it the test could pass on a file that never
            // lost its indexes.
            QCOMPARE(raw.indexes(), QStringList());
        }
        {
            RawDb raw(path);
            // A row written before the opening, to show that adding indexes leaves the data in
            // place.
            raw.exec(u"INSERT INTO invoices (invoice_date, direction) VALUES ('2024-03-01', '매입')"_s);
        }
        DbHelper::open().waitForFinished();
        RawDb raw(path);
        QCOMPARE(raw.userVersion(), 9);
        QCOMPARE(raw.indexes(), expectedIndexes());
        QCOMPARE(raw.rows(u"SELECT invoice_date, direction FROM invoices"_s), QStringList{u"2024-03-01 매입"_s});
        // The index serves the list query rather than sitting unused.
        const QString plan = raw.rows(u"EXPLAIN QUERY PLAN SELECT * FROM invoices WHERE direction='매출'"
                                      " AND invoice_date>='2024-01-01' AND invoice_date<='2024-01-31'"_s)
                                 .join(u'\n');
        // SQLite names the index it uses in the text of the plan. On failure QVERIFY2 prints the
        // whole plan, which shows what was chosen instead.
        QVERIFY2(plan.contains(u"idx_invoices_direction_invoice_date"_s), qPrintable(plan));
    }

    void newDatabaseSavesAllMessengerFields()
    {
        // No explicit open follows: saving is the first request, and it has to open and create the
        // database by itself.
        freshDocuments();
        MessengerSettings s;
        s.kakao_php_server_url = u"https://example.test/api.php"_s;
        s.kakao_php_api_key = u"k"_s;
        s.kakao_php_enabled = true;
        // Differs from the column default of 18080, so reading back 19090 proves that the value
        // was stored.
        s.kakao_direct_port = 19090;
        DbHelper::saveMessengerSettings(s).waitForFinished();
        const auto read = DbHelper::getMessengerSettings().result();
        // The result is an optional that is empty when no settings row exists, so it is checked
        // before the fields are read.
        QVERIFY(read);
        QCOMPARE(read->kakao_php_server_url, s.kakao_php_server_url);
        QVERIFY(read->kakao_php_enabled);
        QCOMPARE(read->kakao_direct_port, 19090);
    }

    void upgradeFromVersion1()
    {
        QStringList statements;
        for (const char* sql : v1Tables)
            statements << QString::fromUtf8(sql);
        // The value in legacy_note shows later that the old table was kept with its content and
        // not rebuilt from the current definition.
        statements << u"INSERT INTO partners (name, legacy_note) VALUES ('가나', 'kept')"_s;
        const QString path = prepareOld(statements, 1);
        DbHelper::open().waitForFinished();

        RawDb raw(path);
        QCOMPARE(raw.userVersion(), 9);
        const QStringList actual = raw.schema();
        const QStringList expected = expectedLines();
        // The version-1 tables stay exactly as the old program made them.
        QVERIFY(tableLines(actual, u"partners"_s).contains(u"partners legacy_note TEXT 0 -"_s));
        QCOMPARE(raw.rows(u"SELECT name, legacy_note FROM partners"_s), QStringList{u"가나 kept"_s});
        // Only the tables missing from the version-1 file are compared with the expected schema.
        // partners is left out because legacy_note makes it differ on purpose.
        for (const QString& table : {u"company_info"_s, u"documents"_s, u"document_items"_s, u"ai_settings"_s,
                                     u"messenger_settings"_s, u"warehouses"_s, u"inventory_items"_s,
                                     u"inventory_inbound"_s, u"inventory_outbound"_s, u"inventory_transfer"_s})
            QCOMPARE(tableLines(actual, table), tableLines(expected, table));
    }

    // The file claims version 3 but has no messenger table. The upgrade has to create that table
    // whole instead of assuming that it exists and only adding columns.
    void upgradeFromVersion3WithoutMessengerTable()
    {
        QStringList statements;
        for (const char* sql : v1Tables)
            statements << QString::fromUtf8(sql);
        statements
            << u"CREATE TABLE ai_settings (id INTEGER PRIMARY KEY AUTOINCREMENT, provider TEXT DEFAULT 'claude', "
               "api_key TEXT DEFAULT '', base_url TEXT DEFAULT '', model TEXT DEFAULT '')"_s;
        const QString path = prepareOld(statements, 3);
        DbHelper::open().waitForFinished();

        RawDb raw(path);
        QCOMPARE(raw.userVersion(), 9);
        const QStringList messenger = tableLines(raw.schema(), u"messenger_settings"_s);
        // 18 columns from id to kakao_direct_port plus the four that begin with kakao_php make 22.
        QCOMPARE(messenger.size(), 22);
        QCOMPARE(messenger, tableLines(expectedLines(), u"messenger_settings"_s));
        // This table was absent from the old file as well, so the upgrade has to create it in full
        // too.
        QCOMPARE(tableLines(raw.schema(), u"inventory_transfer"_s),
                 tableLines(expectedLines(), u"inventory_transfer"_s));
    }

    void upgradeFromVersion8AddsThePhpColumns()
    {
        QStringList statements;
        for (const char* sql : v1Tables)
            statements << QString::fromUtf8(sql);
        // A version-8 messenger table: everything up to kakao_direct_port.
        statements
            << u"CREATE TABLE messenger_settings (id INTEGER PRIMARY KEY AUTOINCREMENT, telegram_bot_token TEXT "
               "DEFAULT '', telegram_chat_id TEXT DEFAULT '', telegram_enabled INTEGER DEFAULT 0, kakao_api_key "
               "TEXT DEFAULT '', kakao_sender_key TEXT DEFAULT '', kakao_phone_no TEXT DEFAULT '', kakao_enabled "
               "INTEGER DEFAULT 0, kakao_relay_url TEXT DEFAULT 'https://old.relay', kakao_relay_token TEXT "
               "DEFAULT '', kakao_play_mcp_access_token TEXT DEFAULT '', kakao_play_mcp_refresh_token TEXT "
               "DEFAULT '', kakao_play_mcp_notify INTEGER DEFAULT 0, kakao_direct_access_token TEXT DEFAULT '', "
               "kakao_direct_refresh_token TEXT DEFAULT '', kakao_direct_notify INTEGER DEFAULT 0, "
               "kakao_direct_bot_enabled INTEGER DEFAULT 0, kakao_direct_port INTEGER DEFAULT 18080)"_s
            << u"INSERT INTO messenger_settings (telegram_bot_token, telegram_enabled) VALUES ('tok', 1)"_s;
        const QString path = prepareOld(statements, 8);
        DbHelper::open().waitForFinished();

        {
            RawDb raw(path);
            QCOMPARE(raw.userVersion(), 9);
            const QStringList messenger = tableLines(raw.schema(), u"messenger_settings"_s);
            QCOMPARE(messenger.size(), 22);
            // mid(18) skips the columns that were there before and compares the four added ones.
            // The earlier part cannot match in full, because the old table keeps its own default
            // for kakao_relay_url.
            QCOMPARE(messenger.mid(18), tableLines(expectedLines(), u"messenger_settings"_s).mid(18));
        }
        const auto read = DbHelper::getMessengerSettings().result();
        QVERIFY(read);
        // The row saved before the upgrade must still be there, read through the program's own
        // code and not only through raw SQL.
        QCOMPARE(read->telegram_bot_token, u"tok"_s);
        QVERIFY(read->telegram_enabled);
        // Columns added to a table that already has rows take their default there, so the old row
        // reads as empty texts and a switch that is off.
        QCOMPARE(read->kakao_php_server_url, QString());
        QCOMPARE(read->kakao_php_api_key, QString());
        QVERIFY(!read->kakao_php_enabled);
        // The upgrade must not replace a stored relay address with the current default.
        QCOMPARE(read->kakao_relay_url, u"https://old.relay"_s);
    }

    void newerVersionOpensUnchanged()
    {
        const QString path = prepareOld({u"CREATE TABLE future_table (id INTEGER PRIMARY KEY, x TEXT)"_s}, 12);
        DbHelper::open().waitForFinished();
        RawDb raw(path);
        // A file marked 12 gets no upgrade step: its one table stays as it was and none is added.
        // The version number, however, is set to 9.
        QCOMPARE(raw.userVersion(), 9);
        QCOMPARE(raw.schema(), QStringList({u"future_table id INTEGER 0 -"_s, u"future_table x TEXT 0 -"_s}));
    }

    void failedOpeningIsRetried()
    {
        const QString path = freshDocuments();
        // A file where the folder should be makes the opening fail.
        const QString documents = QString::fromUtf8(qgetenv("QUORVAN_DOCUMENTS_DIR"));
        // The documents folder itself must exist before a blocking file can be placed in it, as
        // freshDocuments does not create it.
        QDir().mkpath(documents);
        {
            // The inner block closes the file before it is removed further down; Windows does not
            // delete a file that is still open.
            QFile blocker(QDir(documents).filePath(u"Quorvan"_s));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        // Reading the settings is the first request, so the failed opening comes out through its
        // future as a DbError.
        QVERIFY_THROWS_EXCEPTION(DbError, DbHelper::getAiSettings().waitForFinished());
        QVERIFY(QFile::remove(QDir(documents).filePath(u"Quorvan"_s)));
        // The connection stayed unset, so the next call opens the file.
        QCOMPARE(DbHelper::getAiSettings().result(), std::nullopt);
        // The file now exists at the expected path, so the second call opened the real database.
        // Its empty result means that a new database has no settings row.
        QVERIFY(QFileInfo::exists(path));
    }

    void failedMigrationRollsBack()
    {
        // A version-1 file where an index holds the name "documents": step 1 fails half-way.
        QStringList statements;
        for (const char* sql : v1Tables)
            statements << QString::fromUtf8(sql);
        // Tables and indexes share one set of names in SQLite, so creating the table documents
        // fails while this index exists, although no such table is there.
        statements << u"CREATE INDEX documents ON partners(name)"_s;
        const QString path = prepareOld(statements, 1);
        QVERIFY_THROWS_EXCEPTION(DbError, DbHelper::open().waitForFinished());
        RawDb raw(path);
        // The version is still 1, so a later opening would start again from the same step and not
        // skip what was undone.
        QCOMPARE(raw.userVersion(), 1);
        // company_info was created before the failure and went with the rollback.
        QCOMPARE(raw.rows(u"SELECT name FROM sqlite_master WHERE name='company_info'"_s), QStringList());
    }

    void deletingAReferencedPartnerKeepsInvoices()
    {
        const QString path = freshDocuments();
        DbHelper::open().waitForFinished();
        {
            RawDb raw(path);
            // The id is fixed at 5 so that the invoice can refer to it directly and the final
            // check can look for the same number.
            raw.exec(u"INSERT INTO partners (id, name) VALUES (5, 'p')"_s);
            raw.exec(u"INSERT INTO invoices (invoice_date, partner_id) VALUES ('2025-01-01', 5)"_s);
            // exec() ends the program on an error, so this line also requires that the delete is
            // not refused because of the invoice.
            raw.exec(u"DELETE FROM partners WHERE id=5"_s);
            // The invoice still exists and still holds 5: the delete neither removed it nor set
            // its partner to NULL, which would read as "-".
            QCOMPARE(raw.rows(u"SELECT partner_id FROM invoices"_s), QStringList{u"5"_s});
        }
    }
};

// Provides a main() with a QCoreApplication, which is enough for the database tests and needs no
// display.
QTEST_GUILESS_MAIN(TestDbSchema)
#include "test_db_schema.moc"
