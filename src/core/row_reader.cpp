/*
 * Looks up and type-checks the columns of one row. A Row is backed either by a ColumnSource, read
 * by column number, or by a variant map, read by key, and RowReader hides the difference. The
 * optional readers do the checking; the fallback and required readers build on them and differ
 * only in what they do with an absent value. Wrong kinds end in AppError, except in flag.
 */
#include "core/row_reader.h"

#include "core/errors.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {
bool isAbsent(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

[[noreturn]] void wrongKind(const QString& key, const QString& expected, const QVariant& v)
{
    throw AppError(u"'%1' 값의 형식이 올바르지 않습니다 (%2 필요, %3 받음)"_s.arg(key, expected,
                                                                                  QString::fromLatin1(v.typeName())));
}

// Accepts integer types and whole floating-point numbers; text such as "12" is refused, not
// parsed.
qint64 toInteger(const QString& key, const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return v.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        // A whole number that came through JSON or a REAL column (12.0) reads as 12.
        const double d = v.toDouble();
        // The limit lies just under 2^63, about 9.22e18, so the cast can't overflow. 12.5, NaN and
        // 1e19 fall through to the error.
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.2e18)
            return qint64(d);
        break;
    }
    default:
        break;
    }
    wrongKind(key, u"정수"_s, v);
}
} // namespace

// Blanks each name that occurs again later, so the last of several equal columns wins: id, name,
// id becomes "", name, id. The entries stay in place because their positions are the column
// numbers.
QStringList Row::uniqueNames(QStringList names)
{
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (!names.at(i).isEmpty() && names.indexOf(names.at(i), i + 1) >= 0)
            names[i].clear();
    }
    return names;
}

int Row::indexOf(const QString& key) const
{
    const qsizetype count = m_names ? m_names->size() : 0;
    // Blank entries mark overridden duplicates, so an empty key must not match one.
    if (key.isEmpty())
        return -1;
    // Starts after the previous hit and wraps round once. Reading in column order takes one
    // comparison per key, while a missing key costs a full pass and leaves m_next alone.
    for (qsizetype step = 0, i = m_next; step < count; ++step, ++i) {
        if (i >= count)
            i = 0;
        if (m_names->at(i) == key) {
            m_next = i + 1;
            return int(i);
        }
    }
    return -1;
}

QVariant Row::value(const QString& key) const
{
    if (!m_source)
        return m_map.value(key);
    const int column = indexOf(key);
    return column < 0 ? QVariant() : m_source->value(column);
}

// A valid variant that holds a null pointer, so isNull() is true and isAbsent treats it as
// missing.
QVariant nullValue()
{
    return QVariant(QMetaType(QMetaType::Nullptr), nullptr);
}

QVariant optionalValue(const std::optional<qint64>& value)
{
    return value ? QVariant(*value) : nullValue();
}

namespace {
// The key's column in a row read from a source, and its kind (Null when the key is missing).
struct SourceColumn {
    const ColumnSource* source;
    int column;
    ColumnSource::Kind kind;
};

// No result means that the row is backed by a map, and the reader then goes on to Row::value. A
// missing column still gives a result, with column -1 and kind Null, so the source is never asked
// about -1.
std::optional<SourceColumn> sourceColumn(const Row& row, const QString& key)
{
    const ColumnSource* source = row.source();
    if (!source)
        return std::nullopt;
    const int column = row.indexOf(key);
    return SourceColumn{source, column, column < 0 ? ColumnSource::Kind::Null : source->kind(column)};
}
} // namespace

// Text only: an integer in the column throws instead of being turned into a string.
std::optional<QString> RowReader::optionalText(const QString& key) const
{
    if (const auto c = sourceColumn(m_row, key)) {
        const auto [source, column, kind] = *c;
        switch (kind) {
        case ColumnSource::Kind::Null:
            return std::nullopt;
        case ColumnSource::Kind::Text:
            return source->text(column);
        default:
            wrongKind(key, u"문자열"_s, source->value(column));
        }
    }
    const QVariant v = m_row.value(key);
    if (isAbsent(v))
        return std::nullopt;
    if (v.typeId() != QMetaType::QString)
        wrongKind(key, u"문자열"_s, v);
    return v.toString();
}

QString RowReader::text(const QString& key, const QString& fallback) const
{
    return optionalText(key).value_or(fallback);
}

QString RowReader::requiredText(const QString& key) const
{
    auto v = optionalText(key);
    if (!v)
        throw AppError(u"'%1' 값이 없습니다"_s.arg(key));
    return *v;
}

std::optional<qint64> RowReader::optionalInteger(const QString& key) const
{
    if (const auto c = sourceColumn(m_row, key)) {
        const auto [source, column, kind] = *c;
        switch (kind) {
        case ColumnSource::Kind::Null:
            return std::nullopt;
        case ColumnSource::Kind::Integer:
            return source->integer(column);
        default:
            // Other kinds get a second chance as a variant, so a REAL 12.0 still reads as 12 while
            // text throws.
            return toInteger(key, source->value(column));
        }
    }
    const QVariant v = m_row.value(key);
    if (isAbsent(v))
        return std::nullopt;
    return toInteger(key, v);
}

qint64 RowReader::integer(const QString& key, qint64 fallback) const
{
    return optionalInteger(key).value_or(fallback);
}

qint64 RowReader::requiredInteger(const QString& key) const
{
    auto v = optionalInteger(key);
    if (!v)
        throw AppError(u"'%1' 값이 없습니다"_s.arg(key));
    return *v;
}

// Does not throw for a wrong kind. Integer 1 and a true bool give true; 2, the text "1" and a
// floating-point 1.0 all give false.
bool RowReader::flag(const QString& key) const
{
    const QVariant v = m_row.value(key);
    if (isAbsent(v))
        return false;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        return v.toLongLong() == 1;
    case QMetaType::Bool:
        return v.toBool();
    default:
        return false;
    }
}
