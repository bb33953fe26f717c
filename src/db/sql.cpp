#include "db/sql.h"

#include "core/errors.h"

#include <QSqlError>
#include <QSqlRecord>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace Sql {

QSqlQuery exec(QSqlDatabase& db, const QString& sql, const QVariantList& args)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw DbError(query.lastError().text());
    for (const QVariant& arg : args) {
        // A null QString would be bound as SQL NULL; an empty text is stored as ''.
        if (arg.typeId() == QMetaType::QString && arg.toString().isNull())
            query.addBindValue(QString(u""_s));
        else
            query.addBindValue(arg);
    }
    if (!query.exec())
        throw DbError(query.lastError().text());
    return query;
}

QList<QVariantMap> select(QSqlDatabase& db, const QString& sql, const QVariantList& args)
{
    QSqlQuery query = exec(db, sql, args);
    QList<QVariantMap> rows;
    const QSqlRecord record = query.record();
    const int columns = record.count();
    QStringList names;
    names.reserve(columns);
    for (int i = 0; i < columns; ++i)
        names.append(record.fieldName(i));
    while (query.next()) {
        QVariantMap row;
        for (int i = 0; i < columns; ++i)
            row.insert(names.at(i), query.value(i));
        rows.append(std::move(row));
    }
    if (query.lastError().isValid())
        throw DbError(query.lastError().text());
    return rows;
}

QStringList columnNames(const QSqlQuery& query)
{
    const QSqlRecord record = query.record();
    QStringList names;
    names.reserve(record.count());
    for (int i = 0; i < record.count(); ++i)
        names.append(record.fieldName(i));
    return names;
}

void checkDone(const QSqlQuery& query)
{
    if (query.lastError().isValid())
        throw DbError(query.lastError().text());
}

QVariantMap selectOne(QSqlDatabase& db, const QString& sql, const QVariantList& args)
{
    const auto rows = select(db, sql, args);
    return rows.isEmpty() ? QVariantMap{} : rows.first();
}

qint64 insert(QSqlDatabase& db, const QString& table, const QVariantMap& values)
{
    QStringList columns;
    QStringList marks;
    QVariantList args;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        columns.append(it.key());
        marks.append(u"?"_s);
        args.append(it.value());
    }
    const QString sql =
        columns.isEmpty() ? u"INSERT INTO %1 DEFAULT VALUES"_s.arg(table)
                          : u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(table, columns.join(u", "_s), marks.join(u", "_s));
    QSqlQuery query = exec(db, sql, args);
    return query.lastInsertId().toLongLong();
}

void update(QSqlDatabase& db, const QString& table, const QVariantMap& values, const QString& where,
            const QVariantList& whereArgs)
{
    QStringList sets;
    QVariantList args;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        sets.append(it.key() + u"=?"_s);
        args.append(it.value());
    }
    args.append(whereArgs);
    exec(db, u"UPDATE %1 SET %2 WHERE %3"_s.arg(table, sets.join(u", "_s), where), args);
}

void deleteById(QSqlDatabase& db, const QString& table, qint64 id)
{
    exec(db, u"DELETE FROM %1 WHERE id=?"_s.arg(table), {id});
}

} // namespace Sql
