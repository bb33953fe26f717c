#pragma once

#include <QSqlDatabase>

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
void onCreate(QSqlDatabase& db);
void onUpgrade(QSqlDatabase& db, int oldVersion);
void createNewTables(QSqlDatabase& db);
void createV3Tables(QSqlDatabase& db);
void createV5Tables(QSqlDatabase& db);
} // namespace DbConnection
