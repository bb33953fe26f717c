// The three single-row settings tables.
#include "db/db_helper.h"
#include "db/db_worker.h"
#include "db/sql.h"

using namespace Qt::Literals::StringLiterals;

namespace {
// Loads and saves settings tables that are treated as holding at most one row. A getter reads the
// first row on the database worker and builds the record with fromMap, giving nullopt while the
// table is empty. A save turns the record into a column map and updates the existing row, or
// inserts the first one.
template <typename Record> std::optional<Record> readFirstRow(QSqlDatabase& db, const QString& table)
{
    // A table name cannot be bound as an argument, so it is put into the SQL text; the callers
    // here pass fixed names.
    const QVariantMap row = Sql::selectOne(db, u"SELECT * FROM %1 LIMIT 1"_s.arg(table));
    if (row.isEmpty())
        return std::nullopt;
    return Record::fromMap(row);
}

// Read and write in one transaction, so two first saves can never insert two rows.
void saveFirstRow(QSqlDatabase& db, const QString& table, const QVariantMap& values)
{
    Sql::transaction(db, [&] {
        // Only the id is needed: an empty map means no row yet, otherwise the id picks the row to
        // update.
        const QVariantMap row = Sql::selectOne(db, u"SELECT id FROM %1 LIMIT 1"_s.arg(table));
        if (row.isEmpty())
            Sql::insert(db, table, values);
        else
            Sql::update(db, table, values, u"id=?"_s, {row.value(u"id"_s)});
    });
}

template <typename Record> QFuture<std::optional<Record>> getSettings(const QString& table)
{
    return DbWorker::run([table](QSqlDatabase& db) { return readFirstRow<Record>(db, table); });
}

QFuture<void> saveSettings(const QString& table, const QVariantMap& values)
{
    return DbWorker::run([table, values](QSqlDatabase& db) { saveFirstRow(db, table, values); });
}
} // namespace

QFuture<std::optional<CompanyInfo>> DbHelper::getCompanyInfo()
{
    return getSettings<CompanyInfo>(u"company_info"_s);
}

QFuture<void> DbHelper::saveCompanyInfo(const CompanyInfo& info)
{
    return saveSettings(u"company_info"_s, info.toMap());
}

QFuture<std::optional<AiSettings>> DbHelper::getAiSettings()
{
    return getSettings<AiSettings>(u"ai_settings"_s);
}

QFuture<void> DbHelper::saveAiSettings(const AiSettings& settings)
{
    return saveSettings(u"ai_settings"_s, settings.toMap());
}

QFuture<std::optional<MessengerSettings>> DbHelper::getMessengerSettings()
{
    return getSettings<MessengerSettings>(u"messenger_settings"_s);
}

QFuture<void> DbHelper::saveMessengerSettings(const MessengerSettings& settings)
{
    return saveSettings(u"messenger_settings"_s, settings.toMap());
}

QFuture<void> DbHelper::saveMessengerScreenSettings(const MessengerSettings& settings)
{
    // Reading, merging and writing share one worker task, so no other queued save can come between
    // them. With no stored row the given settings are written unchanged.
    return DbWorker::run([settings](QSqlDatabase& db) {
        MessengerSettings merged = settings;
        if (const auto stored = readFirstRow<MessengerSettings>(db, u"messenger_settings"_s))
            merged.keepServiceFieldsOf(*stored);
        saveFirstRow(db, u"messenger_settings"_s, merged.toMap());
    });
}
