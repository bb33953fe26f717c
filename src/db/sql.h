#pragma once

#include "core/row_reader.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <optional>

struct sqlite3;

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

// Steps one SELECT and reads its values by position. Where Qt's SQLite driver uses the same SQLite library as this
// program, rows are stepped on the connection's own handle, which skips the driver's per-row value cache; values
// come out exactly as the driver gives them (integers as qint64, reals as double, text as QString, NULL as a null
// QString, blobs as QByteArray). Elsewhere the cursor reads through QSqlQuery.
class Cursor final : public ColumnSource {
public:
    Cursor(QSqlDatabase& db, const QString& sql, const QVariantList& args = {});
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    // The next row; false after the last. A failing step throws DbError.
    bool next();
    int columnCount() const;
    QStringList columnNames() const;
    QVariant value(int column) const override;
    Kind kind(int column) const override;
    qint64 integer(int column) const override;
    double real(int column) const override;
    QString text(int column) const override;

private:
    struct Native;
    std::unique_ptr<Native> m_native;
    std::optional<QSqlQuery> m_query;
};

// Whether reads step the connection's own handle; tests turn it off to compare both ways.
bool nativeReadsAvailable(QSqlDatabase& db);
// The connection's own SQLite handle where that is safe to use here, else nullptr.
sqlite3* nativeHandle(QSqlDatabase& db);
void setNativeReadsEnabled(bool enabled);

// Maps every row with Record::fromMap, reading the values by position rather than through a map per row.
template <typename Record> QList<Record> selectAs(QSqlDatabase& db, const QString& sql, const QVariantList& args = {})
{
    QList<Record> out;
    Cursor cursor(db, sql, args);
    const QStringList names = Row::uniqueNames(cursor.columnNames());
    while (cursor.next())
        out.append(Record::fromMap(Row(names, cursor)));
    return out;
}
} // namespace Sql
