#include "db/stock_balance.h"

#include "core/errors.h"
#include "db/sql.h"

#include <atomic>
#include <memory>
#include <sqlite3.h>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {
std::atomic<bool> enabled{true};

// The four kinds of movement: the table, the column naming the warehouse the quantity counts for, and the prefix of
// its two columns in the totals. A transfer counts in for its destination and out for its source.
struct Kind {
    QString table, warehouse, prefix;
};
const Kind kinds[4] = {{u"inventory_inbound"_s, u"warehouse_id"_s, u"in"_s},
                       {u"inventory_outbound"_s, u"warehouse_id"_s, u"out"_s},
                       {u"inventory_transfer"_s, u"to_warehouse_id"_s, u"tin"_s},
                       {u"inventory_transfer"_s, u"from_warehouse_id"_s, u"tout"_s}};
const QString tables[3] = {u"inventory_inbound"_s, u"inventory_outbound"_s, u"inventory_transfer"_s};

// A movement the totals stand for exactly: integer ids and an integer (or missing) quantity, as the grouped sums
// would add them. row is "NEW.", "OLD." or "" for the table's own rows.
QString exactRow(const QString& table, const QString& row)
{
    QString ids =
        table == u"inventory_transfer"_s ? u"from_warehouse_id to_warehouse_id item_id"_s : u"warehouse_id item_id"_s;
    QString condition;
    for (const QString& column : ids.split(u' '))
        condition += u"typeof(%1%2)='integer' AND "_s.arg(row, column);
    return u"("_s + condition + u"typeof(%1quantity) IN ('integer','null'))"_s.arg(row);
}

QString triggerName(const QString& table, const QString& event)
{
    return u"stock_balance_%1_%2"_s.arg(table, event);
}

// Statements that add (sign 1) or take away (sign -1) one movement row in the totals. Names inside a trigger
// cannot carry their schema; the temporary one is searched first.
QString applyRow(const QString& table, const QString& row, int sign)
{
    QString body;
    for (const Kind& kind : kinds) {
        if (kind.table != table)
            continue;
        const QString w = row + kind.warehouse, item = row + u"item_id"_s, qty = u"COALESCE(%1quantity, 0)"_s.arg(row);
        if (sign > 0)
            body += u"INSERT INTO stock_balance (warehouse_id, item_id, %1_rows, %1_qty)"
                    " SELECT %2, %3, 1, %4 WHERE %5"
                    " ON CONFLICT (warehouse_id, item_id) DO UPDATE SET %1_rows = %1_rows + 1,"
                    " %1_qty = %1_qty + excluded.%1_qty;"_s.arg(kind.prefix, w, item, qty, exactRow(table, row));
        else
            body += u"UPDATE stock_balance SET %1_rows = %1_rows - 1, %1_qty = %1_qty - %4"
                    " WHERE warehouse_id = %2 AND item_id = %3 AND %5;"_s.arg(kind.prefix, w, item, qty,
                                                                              exactRow(table, row));
    }
    body += u"UPDATE stock_balance_state SET odd_rows = odd_rows %1 1 WHERE NOT %2;"_s.arg(sign > 0 ? u"+"_s : u"-"_s,
                                                                                           exactRow(table, row));
    return body;
}

QStringList tableStatements()
{
    return {u"CREATE TEMP TABLE stock_balance (warehouse_id INTEGER NOT NULL, item_id INTEGER NOT NULL,"
            " in_rows INTEGER NOT NULL DEFAULT 0, in_qty INTEGER NOT NULL DEFAULT 0,"
            " out_rows INTEGER NOT NULL DEFAULT 0, out_qty INTEGER NOT NULL DEFAULT 0,"
            " tin_rows INTEGER NOT NULL DEFAULT 0, tin_qty INTEGER NOT NULL DEFAULT 0,"
            " tout_rows INTEGER NOT NULL DEFAULT 0, tout_qty INTEGER NOT NULL DEFAULT 0,"
            " PRIMARY KEY (warehouse_id, item_id)) WITHOUT ROWID"_s,
            u"CREATE TEMP TABLE stock_balance_state (data_version INTEGER NOT NULL, odd_rows INTEGER NOT NULL)"_s};
}

// The totals of the movements they stand for, whatever else the tables hold.
QStringList fillStatements()
{
    QStringList out;
    for (const Kind& kind : kinds) {
        out << u"INSERT INTO temp.stock_balance (warehouse_id, item_id, %1_rows, %1_qty)"
               " SELECT %2, item_id, COUNT(*), COALESCE(SUM(quantity), 0) FROM main.%3 WHERE %4"
               " GROUP BY %2, item_id ON CONFLICT (warehouse_id, item_id) DO UPDATE SET"
               " %1_rows = excluded.%1_rows, %1_qty = excluded.%1_qty"_s.arg(kind.prefix, kind.warehouse, kind.table,
                                                                             exactRow(kind.table, QString()));
    }
    return out;
}

QStringList triggerStatements()
{
    QStringList out;
    for (const QString& table : tables) {
        const QString moved = table == u"inventory_transfer"_s
                                  ? u"from_warehouse_id, to_warehouse_id, item_id, quantity"_s
                                  : u"warehouse_id, item_id, quantity"_s;
        out << u"CREATE TEMP TRIGGER %1 AFTER INSERT ON main.%2 BEGIN %3 END"_s.arg(
                   triggerName(table, u"insert"_s), table, applyRow(table, u"NEW."_s, 1))
            << u"CREATE TEMP TRIGGER %1 AFTER DELETE ON main.%2 BEGIN %3 END"_s.arg(
                   triggerName(table, u"delete"_s), table, applyRow(table, u"OLD."_s, -1))
            << u"CREATE TEMP TRIGGER %1 AFTER UPDATE OF %2 ON main.%3 BEGIN %4 %5 END"_s.arg(
                   triggerName(table, u"update"_s), moved, table, applyRow(table, u"OLD."_s, -1),
                   applyRow(table, u"NEW."_s, 1));
    }
    return out;
}

using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

Statement prepared(sqlite3* handle, const QString& sql)
{
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(handle)));
    return Statement(stmt, sqlite3_finalize);
}

// The four grouped sums, each read in (warehouse, item) order over its covering index, merged and written in key
// order: about the time of the sums alone. False, with the table left for the caller to empty, when a movement has
// an id or a quantity the totals cannot stand for.
bool fillMerged(sqlite3* handle)
{
    struct Stream {
        Statement stmt{nullptr, sqlite3_finalize};
        bool more = false;
        qint64 warehouse = 0, item = 0, rows = 0, quantity = 0;
    };
    Stream streams[4];
    auto advance = [&](Stream& s) {
        const int rc = sqlite3_step(s.stmt.get());
        if (rc == SQLITE_DONE) {
            s.more = false;
            return true;
        }
        if (rc != SQLITE_ROW)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(handle)));
        sqlite3_stmt* st = s.stmt.get();
        if (sqlite3_column_int64(st, 4) != 0 || sqlite3_column_type(st, 0) != SQLITE_INTEGER ||
            sqlite3_column_type(st, 1) != SQLITE_INTEGER)
            return false;
        s.more = true;
        s.warehouse = sqlite3_column_int64(st, 0);
        s.item = sqlite3_column_int64(st, 1);
        s.rows = sqlite3_column_int64(st, 2);
        s.quantity = sqlite3_column_int64(st, 3); // NULL when every quantity is missing: 0
        return true;
    };
    for (int k = 0; k < 4; ++k) {
        const Kind& kind = kinds[k];
        streams[k].stmt =
            prepared(handle, u"SELECT %1, item_id, COUNT(*), SUM(quantity),"
                             " SUM(typeof(quantity) NOT IN ('integer', 'null')) FROM main.%2"
                             " GROUP BY %1, item_id ORDER BY %1, item_id"_s.arg(kind.warehouse, kind.table));
        if (!advance(streams[k]))
            return false;
    }
    const Statement insert =
        prepared(handle, u"INSERT INTO temp.stock_balance VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
    for (;;) {
        const Stream* first = nullptr;
        for (const Stream& s : streams) {
            if (s.more && (!first || std::pair{s.warehouse, s.item} < std::pair{first->warehouse, first->item}))
                first = &s;
        }
        if (!first)
            return true;
        const qint64 warehouse = first->warehouse, item = first->item;
        sqlite3_stmt* st = insert.get();
        sqlite3_bind_int64(st, 1, warehouse);
        sqlite3_bind_int64(st, 2, item);
        for (int k = 0; k < 4; ++k) {
            Stream& s = streams[k];
            const bool here = s.more && s.warehouse == warehouse && s.item == item;
            sqlite3_bind_int64(st, 3 + 2 * k, here ? s.rows : 0);
            sqlite3_bind_int64(st, 4 + 2 * k, here ? s.quantity : 0);
            if (here && !advance(s))
                return false;
        }
        if (sqlite3_step(st) != SQLITE_DONE)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(handle)));
        sqlite3_reset(st);
    }
}

bool exists(QSqlDatabase& db)
{
    return !Sql::selectOne(db, u"SELECT 1 AS found FROM temp.sqlite_master WHERE type='table'"
                               " AND name='stock_balance_state'"_s)
                .isEmpty();
}

qint64 dataVersion(QSqlDatabase& db)
{
    return Sql::selectOne(db, u"PRAGMA main.data_version"_s).value(u"data_version"_s).toLongLong();
}

void dropAll(QSqlDatabase& db)
{
    for (const QString& table : tables) {
        for (const QString& event : {u"insert"_s, u"delete"_s, u"update"_s})
            Sql::exec(db, u"DROP TRIGGER IF EXISTS temp.%1"_s.arg(triggerName(table, event)));
    }
    Sql::exec(db, u"DROP TABLE IF EXISTS temp.stock_balance"_s);
    Sql::exec(db, u"DROP TABLE IF EXISTS temp.stock_balance_state"_s);
}

void build(QSqlDatabase& db)
{
    // Read before the sums: a commit landing in between only makes the next read sum again.
    const qint64 version = dataVersion(db);
    Sql::transactionWith(db, u"BEGIN"_s, [&] {
        dropAll(db);
        for (const QString& statement : tableStatements())
            Sql::exec(db, statement);
        qint64 odd = 0;
        sqlite3* handle = Sql::nativeHandle(db);
        if (!handle || !fillMerged(handle)) {
            // Movements the totals cannot stand for (or no handle to merge on): only the others are totalled, and
            // the odd ones are counted, so that the totals serve again once they are gone.
            Sql::exec(db, u"DELETE FROM temp.stock_balance"_s);
            for (const QString& statement : fillStatements())
                Sql::exec(db, statement);
            for (const QString& table : tables)
                odd += Sql::selectOne(db, u"SELECT COUNT(*) AS n FROM main.%1 WHERE NOT %2"_s.arg(
                                              table, exactRow(table, QString())))
                           .value(u"n"_s)
                           .toLongLong();
        }
        for (const QString& statement : triggerStatements())
            Sql::exec(db, statement);
        Sql::exec(db, u"INSERT INTO temp.stock_balance_state (data_version, odd_rows) VALUES (?, ?)"_s, {version, odd});
    });
}

// Builds the totals when missing or when another connection has committed since; returns the odd rows.
qint64 ensureFresh(QSqlDatabase& db)
{
    if (exists(db)) {
        const QVariantMap state = Sql::selectOne(db, u"SELECT data_version, odd_rows FROM temp.stock_balance_state"_s);
        if (!state.isEmpty() && state.value(u"data_version"_s).toLongLong() == dataVersion(db))
            return state.value(u"odd_rows"_s).toLongLong();
    }
    build(db);
    return Sql::selectOne(db, u"SELECT odd_rows FROM temp.stock_balance_state"_s).value(u"odd_rows"_s).toLongLong();
}
} // namespace

namespace StockBalance {

QStringList buildStatements()
{
    return tableStatements() + fillStatements() + triggerStatements();
}

QString readSql(bool oneWarehouse)
{
    return u"SELECT warehouse_id, item_id, in_qty, out_qty, tin_qty, tout_qty, in_rows, out_rows, tin_rows,"
           " tout_rows, typeof(in_qty) = 'integer' AND typeof(out_qty) = 'integer' AND"
           " typeof(tin_qty) = 'integer' AND typeof(tout_qty) = 'integer' AS exact FROM temp.stock_balance"
           " WHERE (in_rows > 0 OR out_rows > 0 OR tin_rows > 0 OR tout_rows > 0)"_s +
           (oneWarehouse ? u" AND warehouse_id = ?"_s : QString()) + u" ORDER BY warehouse_id, item_id"_s;
}

std::optional<QList<Entry>> read(QSqlDatabase& db, std::optional<qint64> warehouseId)
{
    if (!enabled.load(std::memory_order_relaxed) || ensureFresh(db) != 0)
        return std::nullopt;
    QVariantList args;
    if (warehouseId)
        args << *warehouseId;
    const QString sql = readSql(warehouseId.has_value());
    Sql::Cursor cursor(db, sql, args);
    QList<Entry> entries;
    while (cursor.next()) {
        if (cursor.integer(10) != 1)
            return std::nullopt; // a total went past 64 bits, where the sums refuse
        Entry entry;
        entry.warehouseId = cursor.integer(0);
        entry.itemId = cursor.integer(1);
        for (int k = 0; k < 4; ++k) {
            entry.quantities[k] = cursor.integer(2 + k);
            entry.rows[k] = cursor.integer(6 + k) > 0;
        }
        entries.append(entry);
    }
    return entries;
}

void prepare(QSqlDatabase& db)
{
    ensureFresh(db);
}

void drop(QSqlDatabase& db)
{
    dropAll(db);
}

void setEnabled(bool on)
{
    enabled.store(on, std::memory_order_relaxed);
}

} // namespace StockBalance
