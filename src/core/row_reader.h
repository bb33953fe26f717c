#pragma once

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

// One result row by column name: a map built in code, or a query's values by position under the names that every
// row of the query shares (no map per row). A name given twice reads as its last column, as a map would keep it.
class Row {
public:
    Row(const QVariantMap& map) : m_map(map) {}
    Row(std::initializer_list<std::pair<QString, QVariant>> values) : m_map(values) {}
    Row(const QStringList& names, const QVariantList& values) : m_names(&names), m_values(&values) {}

    QVariant value(const QString& key) const;

private:
    QVariantMap m_map;
    const QStringList* m_names = nullptr;
    const QVariantList* m_values = nullptr;
};

// Reads typed values out of one result row. A missing key and a NULL value give the default;
// a value of the wrong kind throws AppError, which the calling query passes on.
class RowReader {
public:
    explicit RowReader(const Row& row) : m_row(row) {}

    QString text(const QString& key, const QString& fallback = {}) const;
    QString requiredText(const QString& key) const;
    std::optional<QString> optionalText(const QString& key) const;
    qint64 integer(const QString& key, qint64 fallback = 0) const;
    qint64 requiredInteger(const QString& key) const;
    std::optional<qint64> optionalInteger(const QString& key) const;
    // True only for the integer 1.
    bool flag(const QString& key) const;

private:
    const Row& m_row;
};

// Convenience for building rows in code and tests.
QVariant nullValue();
// An optional id as a value to store: the id, or NULL.
QVariant optionalValue(const std::optional<qint64>& value);
