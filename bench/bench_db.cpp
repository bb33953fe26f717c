// The data store's hot reads over ten busy years, each beside its floor: the same SQL stepped through SQLite's C API
// on the same file, every column of every row read, no Qt. Google Benchmark times both; the table at the end gives
// the medians and their ratio, how three reads grow with the history, what the indexes cost an insert and which
// figure each index moves. The seeded files are cached beside the executable, so only the first run seeds.
#include "core/utils.h"
#include "db/db_helper.h"
#include "db/db_worker.h"
#include "db/sql.h"
#include "db/stock_balance.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

#if defined(Q_OS_LINUX)
#include <sched.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace {
// Partners, warehouses and items keep their numbers at every size; only invoices, documents, stock
// movements and the span of days are divided. A read that is mostly masters therefore hardly grows
// between the sizes.
constexpr int partnerCount = 500;
constexpr int fullInvoices = 100'000;
constexpr int fullDocuments = 20'000;
constexpr int fullMovements = 1'000'000;
constexpr int warehouseCount = 50;
constexpr int itemCount = 2'000;
// Divided like the row counts, so the density holds: 100,000 invoices over 3,652 days are about 27
// a day, and 10,000 over 365 days are about 27 as well.
constexpr int fullSpanDays = 3'652; // ten years back from today
// Bump when the seed changes, so stale cached files are not reused.
constexpr int seedVersion = 3;

void print(const QString& line)
{
    // Converted to the terminal's own encoding because the figure names hold Korean text, and
    // flushed below so that a progress line shows before the long step it announces.
    std::printf("%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

// One prepared statement reused for every row.
class Inserter {
public:
    // A statement that cannot be prepared ends the program. The query belongs to the connection it
    // is given, so an Inserter must not outlive that connection; in seed() they all live inside
    // the transaction.
    Inserter(QSqlDatabase& db, const QString& sql) : m_query(db)
    {
        if (!m_query.prepare(sql))
            qFatal("prepare failed: %s", qPrintable(sql));
    }
    void operator()(const QVariantList& values)
    {
        // Values are bound by position, counted from 0, so a list must hold one value for each
        // question mark, in the order of the SQL.
        for (int i = 0; i < values.size(); ++i)
            m_query.bindValue(i, values[i]);
        // Ending the program here also keeps a half seeded file out of the cache, as the copy to
        // the cache comes only after the seeding.
        if (!m_query.exec())
            qFatal("insert failed");
    }

private:
    QSqlQuery m_query;
};

// The same density of records at every size: a tenth of the rows span a tenth of the years.
void seed(QSqlDatabase& db, int divisor)
{
    // The fixed start gives the same draws in every run; only the dates move with today. Each draw
    // depends on how many came before it, so one more or one less pick() changes the rows after it
    // and calls for a new seedVersion.
    QRandomGenerator rng(20240601);
    const int invoiceCount = fullInvoices / divisor;
    const int documentCount = fullDocuments / divisor;
    const int movementCount = fullMovements / divisor;
    const int spanDays = fullSpanDays / divisor;
    const QDate first = QDate::currentDate().addDays(-spanDays);
    // Spreads n evenly over the span, so dates rise with the row numbers. Invoice 50,000 of
    // 100,000 falls 50,000 * 3,652 / 100,000 = 1,826 days after the first day. Counting from 1 to
    // the total ends on today; the movements count from 0 and end on yesterday. The 64-bit product
    // leaves room for larger counts.
    auto dayAt = [&](qint64 n, qint64 total) { return fmtDate(first.addDays(n * spanDays / total)); };
    // Gives 0 to n - 1, which is why ids and quantities below add 1.
    auto pick = [&](int n) { return int(rng.bounded(n)); };

    // One transaction holds all of the roughly 1.36 million rows of the full size. SQLite would
    // otherwise commit, and wait for the disk, after each of them.
    Sql::transaction(db, [&] {
        // Partners come first, since the invoices refer to them by number. The rows are referred
        // to by their loop counters, here and for invoices, documents, warehouses and items, so
        // the seed needs empty tables that number their rows from 1.
        Inserter partner(db, u"INSERT INTO partners (name, business_no) VALUES (?, ?)"_s);
        for (int p = 1; p <= partnerCount; ++p)
            partner({u"거래처 %1"_s.arg(p, 3, 10, QChar(u'0')), u"%1-45-%2"_s.arg(100 + p % 900).arg(10000 + p)});

        // Repeated entries weight the draw: three invoices in five are 과세, one is 영세 and one 면세.
        // In the next list half are 전자 and a quarter each 종이 and 미발행.
        const QString types[] = {u"과세"_s, u"과세"_s, u"과세"_s, u"영세"_s, u"면세"_s};
        const QString issues[] = {u"전자"_s, u"전자"_s, u"종이"_s, u"미발행"_s};
        Inserter invoice(db, u"INSERT INTO invoices (invoice_date, type, direction, partner_id, supply_amount,"
                             " tax_amount, total_amount, memo, bill_type, issue_type, tx_status, approval_no,"
                             " created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, '', ?, ?, '', '', ?, ?)"_s);
        Inserter invoiceItem(db, u"INSERT INTO invoice_items (invoice_id, item_name, quantity, unit_price,"
                                 " supply_amount, tax_amount) VALUES (?, ?, ?, ?, ?, ?)"_s);
        const QString stamp = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
        for (int i = 1; i <= invoiceCount; ++i) {
            const QString type = types[pick(5)];
            // Prices are whole thousands, so a tenth of an amount has no remainder: 3 pieces at
            // 250,000 make 750,000 and a tax of 75,000. Two lines are drawn up front because the
            // invoice row, written first, carries their sums.
            const qint64 q1 = 1 + pick(10), p1 = 1000 * (1 + pick(500));
            const qint64 q2 = 1 + pick(10), p2 = 1000 * (1 + pick(500));
            const qint64 s1 = q1 * p1, s2 = q2 * p2;
            // Only 과세 bears tax; the other two types get 0 on both lines and so on the invoice.
            const qint64 t1 = type == u"과세"_s ? s1 / 10 : 0, t2 = type == u"과세"_s ? s2 / 10 : 0;
            // About one invoice in fifty has no partner. The null is a typed one, and it gives the
            // LEFT JOIN and the "partner_id IS NOT NULL" of the measured statements rows to act
            // on. The second draw happens only when there is a partner.
            const QVariant partnerId =
                pick(50) == 0 ? QVariant(QMetaType(QMetaType::LongLong)) : QVariant(1 + pick(partnerCount));
            // Half are billed (청구), so the receivables have open amounts of every age.
            invoice({dayAt(i, invoiceCount), type, pick(3) == 0 ? u"매입"_s : u"매출"_s, partnerId, s1 + s2, t1 + t2,
                     s1 + s2 + t1 + t2, pick(2) == 0 ? u"영수"_s : u"청구"_s, issues[pick(4)], stamp, stamp});
            invoiceItem({i, u"품목 A"_s, q1, p1, s1, t1});
            invoiceItem({i, u"품목 B"_s, q2, p2, s2, t2});
        }

        const QString docTypes[] = {u"견적서"_s, u"거래명세표"_s, u"계산서"_s, u"입금표"_s};
        Inserter document(db, u"INSERT INTO documents (doc_type, doc_no, doc_date, customer_name, customer_biz_no,"
                              " supply_amount, tax_amount, total_amount, status, created_at)"
                              " VALUES (?, ?, ?, ?, ?, ?, ?, ?, '작성', ?)"_s);
        Inserter documentItem(db, u"INSERT INTO document_items (doc_id, item_name, quantity, unit_price,"
                                  " supply_amount, tax_amount) VALUES (?, ?, ?, ?, ?, ?)"_s);
        for (int d = 1; d <= documentCount; ++d) {
            const QString date = dayAt(d, documentCount);
            const qint64 supply = 10000 * (1 + pick(100));
            // Half the customers carry their partner's business number, the rest only the name.
            const int customer = 1 + pick(partnerCount);
            // Must repeat the formula of the partners above, or the numbers match nobody: customer
            // 7 gives 107-45-10007, just as partner 7 has it.
            const QString bizNo =
                pick(2) == 0 ? QString() : u"%1-45-%2"_s.arg(100 + customer % 900).arg(10000 + customer);
            // The last part of the number only cycles through 1 to 3 while more than five
            // documents fall on a day, so numbers repeat. A unique index on doc_no would reject
            // this seed.
            document({docTypes[pick(4)], u"DOC-%1-%2"_s.arg(QString(date).remove(u'-'), padSequence(1 + d % 3)), date,
                      u"거래처 %1"_s.arg(customer), bizNo, supply * 2, supply / 5, supply * 2 + supply / 5, stamp});
            documentItem({d, u"품목 A"_s, 1, supply, supply, supply / 10});
            documentItem({d, u"품목 B"_s, 1, supply, supply, supply / 10});
        }

        Inserter warehouse(db, u"INSERT INTO warehouses (name, is_active, created_at) VALUES (?, ?, ?)"_s);
        // Every tenth warehouse is inactive, 5 of 50, and below every 25th item, 80 of 2,000.
        // Movements are drawn over all of them, so the stock sums also meet rows whose warehouse
        // or item the masters' reads leave out.
        for (int w = 1; w <= warehouseCount; ++w)
            warehouse({u"창고 %1"_s.arg(w, 2, 10, QChar(u'0')), w % 10 == 0 ? 0 : 1, stamp});
        Inserter item(db, u"INSERT INTO inventory_items (code, name, unit, safety_stock, is_active)"
                          " VALUES (?, ?, '개', ?, ?)"_s);
        for (int i = 1; i <= itemCount; ++i)
            item({u"P-%1"_s.arg(i, 4, 10, QChar(u'0')), u"품목 %1"_s.arg(i, 4, 10, QChar(u'0')), pick(50),
                  i % 25 == 0 ? 0 : 1});

        // Half receipts, a third issues, the rest transfers.
        const int receipts = movementCount / 2;
        const int issuesCount = movementCount / 3;
        // Takes what the two integer divisions leave, so the three always add up to the count:
        // 1,000,000 - 500,000 - 333,333 = 166,667.
        const int transfers = movementCount - receipts - issuesCount;
        Inserter inbound(db, u"INSERT INTO inventory_inbound (inbound_no, inbound_date, warehouse_id, item_id,"
                             " quantity, unit_price, created_at) VALUES ('IN', ?, ?, ?, ?, ?, ?)"_s);
        for (int m = 0; m < receipts; ++m)
            inbound({dayAt(m, receipts), 1 + pick(warehouseCount), 1 + pick(itemCount), 1 + pick(100),
                     1000 * (1 + pick(100)), stamp});
        Inserter outbound(db, u"INSERT INTO inventory_outbound (outbound_no, outbound_date, warehouse_id, item_id,"
                              " quantity, unit_price, created_at) VALUES ('OUT', ?, ?, ?, ?, ?, ?)"_s);
        // Issues are fewer and smaller than receipts (up to 80 pieces against 100), so the stock
        // as a whole stays positive. The seed keeps no balance for a single warehouse and item.
        for (int m = 0; m < issuesCount; ++m)
            outbound({dayAt(m, issuesCount), 1 + pick(warehouseCount), 1 + pick(itemCount), 1 + pick(80),
                      1000 * (1 + pick(100)), stamp});
        Inserter transfer(db, u"INSERT INTO inventory_transfer (transfer_no, transfer_date, from_warehouse_id,"
                              " to_warehouse_id, item_id, quantity, created_at) VALUES ('TR', ?, ?, ?, ?, ?, ?)"_s);
        for (int m = 0; m < transfers; ++m) {
            const int from = 1 + pick(warehouseCount);
            // The target never equals the source: the added step is 0 to 48, and only 49 would
            // lead back. From warehouse 50, step 0 gives 50 % 50 + 1 = 1 and step 48 gives 98 % 50
            // + 1 = 49.
            transfer({dayAt(m, transfers), from, 1 + (from + pick(warehouseCount - 1)) % warehouseCount,
                      1 + pick(itemCount), 1 + pick(30), stamp});
        }
    });
}

// --- the floor: SQLite's C API alone ---

class RawFile {
public:
    explicit RawFile(const QString& path)
    {
        // Opened without the flag that creates files, so a wrong path ends the program instead of
        // measuring an empty database. Writing is needed for ANALYZE, for dropping indexes and for
        // the running totals.
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            qFatal("cannot open %s", qPrintable(path));
    }
    // sqlite3_close refuses while a statement is still open; run() finalizes its own before it
    // returns, so the connection really goes here.
    ~RawFile() { sqlite3_close(m_db); }
    // The running totals and their triggers, as the data store keeps them on its connection.
    void keepStockTotals() const
    {
        // Call this after opening and before a floor that reads stock: stockStatements() queries
        // the totals that these statements build on this very connection.
        for (const QString& statement : StockBalance::buildStatements())
            exec(statement.toUtf8().constData());
    }
    // The object owns the connection; a copy would close the same handle a second time.
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    // Steps every row and reads every column as its stored type; returns the rows.
    qsizetype run(const QByteArray& sql, const QVariantList& args) const
    {
        sqlite3_stmt* stmt = nullptr;
        // Prepared anew on every call, so the floor's time covers parsing and planning the SQL as
        // well as stepping it.
        if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
            qFatal("prepare: %s", sqlite3_errmsg(m_db));
        // The list counts from 0 and SQLite's parameters from 1. Everything that is not a string
        // is bound as a 64-bit integer, so pass only strings and whole numbers; a null would
        // arrive as 0.
        for (int i = 0; i < args.size(); ++i) {
            const QVariant& v = args.at(i);
            if (v.typeId() == QMetaType::QString) {
                const QByteArray text = v.toString().toUtf8();
                // SQLITE_TRANSIENT makes SQLite take its own copy. The bytes in `text` are gone at
                // the end of this block, long before the first step reads the parameter.
                sqlite3_bind_text(stmt, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
            }
        }
        qsizetype rows = 0;
        qint64 sink = 0;
        const int columns = sqlite3_column_count(stmt);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < columns; ++c) {
                // Asking for the stored type first avoids a conversion, which would add work that
                // the data does not need. A NULL lands in the default branch and has nothing to
                // read.
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER:
                    sink += sqlite3_column_int64(stmt, c);
                    break;
                case SQLITE_TEXT:
                    // Touches the first byte and the length, so SQLite has to produce the text
                    // without this loop copying it. An empty text still has its closing zero to
                    // read.
                    sink += *sqlite3_column_text(stmt, c) + sqlite3_column_bytes(stmt, c);
                    break;
                default:
                    break;
                }
            }
        }
        sqlite3_finalize(stmt);
        // Without a use of the sum the compiler could drop the column reads, and the floor would
        // look faster than it is.
        benchmark::DoNotOptimize(sink);
        return rows;
    }
    void exec(const char* sql) const
    {
        // Runs one or more statements and ignores rows. The message is not freed because qFatal
        // ends the program.
        char* error = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK)
            qFatal("%s: %s", sql, error);
    }

private:
    sqlite3* m_db = nullptr;
};

// --- one seeded file per size ---

QString cachedFile(int divisor)
{
    const QString dir = QCoreApplication::applicationDirPath() + u"/data"_s;
    QDir().mkpath(dir);
    // The size, the seed version and the month are all in the name, such as seed-v3-1of10-
    // followed by year and month. A change in one of them gives another name and thus a new
    // seeding; the earlier files are left in the folder.
    return u"%1/seed-v%2-1of%3-%4.db"_s.arg(dir)
        .arg(seedVersion)
        .arg(divisor)
        .arg(QDate::currentDate().toString(u"yyyyMM"_s)); // dates are relative to today; a new month seeds anew
}

// A private copy of the cached file as the data store's file; seeds the cache first when missing.
QString prepareDocuments(const QTemporaryDir& root, int divisor)
{
    const QString cache = cachedFile(divisor);
    // One folder per size. QFile::copy does not overwrite, so a size can be prepared only once
    // under the same root.
    const QString documents = root.filePath(u"size%1"_s.arg(divisor));
    const QString dbPath = documents + u"/Quorvan/invoices.db"_s;
    // The order matters: the store is closed, then the variable points to the new folder, and only
    // the next opening takes it up. With the connection left open, the reads would go on in the
    // former size's file.
    DbHelper::close().waitForFinished();
    qputenv("QUORVAN_DOCUMENTS_DIR", QFile::encodeName(documents));
    QDir().mkpath(documents + u"/Quorvan"_s);
    if (!QFileInfo::exists(cache)) {
        print(
            u"Seeding 1/%1 of ten years (%2 invoices with 2 items, %3 documents, %4 stock movements; cached in %5)..."_s
                .arg(divisor)
                .arg(fullInvoices / divisor)
                .arg(fullDocuments / divisor)
                .arg(fullMovements / divisor)
                .arg(cache));
        // seed() only inserts, so it goes through the store's worker, whose opening of the new
        // file provides the tables, indexes and triggers.
        DbWorker::run([divisor](QSqlDatabase& db) { seed(db, divisor); }).waitForFinished();
        // Closed before the file is copied, as SQLite may keep recent changes in a journal beside
        // the file while a connection is open, and the copy takes only the main file.
        DbHelper::close().waitForFinished();
        // The statistics are stored in the file itself, so the cache and every copy of it carry
        // them and both sides of a pair plan with the same figures. The temporary RawFile closes
        // at the end of this statement, before the copy.
        RawFile(dbPath).exec("ANALYZE");
        // Copied under another name and then renamed, so that an interrupted copy never stands
        // under the name that the check above looks for.
        if (!QFile::copy(dbPath, cache + u".part"_s) || !QFile::rename(cache + u".part"_s, cache))
            qFatal("cannot write the cache");
    } else if (!QFile::copy(cache, dbPath)) {
        qFatal("cannot copy the cache");
    }
    // Opened and waited for here, so that the cost of opening does not fall into the first timed
    // read.
    DbHelper::open().waitForFinished();
    return dbPath;
}

// --- what is measured ---

struct Statement {
    QByteArray sql;
    // One value per question mark, in order; strings and whole numbers only, as RawFile::run binds
    // nothing else.
    QVariantList args;
};

struct HotPath {
    // The name is also the key of the results. growthPaths, indexReasons and QUORVAN_BENCH_ONLY
    // refer to it letter for letter, so renaming a path means changing those lists too; otherwise
    // its figure is missing or shows as 0.
    QString name;
    // Waits for the store's answer and returns its number of rows, which uses the result and
    // appears as the "rows" counter.
    std::function<qsizetype()> ours;
    QList<Statement> floor;            // the statements our call runs, in order
    std::function<void()> before = {}; // untimed, before every pair
};

// Days as text in the form the tables hold, with both ends included. Text is enough because the
// measured statements compare the date columns as strings.
struct Window {
    QString monthFrom, monthTo, yearFrom, yearTo, quarterYear, tenYearsFrom;
};

// What both ledger reads run besides their invoices: the partners, and the 입금표 up to a day (all for none).
const Statement partnersSql{"SELECT id, name, business_no FROM partners ORDER BY name, id", {}};
Statement receiptsSql(const QString& to)
{
    QByteArray sql = "SELECT id, doc_date, doc_no, customer_name, customer_biz_no, supply_amount, tax_amount,"
                     " total_amount, note FROM documents WHERE doc_type=?";
    QVariantList args{u"입금표"_s};
    // An empty day leaves the limit out altogether, and its argument with it, so question marks
    // and values stay equal in number.
    if (!to.isEmpty()) {
        sql += " AND doc_date<=?";
        args << to;
    }
    return {sql + " ORDER BY doc_date, id", args};
}

Window windowNow()
{
    const QDate today = QDate::currentDate();
    const QDate lastYear = today.addYears(-1);
    // Counting both ends, the month has 31 days and the year 365. The quarter is taken from last
    // year, so it is complete whatever today is, and tenYearsFrom is the first day of the full
    // seed.
    return {fmtDate(today.addDays(-30)),      fmtDate(today),
            fmtDate(today.addDays(-364)),     fmtDate(today),
            QString::number(lastYear.year()), fmtDate(today.addDays(-fullSpanDays))};
}

// Written out by hand to match what the store sends, like the other statements here except the
// stock totals. Nothing compares the two, so when the store's query changes, this text must follow
// or the ratio compares different work.
const QByteArray invoiceSql = "SELECT i.*, p.name AS partner_name, p.business_no AS business_no"
                              " FROM invoices i LEFT JOIN partners p ON i.partner_id = p.id"
                              " WHERE i.direction=? AND i.issue_type IN (?, ?, ?) AND i.invoice_date>=? AND"
                              " i.invoice_date<=? ORDER BY i.invoice_date DESC, i.id DESC";

// The four grouped sums over the whole history, and the masters: what a first read of a session runs.
QList<Statement> stockSumStatements()
{
    QList<Statement> out;
    // Transfers appear twice, once as arrivals by to_warehouse_id and once as departures by
    // from_warehouse_id. The alias gives all four results the same columns. Each grouping follows
    // the leading columns of an index on warehouse, item and quantity, so SQLite can answer from
    // that index without the table.
    for (const auto& [table, column] :
         {std::pair{"inventory_inbound", "warehouse_id"}, std::pair{"inventory_outbound", "warehouse_id"},
          std::pair{"inventory_transfer", "to_warehouse_id"}, std::pair{"inventory_transfer", "from_warehouse_id"}}) {
        out.append(Statement{QByteArray("SELECT ") + column +
                                 " AS warehouse_id, item_id, SUM(quantity) AS total FROM " + table + " GROUP BY " +
                                 column + ", item_id",
                             {}});
    }
    out.append(Statement{"SELECT * FROM warehouses WHERE is_active=1", {}});
    out.append(Statement{"SELECT * FROM inventory_items WHERE is_active=1", {}});
    return out;
}

void execOnWorker(const QStringList& statements)
{
    // Runs on the store's own connection and waits, so the change is in place before the next call
    // is timed.
    DbWorker::run([statements](QSqlDatabase& db) {
        for (const QString& sql : statements)
            Sql::exec(db, sql);
    }).waitForFinished();
}

// The running totals go; the next stock read sums them again.
void dropStockTotals()
{
    // The wait matters: this serves as the untimed step before a pair, and unfinished work would
    // run into the measured read.
    DbWorker::run([](QSqlDatabase& db) { StockBalance::drop(db); }).waitForFinished();
}

// Reading the running totals (which the floor's connection also keeps) and the masters.
QList<Statement> stockStatements(std::optional<qint64> warehouse)
{
    QList<Statement> out;
    // The text comes from the same function the data store offers, so here the floor needs no
    // hand-kept copy. With a warehouse the statement takes one argument, without one none.
    out.append(Statement{StockBalance::readSql(warehouse.has_value()).toUtf8(),
                         warehouse ? QVariantList{*warehouse} : QVariantList{}});
    out.append(Statement{"SELECT * FROM warehouses WHERE is_active=1", {}});
    out.append(Statement{"SELECT * FROM inventory_items WHERE is_active=1", {}});
    return out;
}

// The calls returned here outlive this function, so they capture the window by value. The lists of
// arguments below follow the question marks of their statements one by one.
QList<HotPath> hotPaths()
{
    const Window w = windowNow();
    // 전체 in the call stands for all issue types, so the floor names all three that the seed draws,
    // and the filter removes no row.
    const QVariantList month{u"매출"_s, u"종이"_s, u"전자"_s, u"미발행"_s, w.monthFrom, w.monthTo};
    const QVariantList year{u"매출"_s, u"종이"_s, u"전자"_s, u"미발행"_s, w.yearFrom, w.yearTo};
    const QString q = w.quarterYear;
    // The store's 세금계산서 corresponds to the types 과세 and 영세 and the issue types 종이 and 전자, in that
    // order in the arguments further down.
    const QByteArray summarySql = "SELECT p.name AS name, p.business_no AS business_no, COUNT(*) AS cnt,"
                                  " SUM(i.supply_amount) AS supply_total, SUM(i.tax_amount) AS tax_total,"
                                  " SUM(i.total_amount) AS grand_total"
                                  " FROM invoices i LEFT JOIN partners p ON i.partner_id = p.id"
                                  " WHERE i.direction=? AND i.type IN (?, ?) AND i.issue_type IN (?, ?) AND"
                                  " i.invoice_date>=? AND i.invoice_date<=? GROUP BY i.partner_id ORDER BY p.name ASC";
    const QByteArray movementSql = "SELECT b.*, w.name AS warehouse_name, i.name AS item_name, i.unit AS item_unit"
                                   " FROM %1 b LEFT JOIN warehouses w ON b.warehouse_id = w.id"
                                   " LEFT JOIN inventory_items i ON b.item_id = i.id WHERE b.%2>=? AND b.%2<=?"
                                   " ORDER BY b.%2 DESC, b.id DESC";
    auto movement = [&](const char* table, const char* date) {
        // Fills in a copy of the template and replaces each occurrence, as the date column stands
        // in it three times. The values go straight into the SQL, so only the fixed table and
        // column names below belong here.
        return QByteArray(movementSql).replace("%1", table).replace("%2", date);
    };
    // Transfers need a statement of their own because they join the warehouses twice, once for
    // each end.
    const QByteArray transferSql =
        "SELECT t.*, wf.name AS from_warehouse_name, wt.name AS to_warehouse_name, i.name AS item_name,"
        " i.unit AS item_unit FROM inventory_transfer t LEFT JOIN warehouses wf ON t.from_warehouse_id = wf.id"
        " LEFT JOIN warehouses wt ON t.to_warehouse_id = wt.id LEFT JOIN inventory_items i ON t.item_id = i.id"
        " WHERE t.transfer_date>=? AND t.transfer_date<=? ORDER BY t.transfer_date DESC, t.id DESC";
    // The fixed ids must exist in the seeded file. Warehouse 7 is active, partner 7 has about
    // 100,000 * 0.98 / 500 = 196 invoices, and invoice 4242 has two items. The 1/100 file holds
    // only 1,000 invoices, so getItems would find nothing there; growthPaths does not list it.
    return {
        {u"getInvoices, one month"_s,
         [w] { return DbHelper::getInvoices(u"매출"_s, u"전체"_s, w.monthFrom, w.monthTo).result().size(); },
         {{invoiceSql, month}}},
        {u"getInvoices, one year"_s,
         [w] { return DbHelper::getInvoices(u"매출"_s, u"전체"_s, w.yearFrom, w.yearTo).result().size(); },
         {{invoiceSql, year}}},
        {u"getSummary, one quarter"_s,
         [q] { return DbHelper::getSummary(u"매출"_s, q, u"04-01"_s, u"06-30"_s, u"세금계산서"_s).result().size(); },
         {{summarySql,
           {u"매출"_s, u"과세"_s, u"영세"_s, u"종이"_s, u"전자"_s, QString(q + u"-04-01"_s),
            QString(q + u"-06-30"_s)}}}},
        {u"getStockStatus, all warehouses"_s, [] { return DbHelper::getStockStatus().result().size(); },
         stockStatements(std::nullopt)},
        {u"getStockStatus, one warehouse"_s, [] { return DbHelper::getStockStatus(7).result().size(); },
         stockStatements(7)},
        {u"getStockStatus, first of a session"_s, [] { return DbHelper::getStockStatus().result().size(); },
         stockSumStatements(), dropStockTotals},
        {u"getDocuments, 견적서"_s,
         [] { return DbHelper::getDocuments(u"견적서"_s).result().size(); },
         {{"SELECT * FROM documents WHERE doc_type=? ORDER BY doc_date DESC, id DESC", {u"견적서"_s}}}},
        {u"getInbounds, one month"_s,
         [w] { return DbHelper::getInbounds(std::nullopt, w.monthFrom, w.monthTo).result().size(); },
         {{movement("inventory_inbound", "inbound_date"), {w.monthFrom, w.monthTo}}}},
        {u"getOutbounds, one month"_s,
         [w] { return DbHelper::getOutbounds(std::nullopt, w.monthFrom, w.monthTo).result().size(); },
         {{movement("inventory_outbound", "outbound_date"), {w.monthFrom, w.monthTo}}}},
        {u"getTransfers, one month"_s,
         [w] { return DbHelper::getTransfers(w.monthFrom, w.monthTo).result().size(); },
         {{transferSql, {w.monthFrom, w.monthTo}}}},
        {u"getItems, one invoice"_s,
         [] { return DbHelper::getItems(4242).result().size(); },
         {{"SELECT * FROM invoice_items WHERE invoice_id=? ORDER BY id", {4242}}}},
        {u"getPartnerLedger, ten years"_s,
         [w] { return DbHelper::getPartnerLedger(7, w.tenYearsFrom, w.monthTo).result().entries.size(); },
         {{"SELECT id, invoice_date, direction, bill_type, issue_type, supply_amount, tax_amount, total_amount, memo"
           " FROM invoices WHERE partner_id=? AND invoice_date<=? ORDER BY invoice_date, id",
           {7, w.monthTo}},
          partnersSql,
          receiptsSql(w.monthTo)}},
        {u"getReceivables"_s,
         [] { return DbHelper::getReceivables(QDate::currentDate()).result().size(); },
         {partnersSql,
          {"SELECT partner_id, id, invoice_date, total_amount, memo FROM invoices WHERE direction=? AND bill_type=?"
           " AND partner_id IS NOT NULL",
           {u"매출"_s, u"청구"_s}},
          receiptsSql({})}},
    };
}

// The three heaviest reads, measured at every size.
const QStringList growthPaths{u"getStockStatus, all warehouses"_s, u"getStockStatus, first of a session"_s,
                              u"getInvoices, one year"_s, u"getInbounds, one month"_s};

// Which figure each index moves; printed beside the time without the indexes.
const std::map<QString, QString> indexReasons{
    {u"idx_invoices_direction_invoice_date"_s, u"getInvoices, one month"_s},
    {u"idx_invoices_partner_id_invoice_date"_s, u"getPartnerLedger, ten years"_s},
    {u"idx_invoices_direction_bill_type_partner_id_invoice_date_total_amount_memo"_s, u"getReceivables"_s},
    {u"idx_invoice_items_invoice_id"_s, u"getItems, one invoice"_s},
    {u"idx_documents_doc_type_doc_date"_s, u"getDocuments, 견적서"_s},
    {u"idx_documents_doc_no"_s, u"insertNumberedDocument (2 items)"_s},
    {u"idx_document_items_doc_id"_s, u"(document items of one document; as getItems)"_s},
    {u"idx_inventory_inbound_inbound_date"_s, u"getInbounds, one month"_s},
    {u"idx_inventory_inbound_inbound_no"_s, u"insertInbound"_s},
    {u"idx_inventory_inbound_warehouse_id_item_id_quantity"_s, u"getStockStatus, first of a session"_s},
    {u"idx_inventory_outbound_outbound_date"_s, u"getOutbounds, one month"_s},
    {u"idx_inventory_outbound_outbound_no"_s, u"(as insertInbound, for issues)"_s},
    {u"idx_inventory_outbound_warehouse_id_item_id_quantity"_s, u"getStockStatus, first of a session"_s},
    {u"idx_inventory_transfer_transfer_date"_s, u"getTransfers, one month"_s},
    {u"idx_inventory_transfer_transfer_no"_s, u"(as insertInbound, for transfers)"_s},
    {u"idx_inventory_transfer_from_warehouse_id_item_id_quantity"_s, u"getStockStatus, first of a session"_s},
    {u"idx_inventory_transfer_to_warehouse_id_item_id_quantity"_s, u"getStockStatus, first of a session"_s},
};

// --- Google Benchmark plumbing: medians collected by name ---

std::map<std::string, double> medians; // name -> median wall time in ms
int repetitions = 5;

// Passes everything on to the console and keeps the medians on the way, so that main() can print
// its tables after the runs.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override
    {
        for (const Run& run : reports) {
            // With aggregates only, a benchmark reports mean, median and others as separate runs;
            // one of them is kept. function_name is the registered name without suffixes such as
            // the repetitions, hence equal to key(), and the time comes in the benchmark's unit,
            // milliseconds.
            if (run.aggregate_name == "median")
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(reports);
    }
};

// Times one call alone, without a floor. Wall time is used because the store works on its own
// thread, and the processor time of this thread would miss that work.
void add(const std::string& name, std::function<qsizetype()> call, int reps = repetitions)
{
    benchmark::RegisterBenchmark(name.c_str(),
                                 [call](benchmark::State& state) {
                                     qsizetype rows = 0;
                                     for (auto _ : state)
                                         benchmark::DoNotOptimize(rows = call());
                                     state.counters["rows"] = double(rows);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(0.05)
        ->Repetitions(reps)
        ->ReportAggregatesOnly(true);
}

void runRegistered()
{
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Cleared so that the next part does not run these again. It also matters for lifetime: the
    // paired benchmarks hold a reference to a RawFile that its block destroys soon after this
    // returns.
    benchmark::ClearRegisteredBenchmarks();
}

std::string key(const QString& prefix, const QString& name)
{
    // For example "ours 1/1 | getReceivables". Writers and readers of the results both build their
    // keys here, so the prefixes have to agree exactly.
    return QString(prefix + u" | "_s + name).toStdString();
}

// Samples of the paired runs, by the same keys as the medians: ours, the floor, and ours÷floor per pair.
std::map<std::string, std::vector<double>> samples;
double medianOf(std::vector<double> values);

double median(const QString& prefix, const QString& name)
{
    // The paired samples win over the medians of Google Benchmark, which also hold an entry for
    // ours. A key found in neither gives 0, and main() uses that to tell a read from an insert.
    // find() is used because [] would create empty entries.
    if (const auto paired = samples.find(key(prefix, name)); paired != samples.end())
        return medianOf(paired->second);
    const auto it = medians.find(key(prefix, name));
    return it == medians.end() ? 0.0 : it->second;
}

QString ms(double value)
{
    // About three digits are kept: 3.14159 prints as 3.14, 42.27 as 42.3 and 512.6 as 513.
    return value >= 100 ? QString::number(value, 'f', 0) : QString::number(value, 'f', value >= 10 ? 1 : 2);
}

QString padded(const QString& text, int width)
{
    return text.leftJustified(width);
}

// The paired runs' samples (see samples above).

double medianOf(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    // Sorts its own copy, so the samples keep the order in which they were taken. An odd count
    // gives the middle value, 2 for {3, 1, 2}; an even one gives the mean of the middle two, 2.5
    // for {4, 1, 3, 2}.
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Ours and the floor run back to back in every iteration, in alternating order, so that both see the same moment
// of a shared machine; the ratio is the median of the per-pair ratios.
void addPaired(const QString& tag, const HotPath& path, const RawFile& raw)
{
    const std::string oursKey = key(u"ours "_s + tag, path.name), floorKey = key(u"floor "_s + tag, path.name),
                      ratioKey = key(u"ratio "_s + tag, path.name);
    const std::function<qsizetype()> ours = path.ours;
    const QList<Statement> statements = path.floor;
    // Holds `raw` by reference, so the RawFile must live until runRegistered() has returned. The
    // statements are copied, and preparing, binding and reading all of them together make one
    // floor time.
    const std::function<qsizetype()> floor = [&raw, statements] {
        qsizetype rows = 0;
        for (const Statement& s : statements)
            rows += raw.run(s.sql, s.args);
        return rows;
    };
    const std::function<void()> before = path.before;
    // Warm both, so no sample holds a first touch of the file.
    if (before)
        before();
    ours();
    floor();
    benchmark::RegisterBenchmark(oursKey.c_str(),
                                 [=](benchmark::State& state) {
                                     using Clock = std::chrono::steady_clock;
                                     auto timed = [](const std::function<qsizetype()>& fn, qsizetype& rows) {
                                         const auto start = Clock::now();
                                         benchmark::DoNotOptimize(rows = fn());
                                         return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                                     };
                                     qsizetype rows = 0, floorRows = 0;
                                     // Google Benchmark calls this function many times, for its
                                     // trial runs and for each repetition, sometimes for a single
                                     // iteration. Starting from the number of samples so far
                                     // carries the alternation across those calls; a fixed start
                                     // would put ours first each time.
                                     bool oursFirst = samples[oursKey].size() % 2 == 0;
                                     for (auto _ : state) {
                                         if (before)
                                             before();
                                         double a = 0, b = 0;
                                         if (oursFirst) {
                                             a = timed(ours, rows);
                                             b = timed(floor, floorRows);
                                         } else {
                                             b = timed(floor, floorRows);
                                             a = timed(ours, rows);
                                         }
                                         oursFirst = !oursFirst;
                                         samples[oursKey].push_back(a);
                                         samples[floorKey].push_back(b);
                                         // The ratio belongs to the pair, not to the medians.
                                         // Pairs of 3 and 2, 8 and 4, 5 and 5 ms give 1.5, 2 and
                                         // 1, so the median is 1.5, while the medians 5 and 4
                                         // would give 1.25. A floor of 0 gives 0 instead of a
                                         // division by zero.
                                         samples[ratioKey].push_back(b > 0 ? a / b : 0);
                                         // Manual time is given in seconds and covers ours alone,
                                         // so the floor and the untimed step do not count towards
                                         // the minimum time of a repetition.
                                         state.SetIterationTime(a / 1000.0);
                                     }
                                     state.counters["rows"] = double(rows);
                                     // Taken over all samples gathered so far, not just those of
                                     // this repetition; the tables at the end use the same
                                     // samples.
                                     state.counters["floor_ms"] = medianOf(samples[floorKey]);
                                     state.counters["ratio"] = medianOf(samples[ratioKey]);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->MinTime(0.5)
        ->Repetitions(repetitions)
        ->ReportAggregatesOnly(true);
}

void registerPaths(const QString& tag, const QList<HotPath>& paths, const RawFile& raw, const QStringList& only = {})
{
    // An empty list registers every path. Names must match in full, and an unknown name registers
    // nothing.
    for (const HotPath& path : paths) {
        if (only.isEmpty() || only.contains(path.name))
            addPaired(tag, path, raw);
    }
}

Invoice sampleInvoice()
{
    Invoice invoice;
    invoice.invoice_date = today();
    // The partner must exist in the seeded file; the fields not set here keep the defaults of the
    // type.
    invoice.partner_id = 7;
    return invoice;
}

// Two lines of two monitors each, as an entry dialog stores them on an invoice or a document.
template <typename Line> QList<Line> twoLines()
{
    // Works for both line types because they share these field names. 2 * 250,000 = 500,000 with a
    // tenth as tax, and the second line starts as a copy of the first.
    QList<Line> lines(2);
    lines[0].item_name = u"모니터"_s;
    lines[0].quantity = 2;
    lines[0].unit_price = 250000;
    lines[0].supply_amount = 500000;
    lines[0].tax_amount = 50000;
    lines[1] = lines[0];
    return lines;
}

QList<InvoiceItem> sampleInvoiceItems()
{
    QList<InvoiceItem> items = twoLines<InvoiceItem>();
    items[1].item_name = u"키보드"_s;
    return items;
}

qsizetype insertOneInbound()
{
    InventoryInbound in;
    in.inbound_date = today();
    in.warehouse_id = 3;
    in.item_id = 11;
    in.quantity = 5;
    // Waits until the worker is done, so the time includes the commit. The functions here return 1
    // only to have the same form as the reads.
    DbHelper::insertInbound(in).result();
    return 1;
}

qsizetype insertOneInvoice()
{
    // Built once, by the warming insert, so that later timings hold the store's work and not the
    // making of the sample.
    static const Invoice invoice = sampleInvoice();
    static const QList<InvoiceItem> items = sampleInvoiceItems();
    DbHelper::insertInvoice(invoice, items).result();
    return 1;
}

qsizetype insertOneDocument()
{
    static const QList<DocumentItem> items = twoLines<DocumentItem>();
    Document d;
    d.doc_type = u"견적서"_s;
    d.doc_date = today();
    d.customer_name = u"가나상사"_s;
    DbHelper::insertNumberedDocument(d, items).result();
    return 1;
}

// The statements that make our indexes on `tables` again, as the file holds them.
QStringList indexStatements(const QStringList& tables)
{
    return DbWorker::run([tables](QSqlDatabase& db) {
               QStringList out;
               for (const QString& table : tables) {
                   // In LIKE an underscore matches any character, so it is escaped. The prefix
                   // also leaves out the indexes SQLite makes for its own constraints, whose sql
                   // column is NULL and could not be run again.
                   Sql::Cursor cursor(db,
                                      u"SELECT sql FROM sqlite_master WHERE type='index' AND tbl_name=? AND"
                                      " name LIKE 'idx\\_%' ESCAPE '\\' ORDER BY name"_s,
                                      {table});
                   while (cursor.next())
                       out << cursor.text(0);
               }
               return out;
           })
        .result();
}

QStringList dropStatements(const QStringList& createStatements)
{
    QStringList out;
    // Takes the third word as the name, as in "CREATE INDEX name ON ...". For a UNIQUE index that
    // word would be INDEX, so this serves plain indexes only.
    for (const QString& sql : createStatements)
        out << u"DROP INDEX IF EXISTS "_s + sql.section(u' ', 2, 2);
    return out;
}

// What the indexes and the running totals cost an insert. A commit waits for the disk, whose times drift between
// runs by more than these costs, so with and without take turns: rounds of a few inserts each way, which side goes
// first alternating, and what is taken away is put back between them (untimed). The ratio is the median of the
// rounds' ratios; the times are the medians of all inserts. Stored under the keys the tables below read.
void measureInsertCosts()
{
    // One row of the comparison. The tags are key prefixes: samples go under withTag and
    // withoutTag, the ratios under "ratio " and withoutTag. putBack must restore exactly what
    // takeAway removed, since later rounds and rows build on it.
    struct Cost {
        QString name, withTag, withoutTag;
        std::function<qsizetype()> insert;
        std::function<void()> takeAway, putBack;
    };
    auto withoutIndexes = [](const QString& name, const std::function<qsizetype()>& insert, const QStringList& tables) {
        // Read while the indexes still exist; after the drop the file no longer holds the text
        // needed to make them again.
        const QStringList create = indexStatements(tables);
        const QStringList drop = dropStatements(create);
        return Cost{name,   u"insert, indexed"_s,           u"insert, no index"_s,
                    insert, [drop] { execOnWorker(drop); }, [create] { execOnWorker(create); }};
    };
    // insertInbound stands here twice with the same withTag, so its timings with everything in
    // place gather under one key, 2 * 7 * 9 = 126 of them, while the two ratios stay apart.
    const QList<Cost> costs{
        withoutIndexes(u"insertInvoice (2 items)"_s, insertOneInvoice, {u"invoices"_s, u"invoice_items"_s}),
        withoutIndexes(u"insertInbound"_s, insertOneInbound, {u"inventory_inbound"_s}),
        withoutIndexes(u"insertNumberedDocument (2 items)"_s, insertOneDocument, {u"documents"_s, u"document_items"_s}),
        {u"insertInbound"_s, u"insert, indexed"_s, u"insert, no totals"_s, insertOneInbound, dropStockTotals,
         [] { DbHelper::prepareStockStatus().waitForFinished(); }},
    };
    constexpr int rounds = 7, insertsPerSide = 9;
    auto batch = [](const std::function<qsizetype()>& insert, std::vector<double>& into) {
        // The round's own times are kept apart from `into`, because the ratio needs the median of
        // these nine, while the table takes the median of all rounds.
        std::vector<double> times;
        for (int i = 0; i < insertsPerSide; ++i) {
            const auto start = std::chrono::steady_clock::now();
            insert();
            times.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        into.insert(into.end(), times.begin(), times.end());
        return medianOf(times);
    };
    print(u"Inserts with and without the indexes and the running totals, %1 rounds..."_s.arg(rounds));
    for (const Cost& cost : costs) {
        // One insert first warms the code and the pages it writes, so the first round is like the rest.
        cost.insert();
        // These references stay valid while more keys are added, as a std::map does not move its
        // elements.
        std::vector<double>& with = samples[key(cost.withTag, cost.name)];
        std::vector<double>& without = samples[key(cost.withoutTag, cost.name)];
        std::vector<double>& ratios = samples[key(u"ratio "_s + cost.withoutTag, cost.name)];
        for (int round = 0; round < rounds; ++round) {
            double a = 0, b = 0;
            // Both branches end with everything put back, so the next round and the next row start
            // from the same state. Rebuilding an index over the full table takes time, but falls
            // between the batches and is not measured.
            if (round % 2 == 0) {
                a = batch(cost.insert, with);
                cost.takeAway();
                b = batch(cost.insert, without);
                cost.putBack();
            } else {
                cost.takeAway();
                b = batch(cost.insert, without);
                cost.putBack();
                a = batch(cost.insert, with);
            }
            // With divided by without: 1.20 means that the insert takes a fifth longer with the
            // indexes or totals in place.
            ratios.push_back(b > 0 ? a / b : 0);
        }
    }
}

// The two processors of a shared virtual machine do not run at the same speed: for minutes at a time one does the
// same work in up to twice the time of the other. Ours runs on the database worker and the floor on this thread, so
// they could land on different processors and every ratio of such a stretch moved by that factor (1.9x for most reads
// of one run, 1.2x in the next). Every thread of this program stays on the processor it started on (threads inherit
// it), so each pair meets the same processor; ours still pays its two thread switches. QUORVAN_BENCH_UNPINNED=1 lets
// the scheduler place the threads.
void keepToOneProcessor()
{
#if defined(Q_OS_LINUX)
    if (qEnvironmentVariableIsSet("QUORVAN_BENCH_UNPINNED"))
        return;
    // sched_getcpu gives -1 when it fails; the first processor is taken then.
    const int cpu = std::max(sched_getcpu(), 0);
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    // The 0 stands for the calling thread. Threads that already run are not moved, only later ones
    // inherit the setting.
    if (sched_setaffinity(0, sizeof set, &set) == 0)
        print(u"Every thread runs on processor %1."_s.arg(cpu));
    else
        print(u"Could not keep the threads to one processor; the ratios may swing."_s);
#endif
}
} // namespace

int main(int argc, char** argv)
{
    // Has to come first, before the application object or the database worker can start a thread
    // that would stay unpinned.
    keepToOneProcessor();
    QCoreApplication app(argc, argv);
    // Takes Google Benchmark's own options out of the arguments; what is left over is reported as
    // unknown and ends the program.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Holds the working copies and deletes them when main() returns, so both ways out close the
    // store first.
    QTemporaryDir root;
    if (!root.isValid())
        qFatal("no temporary folder");
    const QList<HotPath> paths = hotPaths();

    // QUORVAN_BENCH_ONLY="name|name": only those figures, at the full size beside their floor.
    const QStringList only = qEnvironmentVariable("QUORVAN_BENCH_ONLY").split(u'|', Qt::SkipEmptyParts);
    if (!only.isEmpty()) {
        const QString dbPath = prepareDocuments(root, 1);
        // Declared before the paths are registered and destroyed after they have run, as the
        // registered floors refer to it.
        RawFile raw(dbPath);
        raw.keepStockTotals();
        registerPaths(u"1/1"_s, paths, raw, only);
        runRegistered();
        print(u""_s);
        print(u"== Data store at ten years (ms; ours beside the floor, medians) =="_s);
        for (const HotPath& path : paths) {
            if (only.contains(path.name))
                print(path.name.leftJustified(34) + ms(median(u"ours 1/1"_s, path.name)).rightJustified(10) +
                      ms(median(u"floor 1/1"_s, path.name)).rightJustified(10) +
                      QString::number(median(u"ratio 1/1"_s, path.name), 'f', 2).rightJustified(7) + u"x"_s);
        }
        benchmark::Shutdown();
        DbHelper::close().waitForFinished();
        return 0;
    }

    // 1. Growth: the heaviest reads at 1/100 and 1/10 of the history.
    for (int divisor : {100, 10}) {
        const QString dbPath = prepareDocuments(root, divisor);
        RawFile raw(dbPath);
        raw.keepStockTotals();
        // The tag becomes part of the keys; the growth table reads "ours 1/100" and "ours 1/10"
        // back by the same spelling.
        registerPaths(u"1/%1"_s.arg(divisor), paths, raw, growthPaths);
        runRegistered();
    }

    // 2. Every hot path at the full size, beside its floor, then the inserts.
    const QString dbPath = prepareDocuments(root, 1);
    {
        // The block closes the floor's connection before the inserts are timed, so they do not
        // meet a second connection on the file.
        RawFile raw(dbPath);
        raw.keepStockTotals();
        registerPaths(u"1/1"_s, paths, raw);
        runRegistered();
    }
    // Comes after the reads, because it leaves rows behind: each of the four rows inserts 1 + 7 *
    // 18 = 127 times. They go into the private copy only, and the cached file stays as seeded.
    measureInsertCosts();

    // 3. The same without our indexes: what each one is for, and what it costs an insert.
    DbHelper::close().waitForFinished();
    {
        RawFile raw(dbPath);
        for (const auto& [name, reason] : indexReasons)
            raw.exec(QByteArray("DROP INDEX IF EXISTS " + name.toUtf8()).constData());
    }
    // The next opening would make them again; keep them away for this part.
    QStringList dropAll;
    for (const auto& [name, reason] : indexReasons)
        dropAll << u"DROP INDEX IF EXISTS "_s + name;
    // From here on the store must stay open until the runs are over, since closing and opening it
    // would bring the indexes back.
    execOnWorker(dropAll);
    for (const HotPath& path : paths)
        add(
            key(u"no index"_s, path.name),
            [path] {
                // In this part the step runs inside the timed call, unlike in addPaired, so the
                // figure for the first stock read of a session includes dropping the totals.
                if (path.before)
                    path.before();
                return path.ours();
            },
            3);
    runRegistered();

    // The table.
    const int nameWidth = 34;
    print(u""_s);
    print(u"== Data store at ten years (ms; ours and the floor run in pairs, medians, ratio = median of the"
          " per-pair ratios) =="_s);
    // The spacing of this heading follows the widths used in the rows below (10, 10, 7 and an x,
    // 11); change them together.
    print(padded(u"figure"_s, nameWidth) + u"      ours     floor   ratio   no-index rows"_s);
    for (const HotPath& path : paths) {
        const double ours = median(u"ours 1/1"_s, path.name);
        const double floor = median(u"floor 1/1"_s, path.name);
        print(padded(path.name, nameWidth) + ms(ours).rightJustified(10) + ms(floor).rightJustified(10) +
              QString::number(median(u"ratio 1/1"_s, path.name), 'f', 2).rightJustified(7) + u"x"_s +
              ms(median(u"no index"_s, path.name)).rightJustified(11));
    }
    print(u""_s);
    print(u"== Growth with the history (ours, ms; 1/100 and 1/10 of the years at the same density) =="_s);
    print(padded(u"figure"_s, nameWidth) + u"     1/100      1/10    full  full÷(1/10)"_s);
    for (const QString& name : growthPaths) {
        // A read that walks the whole history should come out near 10 in the last column, one with
        // a fixed window near 1. The year's window already fits the 1/10 file, whose span is 365
        // days, but not the 1/100 file with its 36.
        const double small = median(u"ours 1/100"_s, name), mid = median(u"ours 1/10"_s, name),
                     full = median(u"ours 1/1"_s, name);
        print(padded(name, nameWidth) + ms(small).rightJustified(10) + ms(mid).rightJustified(10) +
              ms(full).rightJustified(8) + QString::number(mid > 0 ? full / mid : 0, 'f', 1).rightJustified(12) +
              u"x"_s);
    }
    print(u""_s);
    print(u"== Inserts with and without the indexes, and without the running totals (ms; medians of every insert,"
          " ratio = median of the rounds' ratios) =="_s);
    // The label is what is printed, the name is what the samples are stored under; they differ for
    // the row without running totals. withoutTag picks both the time and the ratio.
    auto insertRow = [&](const QString& label, const QString& name, const QString& withoutTag) {
        print(padded(label, nameWidth) + ms(median(u"insert, indexed"_s, name)).rightJustified(10) +
              ms(median(withoutTag, name)).rightJustified(10) +
              QString::number(median(u"ratio "_s + withoutTag, name), 'f', 2).rightJustified(7) + u"x"_s);
    };
    for (const QString& name :
         {u"insertInvoice (2 items)"_s, u"insertInbound"_s, u"insertNumberedDocument (2 items)"_s})
        insertRow(name, name, u"insert, no index"_s);
    insertRow(u"insertInbound, running totals off"_s, u"insertInbound"_s, u"insert, no totals"_s);
    print(u""_s);
    print(u"== Indexes and the figure each moves (ms with -> without) =="_s);
    for (const auto& [name, reason] : indexReasons) {
        double with = median(u"ours 1/1"_s, reason), without = median(u"no index"_s, reason);
        // A reason that is no read has no "ours 1/1" figure and gives 0, so the insert's figures
        // are looked up instead, as for idx_documents_doc_no. The reasons in brackets match
        // neither and print without times. In both cases "without" means that several indexes were
        // gone at once, not just the one named.
        if (with == 0) {
            with = median(u"insert, indexed"_s, reason);
            without = median(u"insert, no index"_s, reason);
        }
        print(padded(name, 58) + reason + (with > 0 ? u"  %1 -> %2"_s.arg(ms(with), ms(without)) : QString()));
    }
    benchmark::Shutdown();
    DbHelper::close().waitForFinished();
    // Measures the cached file, which the inserts and dropped indexes of this run have not
    // touched.
    const qint64 bytes = QFileInfo(cachedFile(1)).size();
    print(u"Ten-year file: %1 MB"_s.arg(bytes / 1048576.0, 0, 'f', 1));
    return 0;
}
