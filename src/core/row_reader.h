#pragma once

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

// One row's columns by position, read straight from where they are stored, without a QVariant per value.
class ColumnSource {
public:
    enum class Kind { Null, Integer, Real, Text, Other };
    virtual Kind kind(int column) const = 0;
    virtual qint64 integer(int column) const = 0;
    virtual double real(int column) const = 0;
    virtual QString text(int column) const = 0;
    virtual QVariant value(int column) const = 0;

protected:
    ~ColumnSource() = default;
};

// One result row by column name: a map built in code, or a query's columns by position under the names that every
// row of the query shares (no map per row). A name given twice reads as its last column, as a map would keep it.
class Row {
public:
    Row(const QVariantMap& map) : m_map(map) {}
    Row(std::initializer_list<std::pair<QString, QVariant>> values) : m_map(values) {}
    // names as uniqueNames() gives them; columns are read from source only when asked for, so columns that no
    // field wants cost nothing.
    Row(const QStringList& names, const ColumnSource& source) : m_names(&names), m_source(&source) {}

    // The names with every earlier copy of a repeated name blanked, so that the last column wins and a look-up can
    // stop at its first match.
    static QStringList uniqueNames(QStringList names);

    QVariant value(const QString& key) const;
    // The column source and the key's position in it, or nullptr for a map row; -1 when the key is missing.
    const ColumnSource* source() const { return m_source; }
    int indexOf(const QString& key) const;

private:
    QVariantMap m_map;
    const QStringList* m_names = nullptr;
    const ColumnSource* m_source = nullptr;
    // Records read their fields mostly in column order: the search starts after the last match.
    mutable qsizetype m_next = 0;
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
