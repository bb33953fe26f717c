// Connection, schema at version 9 and the upgrades from older versions.
#include "db/db_connection.h"

#include "core/errors.h"
#include "core/paths.h"
#include "db/db_helper.h"
#include "db/db_worker.h"
#include "db/sql.h"
#include "platform/private_files.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QStandardPaths>
#include <QThreadPool>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {
const QString connectionName = u"quorvan"_s;
// Touched only on the worker thread.
bool connectionOpen = false;

// Doubles each single quote and wraps the text in quotes, so that it's becomes 'it''s'. DEFAULT
// clauses need this, as they accept no bound parameter.
QString sqlTextLiteral(const QString& value)
{
    QString escaped = value;
    escaped.replace(u'\'', u"''"_s);
    return u"'"_s + escaped + u"'"_s;
}

QString relayDefault()
{
    return sqlTextLiteral(MessengerSettings::defaultRelayUrl());
}

// Gives 0 for a database that was never stamped, which migrate() takes as new and empty.
int userVersion(QSqlDatabase& db)
{
    return Sql::selectOne(db, u"PRAGMA user_version"_s).value(u"user_version"_s).toInt();
}

// Columns of messenger_settings as of version 4 (up to kakao_relay_token).
QString messengerColumnsV4()
{
    return u"id INTEGER PRIMARY KEY AUTOINCREMENT,"
           " telegram_bot_token TEXT DEFAULT '',"
           " telegram_chat_id TEXT DEFAULT '',"
           " telegram_enabled INTEGER DEFAULT 0,"
           " kakao_api_key TEXT DEFAULT '',"
           " kakao_sender_key TEXT DEFAULT '',"
           " kakao_phone_no TEXT DEFAULT '',"
           " kakao_enabled INTEGER DEFAULT 0,"
           " kakao_relay_url TEXT DEFAULT "_s +
           relayDefault() + u", kakao_relay_token TEXT DEFAULT ''"_s;
}

struct ColumnAddition {
    // A file with a lower version gets the column: with 7 here, a file at 6 gets it and a file at
    // 7 is passed over.
    int belowVersion;
    const char16_t* definition;
};

// Steps 5 to 8: one ALTER TABLE per column, each allowed to fail on its own.
const ColumnAddition messengerAdditions[] = {
    {6, u"kakao_relay_url TEXT DEFAULT %RELAY%"},        {6, u"kakao_relay_token TEXT DEFAULT ''"},
    {7, u"kakao_play_mcp_access_token TEXT DEFAULT ''"}, {7, u"kakao_play_mcp_refresh_token TEXT DEFAULT ''"},
    {7, u"kakao_play_mcp_notify INTEGER DEFAULT 0"},     {8, u"kakao_direct_access_token TEXT DEFAULT ''"},
    {8, u"kakao_direct_refresh_token TEXT DEFAULT ''"},  {8, u"kakao_direct_notify INTEGER DEFAULT 0"},
    {8, u"kakao_direct_bot_enabled INTEGER DEFAULT 0"},  {8, u"kakao_direct_port INTEGER DEFAULT 18080"},
    {9, u"kakao_php_server_url TEXT DEFAULT ''"},        {9, u"kakao_php_api_key TEXT DEFAULT ''"},
    {9, u"kakao_php_enabled INTEGER DEFAULT 0"},         {9, u"kakao_php_send_user_id TEXT DEFAULT ''"},
};

// Joins the version 4 columns and the later additions into one list for CREATE TABLE, so an entry
// added to messengerAdditions reaches new and upgraded files alike.
QString messengerColumnsV9()
{
    QString columns = messengerColumnsV4();
    for (const auto& addition : messengerAdditions) {
        const QString def = QString::fromUtf16(addition.definition);
        // The two entries for 6 would repeat columns, which CREATE TABLE rejects. One of them
        // holds the only %RELAY% marker, so nothing needs replacing here.
        if (addition.belowVersion >= 7) // relay url and token are already in the v4 set
            columns += u", "_s + def;
    }
    return columns;
}

// Indexes the hot reads and the numbering look-ups need; they change no stored value, so files made by any
// version gain them at open and older readers ignore them.
struct IndexDef {
    const char16_t* table;
    // Comma-separated, in index order: a search can use a leading part of the columns, so their
    // order matters. The text also becomes part of the index name.
    const char16_t* columns;
};
// The lists ending in quantity let quantities be summed per warehouse and item from the index
// alone, without reading the table rows.
const IndexDef indexes[] = {
    {u"invoices", u"direction, invoice_date"},
    {u"invoices", u"partner_id, invoice_date"},
    {u"invoices", u"direction, bill_type, partner_id, invoice_date, total_amount, memo"},
    {u"invoice_items", u"invoice_id"},
    {u"documents", u"doc_type, doc_date"},
    {u"documents", u"doc_no"},
    {u"document_items", u"doc_id"},
    {u"inventory_inbound", u"inbound_date"},
    {u"inventory_inbound", u"inbound_no"},
    {u"inventory_inbound", u"warehouse_id, item_id, quantity"},
    {u"inventory_outbound", u"outbound_date"},
    {u"inventory_outbound", u"outbound_no"},
    {u"inventory_outbound", u"warehouse_id, item_id, quantity"},
    {u"inventory_transfer", u"transfer_date"},
    {u"inventory_transfer", u"transfer_no"},
    {u"inventory_transfer", u"from_warehouse_id, item_id, quantity"},
    {u"inventory_transfer", u"to_warehouse_id, item_id, quantity"},
};

// Derives the name from the definition: invoices with "direction, invoice_date" gives
// idx_invoices_direction_invoice_date. Changing the columns therefore makes a new index, while the
// one under the old name stays in the file.
QString indexName(const IndexDef& index)
{
    QString columns = QString::fromUtf16(index.columns);
    columns.remove(u' ').replace(u',', u'_');
    return u"idx_"_s + QString::fromUtf16(index.table) + u"_"_s + columns;
}

// Creates the missing indexes only, so an up-to-date file is opened without a write. An index only speeds reads
// up: a file where one cannot be made (a table missing, read-only, busy) still opens, and the next opening retries.
void ensureIndexes(QSqlDatabase& db)
{
    QSqlQuery existing = Sql::exec(db, u"SELECT name FROM sqlite_master WHERE type='index'"_s);
    QSet<QString> present;
    while (existing.next())
        present.insert(existing.value(0).toString());
    QStringList missing;
    for (const IndexDef& index : indexes) {
        const QString name = indexName(index);
        if (!present.contains(name))
            missing << u"CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)"_s.arg(name, QString::fromUtf16(index.table),
                                                                         QString::fromUtf16(index.columns));
    }
    if (missing.isEmpty())
        return;
    QSqlQuery query(db);
    // Asks for the write lock at once, so a read-only or locked file is given up before any index
    // is built.
    if (!query.exec(u"BEGIN IMMEDIATE"_s))
        return;
    // A statement that fails, for example over a missing table, does not keep the others from
    // being made in the same transaction.
    for (const QString& sql : std::as_const(missing))
        query.exec(sql);
    // A failed commit can leave the transaction open; the rollback ends it so that later writes
    // can begin their own.
    if (!query.exec(u"COMMIT"_s))
        query.exec(u"ROLLBACK"_s);
}

// Closes and unregisters the shared connection. It also works when none is registered, so callers
// need not check first, but it must run on the worker thread.
void discardConnection()
{
    {
        // The inner block ends this handle's life before removeDatabase(), which expects no copy
        // of the connection to be left. The false keeps the look-up from opening a closed
        // database.
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    connectionOpen = false;
}

// One thread that never expires; it owns the connection and runs tasks in order.
QThreadPool* pool()
{
    // Made on first use and never deleted, so it is not torn down among the static objects at
    // exit.
    static QThreadPool* worker = [] {
        auto* p = new QThreadPool;
        // With a single thread tasks cannot overlap, and the connection stays on the thread that
        // created it, as QSqlDatabase requires. An expiry of -1 keeps that thread alive while
        // idle.
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(-1);
        return p;
    }();
    return worker;
}

// Set on the worker's thread by every task it runs, and nowhere else.
thread_local bool onWorkerThread = false;
} // namespace

// Queues the task and returns. Exceptions are not caught here, so the task has to handle its own.
void DbWorker::detail::post(std::function<void()> task)
{
    pool()->start([task = std::move(task)] {
        onWorkerThread = true;
        task();
    });
}

// Calls task with the open connection, or failed with the exception when opening or migrating did
// not succeed; one call excludes the other.
void DbWorker::detail::postWithConnection(std::function<void(QSqlDatabase&)> task,
                                          std::function<void(const std::exception_ptr&)> failed)
{
    post([task = std::move(task), failed = std::move(failed)] {
        QSqlDatabase db;
        // Only the opening is covered: an exception from task itself does not reach failed. After
        // a failed opening connectionOpen is still false, so the next task tries again.
        try {
            db = DbConnection::db();
        } catch (...) {
            failed(std::current_exception());
            return;
        }
        task(db);
    });
}

QString DbHelper::databasePath()
{
    try {
        return QDir(Paths::dataDir()).filePath(u"invoices.db"_s);
    } catch (const AppError& e) {
        // Callers of the data store expect its own error kind.
        throw DbError(e.message());
    }
}

QSqlDatabase DbConnection::db()
{
    // The connection belongs to the worker's thread; a call from any other thread is a programming error.
    if (!onWorkerThread)
        qFatal("DbConnection::db() called off the database worker thread");
    if (connectionOpen)
        return QSqlDatabase::database(connectionName, false);
    QSqlDatabase db = initDb();
    // Set only once initDb() has returned, so an exception there leaves the flag false.
    connectionOpen = true;
    return db;
}

void DbConnection::closeConnection()
{
    if (!onWorkerThread)
        qFatal("DbConnection::closeConnection() called off the database worker thread");
    discardConnection();
}

// Prepares the folder and file, then opens and migrates. The order matters: SQLite cannot create a
// file in a missing folder, and the private empty file has to be there before open() would create
// one itself.
QSqlDatabase DbConnection::initDb()
{
    const QString path = DbHelper::databasePath();
    const QString folder = QFileInfo(path).absolutePath();
    if (!PrivateFiles::makeDir(folder))
        throw DbError(u"폴더를 만들 수 없습니다: "_s + folder);
    // Files written before the program kept them private, or copied in by hand, are tightened once per run.
    static bool tightened = false;
    if (!tightened) {
        tightened = true;
        PrivateFiles::restrictTree(folder);
    }
    // A new database starts as an empty file of the owner's; SQLite gives its journals the same rights.
    if (!QFileInfo::exists(path))
        PrivateFiles::createEmpty(path);

    if (QSqlDatabase::contains(connectionName))
        discardConnection();
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connectionName);
    db.setDatabaseName(path);
    if (!db.open()) {
        // The message is copied before the handle is emptied. Emptying it comes before
        // discardConnection(), because db is itself a copy of the connection that removeDatabase()
        // expects to be gone.
        const QString message = db.lastError().text();
        db = QSqlDatabase();
        discardConnection();
        throw DbError(message);
    }

    try {
        migrate(db);
    } catch (...) {
        // A connection whose migration failed must not stay registered, or later calls could find
        // it; the exception then goes on to the caller.
        db = QSqlDatabase();
        discardConnection();
        throw;
    }
    return db;
}

// Creates or upgrades the tables when the stored version differs; a file already at schemaVersion
// skips the exclusive lock and gets only the index check. That check comes after the transaction
// because ensureIndexes() begins its own, and SQLite does not nest BEGIN.
void DbConnection::migrate(QSqlDatabase& db)
{
    const int found = userVersion(db);
    if (found != schemaVersion) {
        // Check and migrate under one exclusive lock, so a second process waits for us.
        Sql::transactionExclusive(db, [&] {
            // Read again under the lock, because another process may have migrated the file since
            // the first read. The version then equals schemaVersion and neither branch runs.
            const int version = userVersion(db);
            if (version == 0)
                onCreate(db);
            else if (version < schemaVersion)
                onUpgrade(db, version);
            Sql::exec(db, u"PRAGMA user_version = %1"_s.arg(schemaVersion));
        });
    }
    // A newer program's tables are unknown to us; its file is left as it is.
    if (found <= schemaVersion)
        ensureIndexes(db);
}

// Runs onCreate() once on an in-memory database and keeps the resulting tables and columns as the
// yardstick for schemaProblem().
QList<DbConnection::TableColumns> DbConnection::requiredSchema()
{
    // Read from a new database rather than listed a second time, so it cannot drift from onCreate.
    static const QList<TableColumns> schema = [] {
        QList<TableColumns> tables;
        const QString name = u"quorvan_schema_reference"_s;
        {
            QSqlDatabase reference = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
            reference.setDatabaseName(u":memory:"_s);
            if (reference.open()) {
                onCreate(reference);
                // The filter drops SQLite's internal tables, such as the sqlite_sequence that
                // AUTOINCREMENT brings along.
                for (const QVariantMap& row :
                     Sql::select(reference, u"SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                            u"'sqlite_%' ORDER BY rowid"_s)) {
                    TableColumns table;
                    table.table = row.value(u"name"_s).toString();
                    table.columns = tableColumns(reference, table.table);
                    tables.append(table);
                }
                // Closed here, and the handle ends with the block, so that removeDatabase() finds
                // the connection unused.
                reference.close();
            }
        }
        QSqlDatabase::removeDatabase(name);
        return tables;
    }();
    return schema;
}

// An unknown table gives an empty list rather than an error, and schemaProblem() reads that as a
// missing table.
QList<DbConnection::Column> DbConnection::tableColumns(QSqlDatabase& db, const QString& table)
{
    QList<Column> columns;
    QSqlQuery query = Sql::exec(db, u"SELECT name, type, pk, \"notnull\" FROM pragma_table_info(?)"_s, {table});
    // Upper-casing makes integer and INTEGER compare equal. pk is the column's place in the
    // primary key counted from 1, and 0 for a column outside it.
    while (query.next())
        columns.append({query.value(0).toString(), query.value(1).toString().toUpper(), query.value(2).toInt() > 0,
                        query.value(3).toInt() > 0});
    return columns;
}

namespace {
// A few names, then how many more: a file missing most tables is not read out column by column.
QString listed(const QStringList& names)
{
    // Eight names give the first six and " 외 2개"; six or fewer are given in full.
    constexpr int shown = 6;
    if (names.size() <= shown)
        return names.join(u", "_s);
    return names.mid(0, shown).join(u", "_s) + u" 외 %1개"_s.arg(names.size() - shown);
}
} // namespace

// Looks for triggers and views, then for missing or differing parts, then for added constraints,
// and returns a message for the first group with entries. An empty string means that none was
// found.
QString DbConnection::schemaProblem(QSqlDatabase& db)
{
    // A trigger or a view runs the file's own SQL inside every write or read of ours.
    QStringList foreign;
    for (const QVariantMap& row :
         Sql::select(db, u"SELECT type, name FROM sqlite_master WHERE type IN ('trigger', 'view') ORDER BY name"_s))
        foreign << row.value(u"type"_s).toString() + u" "_s + row.value(u"name"_s).toString();
    if (!foreign.isEmpty())
        return u"이 프로그램이 만들지 않은 트리거나 뷰가 들어 있습니다 ("_s + listed(foreign) + u")."_s;

    // Whole tables first: they say more than the columns of a table that is there.
    QStringList missingTables;
    QStringList missing;
    QStringList constraints;
    static const QRegularExpression check(u"\\bCHECK\\s*\\("_s, QRegularExpression::CaseInsensitiveOption);
    for (const TableColumns& wanted : requiredSchema()) {
        const QList<Column> present = tableColumns(db, wanted.table);
        // Without the continue, each column of an absent table would be listed as well.
        if (present.isEmpty()) {
            missingTables << wanted.table;
            continue;
        }
        for (const Column& column : wanted.columns) {
            const auto found =
                std::find_if(present.cbegin(), present.cend(), [&](const Column& c) { return c.name == column.name; });
            // The end test has to come first, since the others dereference found. A TEXT column
            // where INTEGER is wanted is listed just like an absent one.
            if (found == present.cend() || found->type != column.type || found->primaryKey != column.primaryKey)
                missing << wanted.table + u"."_s + column.name;
            // A column that refuses what ours accept makes the program's own writes fail.
            else if (found->notNull && !column.notNull)
                constraints << wanted.table + u"."_s + column.name + u" NOT NULL"_s;
        }
        // The program's own schema has no unique index beside the primary keys, so one found here
        // is foreign and could refuse a duplicate value the program wants to store.
        for (const QVariantMap& index :
             Sql::select(db, u"SELECT name FROM pragma_index_list(?) WHERE \"unique\" = 1 AND origin <> 'pk'"_s,
                         {wanted.table}))
            constraints << wanted.table + u" UNIQUE "_s + index.value(u"name"_s).toString();
        const QString sql =
            Sql::selectOne(db, u"SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"_s, {wanted.table})
                .value(u"sql"_s)
                .toString();
        if (check.match(sql).hasMatch())
            constraints << wanted.table + u" CHECK"_s;
    }
    // Tables go in front so that they come first among the six names listed() shows.
    missing = missingTables + missing;
    if (!missing.isEmpty())
        return u"이 버전에 필요한 테이블이나 열이 없거나 형식이 다릅니다 ("_s + listed(missing) + u")."_s;
    if (!constraints.isEmpty())
        return u"이 프로그램이 만들지 않은 제약이 있어 저장이 거부될 수 있습니다 ("_s + listed(constraints) + u")."_s;
    return {};
}

// Builds the current schema in an empty database, both for new files and for requiredSchema().
// Without IF NOT EXISTS the first three statements fail on a table that is already there. A column
// added here is also demanded by schemaProblem(), so onUpgrade() has to give it to older files.
void DbConnection::onCreate(QSqlDatabase& db)
{
    Sql::exec(db, u"CREATE TABLE partners ("
                  "id INTEGER PRIMARY KEY AUTOINCREMENT,"
                  " name TEXT NOT NULL,"
                  " business_no TEXT DEFAULT '',"
                  " rep_name TEXT DEFAULT '',"
                  " address TEXT DEFAULT '',"
                  " email TEXT DEFAULT '',"
                  " phone TEXT DEFAULT '',"
                  " fax TEXT DEFAULT '')"_s);
    Sql::exec(db, u"CREATE TABLE invoices ("
                  "id INTEGER PRIMARY KEY AUTOINCREMENT,"
                  " invoice_date TEXT NOT NULL,"
                  " type TEXT NOT NULL DEFAULT '과세',"
                  " direction TEXT NOT NULL DEFAULT '매출',"
                  " partner_id INTEGER,"
                  " supply_amount INTEGER DEFAULT 0,"
                  " tax_amount INTEGER DEFAULT 0,"
                  " total_amount INTEGER DEFAULT 0,"
                  " memo TEXT DEFAULT '',"
                  " bill_type TEXT DEFAULT '영수',"
                  " issue_type TEXT DEFAULT '미발행',"
                  " tx_status TEXT DEFAULT '',"
                  " approval_no TEXT DEFAULT '',"
                  " created_at TEXT,"
                  " updated_at TEXT,"
                  " FOREIGN KEY (partner_id) REFERENCES partners(id))"_s);
    Sql::exec(db, u"CREATE TABLE invoice_items ("
                  "id INTEGER PRIMARY KEY AUTOINCREMENT,"
                  " invoice_id INTEGER NOT NULL,"
                  " item_name TEXT DEFAULT '',"
                  " quantity INTEGER DEFAULT 1,"
                  " unit_price INTEGER DEFAULT 0,"
                  " supply_amount INTEGER DEFAULT 0,"
                  " tax_amount INTEGER DEFAULT 0,"
                  " FOREIGN KEY (invoice_id) REFERENCES invoices(id) ON DELETE CASCADE)"_s);
    createNewTables(db);
    createV3Tables(db);
    createV5Tables(db);
}

// Shared by new files and the step to version 2. IF NOT EXISTS passes over a table that is already
// there and leaves its columns as they are.
void DbConnection::createNewTables(QSqlDatabase& db)
{
    Sql::exec(db, u"CREATE TABLE IF NOT EXISTS company_info ("
                  "id INTEGER PRIMARY KEY AUTOINCREMENT,"
                  " company_name TEXT DEFAULT '',"
                  " rep_name TEXT DEFAULT '',"
                  " business_no TEXT DEFAULT '',"
                  " biz_type TEXT DEFAULT '',"
                  " biz_item TEXT DEFAULT '',"
                  " address TEXT DEFAULT '',"
                  " current_address TEXT DEFAULT '',"
                  " phone TEXT DEFAULT '',"
                  " fax TEXT DEFAULT '',"
                  " email TEXT DEFAULT '',"
                  " logo_path TEXT DEFAULT '',"
                  " seal_path TEXT DEFAULT '',"
                  " biz_start_date TEXT DEFAULT '',"
                  " fiscal_start TEXT DEFAULT '',"
                  " fiscal_end TEXT DEFAULT '')"_s);
    Sql::exec(db, u"CREATE TABLE IF NOT EXISTS documents ("
                  "id INTEGER PRIMARY KEY AUTOINCREMENT,"
                  " doc_type TEXT NOT NULL,"
                  " doc_no TEXT DEFAULT '',"
                  " doc_date TEXT NOT NULL,"
                  " customer_name TEXT DEFAULT '',"
                  " customer_biz_no TEXT DEFAULT '',"
                  " customer_address TEXT DEFAULT '',"
                  " customer_contact TEXT DEFAULT '',"
                  " supply_amount INTEGER DEFAULT 0,"
                  " tax_amount INTEGER DEFAULT 0,"
                  " total_amount INTEGER DEFAULT 0,"
                  " note TEXT DEFAULT '',"
                  " status TEXT DEFAULT '작성',"
                  " created_at TEXT)"_s);
    Sql::exec(db, u"CREATE TABLE IF NOT EXISTS document_items ("
                  "id INTEGER PRIMARY KEY AUTOINCREMENT,"
                  " doc_id INTEGER NOT NULL,"
                  " item_name TEXT DEFAULT '',"
                  " quantity INTEGER DEFAULT 1,"
                  " unit_price INTEGER DEFAULT 0,"
                  " supply_amount INTEGER DEFAULT 0,"
                  " tax_amount INTEGER DEFAULT 0,"
                  " FOREIGN KEY (doc_id) REFERENCES documents(id) ON DELETE CASCADE)"_s);
}

void DbConnection::createV3Tables(QSqlDatabase& db)
{
    Sql::exec(db, u"CREATE TABLE IF NOT EXISTS ai_settings ("
                  "id INTEGER PRIMARY KEY AUTOINCREMENT,"
                  " provider TEXT DEFAULT 'claude',"
                  " api_key TEXT DEFAULT '',"
                  " base_url TEXT DEFAULT '',"
                  " model TEXT DEFAULT '')"_s);
    // Made with the full version 9 columns at once, so a file from below version 3 that gets its
    // table here needs none of the later column additions.
    Sql::exec(db, u"CREATE TABLE IF NOT EXISTS messenger_settings ("_s + messengerColumnsV9() + u")"_s);
}

void DbConnection::createV5Tables(QSqlDatabase& db)
{
    Sql::exec(db, u"CREATE TABLE IF NOT EXISTS warehouses ("
                  "id INTEGER PRIMARY KEY AUTOINCREMENT,"
                  " name TEXT NOT NULL,"
                  " location TEXT DEFAULT '',"
                  " manager TEXT DEFAULT '',"
                  " phone TEXT DEFAULT '',"
                  " note TEXT DEFAULT '',"
                  " is_active INTEGER DEFAULT 1,"
                  " created_at TEXT)"_s);
    Sql::exec(db, u"CREATE TABLE IF NOT EXISTS inventory_items ("
                  "id INTEGER PRIMARY KEY AUTOINCREMENT,"
                  " code TEXT DEFAULT '',"
                  " name TEXT NOT NULL,"
                  " category TEXT DEFAULT '',"
                  " unit TEXT DEFAULT '개',"
                  " cost_price INTEGER DEFAULT 0,"
                  " sell_price INTEGER DEFAULT 0,"
                  " safety_stock INTEGER DEFAULT 0,"
                  " note TEXT DEFAULT '',"
                  " is_active INTEGER DEFAULT 1)"_s);
    // Receipts and issues have the same shape and differ in four names, so one statement serves
    // both. In the first round %2 becomes inbound_no and %4 becomes supplier.
    for (const auto& [table, no, date, party] :
         {std::tuple{u"inventory_inbound"_s, u"inbound_no"_s, u"inbound_date"_s, u"supplier"_s},
          std::tuple{u"inventory_outbound"_s, u"outbound_no"_s, u"outbound_date"_s, u"customer"_s}}) {
        Sql::exec(db, u"CREATE TABLE IF NOT EXISTS %1 ("
                      "id INTEGER PRIMARY KEY AUTOINCREMENT,"
                      " %2 TEXT DEFAULT '',"
                      " %3 TEXT NOT NULL,"
                      " warehouse_id INTEGER NOT NULL,"
                      " item_id INTEGER NOT NULL,"
                      " quantity INTEGER DEFAULT 0,"
                      " unit_price INTEGER DEFAULT 0,"
                      " %4 TEXT DEFAULT '',"
                      " note TEXT DEFAULT '',"
                      " created_at TEXT,"
                      " FOREIGN KEY (warehouse_id) REFERENCES warehouses(id),"
                      " FOREIGN KEY (item_id) REFERENCES inventory_items(id))"_s.arg(table, no, date, party));
    }
    // Written out separately because a transfer names two warehouses and has neither a price nor a
    // supplier or customer column.
    Sql::exec(db, u"CREATE TABLE IF NOT EXISTS inventory_transfer ("
                  "id INTEGER PRIMARY KEY AUTOINCREMENT,"
                  " transfer_no TEXT DEFAULT '',"
                  " transfer_date TEXT NOT NULL,"
                  " from_warehouse_id INTEGER NOT NULL,"
                  " to_warehouse_id INTEGER NOT NULL,"
                  " item_id INTEGER NOT NULL,"
                  " quantity INTEGER DEFAULT 0,"
                  " note TEXT DEFAULT '',"
                  " created_at TEXT,"
                  " FOREIGN KEY (from_warehouse_id) REFERENCES warehouses(id),"
                  " FOREIGN KEY (to_warehouse_id) REFERENCES warehouses(id),"
                  " FOREIGN KEY (item_id) REFERENCES inventory_items(id))"_s);
}

// The steps add up: a file at version 1 goes through each of them in order, while one at 6 gets
// only 12 of the 14 column additions. It runs inside the transaction of migrate(), which stamps
// the new version afterwards.
void DbConnection::onUpgrade(QSqlDatabase& db, int oldVersion)
{
    if (oldVersion < 2)
        createNewTables(db);
    if (oldVersion < 3)
        createV3Tables(db);
    // Changes nothing where createV3Tables() has just made the table. A file at 3 without it gets
    // the version 4 columns here and the later ones from the loop below.
    if (oldVersion < 4)
        Sql::exec(db, u"CREATE TABLE IF NOT EXISTS messenger_settings ("_s + messengerColumnsV4() + u")"_s);
    if (oldVersion < 5)
        createV5Tables(db);
    for (const auto& addition : messengerAdditions) {
        if (oldVersion >= addition.belowVersion)
            continue;
        QString def = QString::fromUtf16(addition.definition);
        def.replace(u"%RELAY%"_s, relayDefault());
        // Earlier steps may have created the column already; that failure is expected.
        QSqlQuery alter(db);
        // Run on a plain QSqlQuery, whose exec() returns false instead of throwing, so a duplicate
        // column does not end the upgrade.
        alter.exec(u"ALTER TABLE messenger_settings ADD COLUMN "_s + def);
    }
}

// The task is empty because obtaining its connection is what opens and migrates the file.
QFuture<void> DbHelper::open()
{
    return DbWorker::run([](QSqlDatabase&) {});
}

// This task receives no connection, so no database is opened merely to be closed. A later task
// that needs one opens it again.
QFuture<void> DbHelper::close()
{
    return DbWorker::runOnWorker([] { discardConnection(); });
}

// Returns false when the timeout passes with work still unfinished. The close is queued before the
// wait because waitForDone() also removes the pool's thread, and the connection has to be closed
// on that thread.
bool DbHelper::finishPendingWork(int timeoutMs)
{
    // Queued behind everything given so far: the worker runs its tasks in order.
    close();
    return pool()->waitForDone(timeoutMs);
}

// Opens a throwaway in-memory database under its own name, so a missing SQLite driver shows up
// without touching the data file or the shared connection.
QFuture<void> DbHelper::checkEngine()
{
    return DbWorker::runOnWorker([] {
        const QString name = u"quorvan_engine_check"_s;
        {
            QSqlDatabase probe = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
            probe.setDatabaseName(u":memory:"_s);
            const bool ok = probe.open();
            const QString message = probe.lastError().text();
            probe.close();
            if (!ok) {
                // The throw skips the removal after the block, so this path unregisters the name
                // itself, once the handle holding it has been emptied.
                probe = QSqlDatabase();
                QSqlDatabase::removeDatabase(name);
                throw DbError(u"SQLite를 열 수 없습니다: "_s + message);
            }
        }
        QSqlDatabase::removeDatabase(name);
    });
}
