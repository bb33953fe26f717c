/*
 * Runs SQL for the database layer and turns failures into DbError. Cursor reads rows either
 * straight from a SQLite statement on the driver's own connection or, when that is not possible,
 * through QSqlQuery. The route is chosen once in its constructor, and every accessor then branches
 * on m_native. select and selectOne are built on Cursor, while insert, update and deleteById go
 * through exec and so always use QSqlQuery.
 */
#include "db/sql.h"

#include "core/errors.h"
#include "platform/native_sqlite.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <sqlite3.h>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {
// Relaxed order is enough, as the flag protects no other data.
std::atomic<bool> nativeReadsEnabled{true};

// Returns null whenever the native route must not be used, which sends Cursor to QSqlQuery. The
// handle still belongs to the driver.
sqlite3* handleOf(QSqlDatabase& db)
{
    if (!nativeReadsEnabled.load(std::memory_order_relaxed))
        return nullptr;
    const QSqlDriver* driver = db.driver();
    if (!driver)
        return nullptr;
    const QVariant handle = driver->handle();
    // The type name is checked before the variant's storage is read as a sqlite3 pointer below.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    // Asked once per process, with the first driver that gets this far; later connections reuse
    // the answer.
    static const bool shared = NativeSqlite::driverSharesOurLibrary(driver);
    return shared ? *static_cast<sqlite3* const*>(handle.constData()) : nullptr;
}

// Arguments of the kinds the program binds; anything else goes through QSqlQuery, which knows its text forms.
bool nativeBindable(const QVariantList& args)
{
    for (const QVariant& arg : args) {
        // Keep this list in step with Native::bind: a type accepted here but not handled there
        // would be bound as NULL.
        switch (arg.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Double:
        case QMetaType::QString:
        case QMetaType::QByteArray:
            break;
        default:
            return false;
        }
    }
    return true;
}
// Column names of the query's result, in order.
QStringList columnNames(const QSqlQuery& query)
{
    const QSqlRecord record = query.record();
    QStringList names;
    names.reserve(record.count());
    for (int i = 0; i < record.count(); ++i)
        names.append(record.fieldName(i));
    return names;
}

// Throws the query's error, if any, after the last row.
void checkDone(const QSqlQuery& query)
{
    // QSqlQuery::next() returns false both at the end and on an error, so only lastError tells
    // them apart.
    if (query.lastError().isValid())
        throw DbError(query.lastError().text());
}
} // namespace

namespace Sql {

// Lists repeat the same short texts row after row (dates, types, units, warehouse and item names): one string per
// distinct text saves an allocation and a decoding per value. Each column keeps a small direct-mapped table of its
// recent texts; a column whose texts rarely repeat stops looking after a trial.
class TextColumnCache {
public:
    QString text(const char* utf8, int bytes)
    {
        // Returns before utf8 is touched, since SQLite gives a null pointer for NULL. Such a value
        // reads as an empty, non-null string.
        if (bytes == 0)
            return QString(u""_s);
        // Short results are decoded as they come: a table is only worth its set-up on a list.
        if (m_off || bytes > maxBytes || ++m_seen <= directRows)
            return QString::fromUtf8(utf8, bytes);
        if (m_slots.empty())
            m_slots.resize(slotCount);
        // The mask works as a modulo only because slotCount is a power of two.
        Slot& slot = m_slots[hashOf(utf8, bytes) & (slotCount - 1)];
        ++m_lookups;
        // The full bytes are compared, so two texts with the same hash can never be mixed up.
        if (slot.utf8.size() == bytes && std::memcmp(slot.utf8.constData(), utf8, size_t(bytes)) == 0) {
            ++m_hits;
            return slot.text;
        }
        // The bytes are copied because SQLite's buffer does not outlive the current row.
        slot.utf8 = QByteArray(utf8, bytes);
        slot.text = QString::fromUtf8(slot.utf8);
        // Checked on misses only. At 256 lookups, 127 hits turn the cache off (254 < 256) and 128
        // keep it.
        if (m_lookups >= trialLookups && m_hits * 2 < m_lookups) {
            m_off = true;
            // slot refers into m_slots, so the text is taken out before the table is released.
            QString decoded = slot.text;
            m_slots = {};
            return decoded;
        }
        return slot.text;
    }

private:
    static constexpr int maxBytes = 64;
    static constexpr size_t slotCount = 512;
    static constexpr int trialLookups = 256;
    // The first 16 cacheable texts of a column are decoded directly; the 17th creates the table.
    static constexpr int directRows = 16;
    struct Slot {
        QByteArray utf8;
        QString text;
    };
    // The length and the first and last eight bytes: enough to tell apart the texts of one column, in constant
    // time; a collision only costs a decoding.
    static size_t hashOf(const char* bytes, int size)
    {
        quint64 head = 0, tail = 0;
        std::memcpy(&head, bytes, size_t(std::min(size, 8)));
        // For 10 bytes the tail starts at offset 2 and overlaps the head; for 8 or fewer both hold
        // the same bytes.
        std::memcpy(&tail, bytes + std::max(0, size - 8), size_t(std::min(size, 8)));
        const quint64 h = (head * 0x9E3779B97F4A7C15ull) ^ (tail + quint64(size)) * 0xC2B2AE3D27D4EB4Full;
        // Multiplication carries differences upwards only, so the high bits are folded into the
        // low ones that the slot mask keeps.
        return size_t(h ^ (h >> 31));
    }
    std::vector<Slot> m_slots;
    int m_seen = 0, m_lookups = 0, m_hits = 0;
    bool m_off = false;
};

// Owns the statement and borrows the connection. As Cursor holds it in a smart pointer, a throw
// halfway through Cursor's constructor still finalizes the statement.
struct Cursor::Native {
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    std::vector<TextColumnCache> texts;
    ~Native() { sqlite3_finalize(stmt); }
    // The message belongs to the connection's latest call, so call this right after the failure.
    [[noreturn]] void fail() const { throw DbError(QString::fromUtf8(sqlite3_errmsg(db))); }
    void bind(int index, const QVariant& arg) const
    {
        int rc = SQLITE_OK;
        switch (arg.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
            rc = sqlite3_bind_int64(stmt, index, arg.toLongLong());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(stmt, index, arg.toDouble());
            break;
        case QMetaType::QString: {
            // A null text is bound as '' (as Sql::exec does), never as NULL.
            const QByteArray text = arg.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because the local
            // buffer is gone before the first step.
            rc = sqlite3_bind_text(stmt, index, text.isNull() ? "" : text.constData(), int(text.size()),
                                   SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray bytes = arg.toByteArray();
            // A null byte array becomes NULL, while an empty one is stored as a blob of length
            // zero.
            rc = bytes.isNull()
                     ? sqlite3_bind_null(stmt, index)
                     : sqlite3_bind_blob(stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        default:
            rc = sqlite3_bind_null(stmt, index);
            break;
        }
        if (rc != SQLITE_OK)
            fail();
    }
};

Cursor::Cursor(QSqlDatabase& db, const QString& sql, const QVariantList& args)
{
    // One argument of another type is enough to send the whole statement through QSqlQuery.
    sqlite3* handle = nativeBindable(args) ? handleOf(db) : nullptr;
    if (!handle) {
        m_query.emplace(exec(db, sql, args));
        return;
    }
    m_native = std::make_unique<Native>();
    m_native->db = handle;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &m_native->stmt, nullptr) != SQLITE_OK)
        m_native->fail();
    // SQLite reports success but gives no statement for text that is empty or only a comment.
    if (!m_native->stmt)
        throw DbError(u"빈 SQL 문입니다"_s);
    // SQLite treats unbound parameters as NULL, so a missing argument would otherwise go
    // unnoticed.
    if (sqlite3_bind_parameter_count(m_native->stmt) != args.size())
        throw DbError(u"SQL 인자 수가 맞지 않습니다"_s);
    // SQLite counts parameters from 1, the list from 0.
    for (int i = 0; i < args.size(); ++i)
        m_native->bind(i + 1, args.at(i));
    m_native->texts.resize(size_t(sqlite3_column_count(m_native->stmt)));
}

// Defined here because destroying m_native needs the complete Native type.
Cursor::~Cursor() = default;

// Do not call it again after it returned false: stepping a finished statement starts it over.
bool Cursor::next()
{
    if (!m_native) {
        if (m_query->next())
            return true;
        checkDone(*m_query);
        return false;
    }
    switch (sqlite3_step(m_native->stmt)) {
    case SQLITE_ROW:
        return true;
    case SQLITE_DONE:
        return false;
    default:
        m_native->fail();
    }
}

int Cursor::columnCount() const
{
    return m_native ? sqlite3_column_count(m_native->stmt) : m_query->record().count();
}

QStringList Cursor::columnNames() const
{
    if (!m_native)
        return ::columnNames(*m_query);
    QStringList names;
    const int count = sqlite3_column_count(m_native->stmt);
    names.reserve(count);
    // Double quotes are removed from the names, as Qt's SQLite driver does, so select produces the
    // same keys on both routes.
    for (int i = 0; i < count; ++i)
        names.append(QString::fromUtf8(sqlite3_column_name(m_native->stmt, i)).remove(u'"'));
    return names;
}

QVariant Cursor::value(int column) const
{
    if (!m_native)
        return m_query->value(column);
    // The kind is asked first, because reading a column as another type may convert it and make
    // its reported type unreliable.
    switch (kind(column)) {
    case Kind::Integer:
        return QVariant(integer(column));
    case Kind::Real:
        return QVariant(real(column));
    case Kind::Null:
        // NULL becomes a null variant of string type, so isNull() holds and toString() is empty.
        return QVariant(QMetaType::fromType<QString>());
    case Kind::Text:
        return QVariant(text(column));
    case Kind::Other:
        break;
    }
    const void* blob = sqlite3_column_blob(m_native->stmt, column);
    return QVariant(QByteArray(static_cast<const char*>(blob), sqlite3_column_bytes(m_native->stmt, column)));
}

Cursor::Kind Cursor::kind(int column) const
{
    if (!m_native) {
        const QVariant v = m_query->value(column);
        if (!v.isValid() || v.isNull())
            return Kind::Null;
        switch (v.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
            return Kind::Integer;
        case QMetaType::Double:
            return Kind::Real;
        case QMetaType::QString:
            return Kind::Text;
        default:
            return Kind::Other;
        }
    }
    switch (sqlite3_column_type(m_native->stmt, column)) {
    case SQLITE_INTEGER:
        return Kind::Integer;
    case SQLITE_FLOAT:
        return Kind::Real;
    case SQLITE_NULL:
        return Kind::Null;
    case SQLITE_TEXT:
        return Kind::Text;
    default:
        return Kind::Other;
    }
}

// NULL reads as 0, as it does in real(); a caller that must tell them apart asks kind() first.
qint64 Cursor::integer(int column) const
{
    return m_native ? sqlite3_column_int64(m_native->stmt, column) : m_query->value(column).toLongLong();
}

double Cursor::real(int column) const
{
    return m_native ? sqlite3_column_double(m_native->stmt, column) : m_query->value(column).toDouble();
}

QString Cursor::text(int column) const
{
    if (!m_native)
        return m_query->value(column).toString();
    sqlite3_stmt* stmt = m_native->stmt;
    // The text is fetched before its length, since fetching may convert the value to UTF-8 and the
    // length must describe the converted form.
    const auto* utf8 = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return m_native->texts[size_t(column)].text(utf8, sqlite3_column_bytes(stmt, column));
}

bool nativeReadsAvailable(QSqlDatabase& db)
{
    return handleOf(db) != nullptr;
}

sqlite3* nativeHandle(QSqlDatabase& db)
{
    return handleOf(db);
}

// Affects only cursors created afterwards; an open one keeps its route.
void setNativeReadsEnabled(bool enabled)
{
    nativeReadsEnabled.store(enabled, std::memory_order_relaxed);
}

QSqlQuery exec(QSqlDatabase& db, const QString& sql, const QVariantList& args)
{
    QSqlQuery query(db);
    // Must be set before the query runs. It spares Qt from caching rows, and the returned query
    // can only move forwards.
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
    Cursor cursor(db, sql, args);
    // The names are available before the first row. If two columns share a name, the later one
    // wins in the map.
    const QStringList names = cursor.columnNames();
    QList<QVariantMap> rows;
    while (cursor.next()) {
        QVariantMap row;
        for (int i = 0; i < names.size(); ++i)
            row.insert(names.at(i), cursor.value(i));
        rows.append(std::move(row));
    }
    return rows;
}

// Every row of the result is read before the first is returned, so callers add LIMIT 1. An empty
// map means no row.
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
    // Names, marks and arguments are gathered in one pass, so each value meets its own column.
    // Names enter the SQL text as they are; only values are bound.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        columns.append(it.key());
        marks.append(u"?"_s);
        args.append(it.value());
    }
    // SQLite does not accept an empty column list, hence the separate form for a row of defaults.
    const QString sql =
        columns.isEmpty() ? u"INSERT INTO %1 DEFAULT VALUES"_s.arg(table)
                          : u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(table, columns.join(u", "_s), marks.join(u", "_s));
    QSqlQuery query = exec(db, sql, args);
    return query.lastInsertId().toLongLong();
}

// values must name at least one column, as an empty SET list is a syntax error and ends in
// DbError.
void update(QSqlDatabase& db, const QString& table, const QVariantMap& values, const QString& where,
            const QVariantList& whereArgs)
{
    QStringList sets;
    QVariantList args;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        sets.append(it.key() + u"=?"_s);
        args.append(it.value());
    }
    // The WHERE arguments come last because placeholders are filled from left to right and SET
    // stands before WHERE.
    args.append(whereArgs);
    exec(db, u"UPDATE %1 SET %2 WHERE %3"_s.arg(table, sets.join(u", "_s), where), args);
}

// An id that matches no row is not an error.
void deleteById(QSqlDatabase& db, const QString& table, qint64 id)
{
    exec(db, u"DELETE FROM %1 WHERE id=?"_s.arg(table), {id});
}

} // namespace Sql
