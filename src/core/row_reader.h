#pragma once

#include <QVariantMap>
#include <optional>

// Reads typed values out of one result row. A missing key and a NULL value give the default;
// a value of the wrong kind throws AppError, which the calling query passes on.
class RowReader {
public:
    explicit RowReader(const QVariantMap& row) : m_row(row) {}

    QString text(const QString& key, const QString& fallback = {}) const;
    QString requiredText(const QString& key) const;
    std::optional<QString> optionalText(const QString& key) const;
    qint64 integer(const QString& key, qint64 fallback = 0) const;
    qint64 requiredInteger(const QString& key) const;
    std::optional<qint64> optionalInteger(const QString& key) const;
    // True only for the integer 1.
    bool flag(const QString& key) const;

private:
    const QVariantMap& m_row;
};

// Convenience for building rows in code and tests.
QVariant nullValue();
// An optional id as a value to store: the id, or NULL.
QVariant optionalValue(const std::optional<qint64>& value);
