#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QStringList>
#include <optional>

// Running totals of the stock movements per warehouse and item, so that the stock status reads one row per key
// instead of summing the whole history. They live in the connection's temporary schema and are kept by temporary
// triggers on the movement tables: the file itself is never changed, other programs never see them, and every write
// of this connection, whatever path it takes, moves them in the same transaction (a rollback rolls them back too).
// A change committed by another connection is noticed through PRAGMA data_version and the totals are summed anew.
namespace StockBalance {
// Receipts, issues, transfers in and transfers out of one key. rows[k] tells whether kind k has any movement, as a
// grouped sum over that kind would list the key.
struct Entry {
    qint64 warehouseId = 0, itemId = 0;
    qint64 quantities[4] = {0, 0, 0, 0};
    bool rows[4] = {false, false, false, false};
};

// The keys with movements, in (warehouse, item) order; nullopt when the file holds movements the totals cannot
// stand for exactly (an id or a quantity that is not an integer, a total past 64 bits): the caller then sums the
// tables itself.
std::optional<QList<Entry>> read(QSqlDatabase& db, std::optional<qint64> warehouseId);

// Builds the totals now when they are missing or stale, so that a later read is quick.
void prepare(QSqlDatabase& db);

// Drops the totals and their triggers from the connection (tests use it to start cold).
void drop(QSqlDatabase& db);

// The statements that make the totals and their triggers on a fresh connection, in order, and the one that reads
// them (bound to the warehouse when oneWarehouse); the benchmark runs them on SQLite alone.
QStringList buildStatements();
QString readSql(bool oneWarehouse);

// Off, read() always declines and the stock status sums the tables; tests compare both ways.
void setEnabled(bool enabled);
} // namespace StockBalance
