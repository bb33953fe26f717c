#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

// The worker's own side of the connection. Only the db/ sources include this; everything above them reaches the
// database through DbHelper or a DbWorker task.
namespace DbConnection {
inline constexpr int schemaVersion = 9;

// The shared connection, opened on first use. Runs on the worker thread only (checked: anything else aborts).
QSqlDatabase db();
// Opens the file, then creates or upgrades the schema under one exclusive lock.
QSqlDatabase initDb();
// Closes the shared connection from inside a worker task, so that the file can be replaced; the next db() opens it
// again.
void closeConnection();
// Brings an open file to this version's schema, as opening does: a new one created, an older one upgraded, the
// indexes added. The restore runs it on its candidate, so the file it checks is the file it swaps in.
void migrate(QSqlDatabase& db);

struct Column {
    QString name;
    QString type; // upper case
    bool primaryKey = false;
    bool notNull = false;
};
struct TableColumns {
    QString table;
    QList<Column> columns;
};
// Every table of this version with its columns, as a new database has them.
QList<TableColumns> requiredSchema();
QList<Column> tableColumns(QSqlDatabase& db, const QString& table);
// Why a migrated file cannot serve as this version's books, in words for its user; empty when it can. It must hold
// every table and column of requiredSchema() (same type and key), no trigger or view, and on those tables no rule
// that refuses what ours accept (a NOT NULL, UNIQUE or CHECK of its own).
QString schemaProblem(QSqlDatabase& db);

void onCreate(QSqlDatabase& db);
void onUpgrade(QSqlDatabase& db, int oldVersion);
void createNewTables(QSqlDatabase& db);
void createV3Tables(QSqlDatabase& db);
void createV5Tables(QSqlDatabase& db);
} // namespace DbConnection
