#pragma once

#include "core/row_reader.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariantList>
#include <QVariantMap>

// Small statement helpers for the worker side. Values always travel as bound arguments;
// table and column names come only from the program itself. Failures throw DbError.
namespace Sql {
QSqlQuery exec(QSqlDatabase& db, const QString& sql, const QVariantList& args = {});
QList<QVariantMap> select(QSqlDatabase& db, const QString& sql, const QVariantList& args = {});
// First row, or an empty map when there is none.
QVariantMap selectOne(QSqlDatabase& db, const QString& sql, const QVariantList& args = {});
qint64 insert(QSqlDatabase& db, const QString& table, const QVariantMap& values);
void update(QSqlDatabase& db, const QString& table, const QVariantMap& values, const QString& where,
            const QVariantList& whereArgs);
void deleteById(QSqlDatabase& db, const QString& table, qint64 id);

// Runs fn() between BEGIN and COMMIT; any exception rolls back and passes on.
template <typename Fn> auto transactionWith(QSqlDatabase& db, const QString& begin, Fn&& fn)
{
    exec(db, begin);
    try {
        if constexpr (std::is_void_v<decltype(fn())>) {
            fn();
            exec(db, QStringLiteral("COMMIT"));
        } else {
            auto result = fn();
            exec(db, QStringLiteral("COMMIT"));
            return result;
        }
    } catch (...) {
        QSqlQuery rollback(db);
        rollback.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

template <typename Fn> auto transaction(QSqlDatabase& db, Fn&& fn)
{
    return transactionWith(db, QStringLiteral("BEGIN IMMEDIATE"), std::forward<Fn>(fn));
}

template <typename Fn> auto transactionExclusive(QSqlDatabase& db, Fn&& fn)
{
    return transactionWith(db, QStringLiteral("BEGIN EXCLUSIVE"), std::forward<Fn>(fn));
}

// Column names of the query's result, in order.
QStringList columnNames(const QSqlQuery& query);
// Throws the query's error, if any, after the last row.
void checkDone(const QSqlQuery& query);

// Maps every row with Record::fromMap, reading the values by position rather than through a map per row.
template <typename Record> QList<Record> selectAs(QSqlDatabase& db, const QString& sql, const QVariantList& args = {})
{
    QList<Record> out;
    QSqlQuery query = exec(db, sql, args);
    const QStringList names = columnNames(query);
    QVariantList values(names.size());
    while (query.next()) {
        for (qsizetype i = 0; i < names.size(); ++i)
            values[i] = query.value(int(i));
        out.append(Record::fromMap(Row(names, values)));
    }
    checkDone(query);
    return out;
}
} // namespace Sql
