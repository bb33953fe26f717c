// Query timings over a database of ten busy years, measured by Google Benchmark. Seeds a fresh database in a
// temporary folder from a fixed seed, then times the heavy reads and one numbered document insert.
#include "core/utils.h"
#include "db/db_helper.h"
#include "db/db_worker.h"
#include "db/sql.h"

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {
constexpr int partnerCount = 500;
constexpr int invoiceCount = 100'000;
constexpr int documentCount = 20'000;
constexpr int movementCount = 1'000'000;
constexpr int warehouseCount = 50;
constexpr int itemCount = 2'000;
constexpr int spanDays = 3'652; // ten years back from today

void print(const QString& line)
{
    std::printf("%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

// One prepared statement reused for every row.
class Inserter {
public:
    Inserter(QSqlDatabase& db, const QString& sql) : m_query(db)
    {
        if (!m_query.prepare(sql))
            qFatal("prepare failed: %s", qPrintable(sql));
    }
    void operator()(const QVariantList& values)
    {
        for (int i = 0; i < values.size(); ++i)
            m_query.bindValue(i, values[i]);
        if (!m_query.exec())
            qFatal("insert failed");
    }

private:
    QSqlQuery m_query;
};

void seed(QSqlDatabase& db)
{
    QRandomGenerator rng(20240601);
    const QDate first = QDate::currentDate().addDays(-spanDays);
    auto dayAt = [&](qint64 n, qint64 total) { return fmtDate(first.addDays(n * spanDays / total)); };
    auto pick = [&](int n) { return int(rng.bounded(n)); };

    Sql::transaction(db, [&] {
        Inserter partner(db, u"INSERT INTO partners (name, business_no) VALUES (?, ?)"_s);
        for (int p = 1; p <= partnerCount; ++p)
            partner({u"거래처 %1"_s.arg(p, 3, 10, QChar(u'0')), u"%1-45-%2"_s.arg(100 + p % 900).arg(10000 + p)});

        const QString types[] = {u"과세"_s, u"과세"_s, u"과세"_s, u"영세"_s, u"면세"_s};
        const QString issues[] = {u"전자"_s, u"전자"_s, u"종이"_s, u"미발행"_s};
        Inserter invoice(db, u"INSERT INTO invoices (invoice_date, type, direction, partner_id, supply_amount,"
                             " tax_amount, total_amount, memo, bill_type, issue_type, tx_status, approval_no,"
                             " created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, '', '영수', ?, '', '', ?, ?)"_s);
        Inserter invoiceItem(db, u"INSERT INTO invoice_items (invoice_id, item_name, quantity, unit_price,"
                                 " supply_amount, tax_amount) VALUES (?, ?, ?, ?, ?, ?)"_s);
        const QString stamp = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
        for (int i = 1; i <= invoiceCount; ++i) {
            const QString type = types[pick(5)];
            const qint64 q1 = 1 + pick(10), p1 = 1000 * (1 + pick(500));
            const qint64 q2 = 1 + pick(10), p2 = 1000 * (1 + pick(500));
            const qint64 s1 = q1 * p1, s2 = q2 * p2;
            const qint64 t1 = type == u"과세"_s ? s1 / 10 : 0, t2 = type == u"과세"_s ? s2 / 10 : 0;
            const QVariant partnerId =
                pick(50) == 0 ? QVariant(QMetaType(QMetaType::LongLong)) : QVariant(1 + pick(partnerCount));
            invoice({dayAt(i, invoiceCount), type, pick(3) == 0 ? u"매입"_s : u"매출"_s, partnerId, s1 + s2, t1 + t2,
                     s1 + s2 + t1 + t2, issues[pick(4)], stamp, stamp});
            invoiceItem({i, u"품목 A"_s, q1, p1, s1, t1});
            invoiceItem({i, u"품목 B"_s, q2, p2, s2, t2});
        }

        const QString docTypes[] = {u"견적서"_s, u"거래명세표"_s, u"계산서"_s, u"입금표"_s};
        Inserter document(db,
                          u"INSERT INTO documents (doc_type, doc_no, doc_date, customer_name, supply_amount,"
                          " tax_amount, total_amount, status, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, '작성', ?)"_s);
        Inserter documentItem(db, u"INSERT INTO document_items (doc_id, item_name, quantity, unit_price,"
                                  " supply_amount, tax_amount) VALUES (?, ?, ?, ?, ?, ?)"_s);
        for (int d = 1; d <= documentCount; ++d) {
            const QString date = dayAt(d, documentCount);
            const qint64 supply = 10000 * (1 + pick(100));
            document({docTypes[pick(4)], u"DOC-%1-%2"_s.arg(QString(date).remove(u'-'), padSequence(1 + d % 3)), date,
                      u"거래처 %1"_s.arg(1 + pick(partnerCount)), supply * 2, supply / 5, supply * 2 + supply / 5,
                      stamp});
            documentItem({d, u"품목 A"_s, 1, supply, supply, supply / 10});
            documentItem({d, u"품목 B"_s, 1, supply, supply, supply / 10});
        }

        Inserter warehouse(db, u"INSERT INTO warehouses (name, is_active, created_at) VALUES (?, ?, ?)"_s);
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
        const int transfers = movementCount - receipts - issuesCount;
        Inserter inbound(db, u"INSERT INTO inventory_inbound (inbound_no, inbound_date, warehouse_id, item_id,"
                             " quantity, unit_price, created_at) VALUES ('IN', ?, ?, ?, ?, ?, ?)"_s);
        for (int m = 0; m < receipts; ++m)
            inbound({dayAt(m, receipts), 1 + pick(warehouseCount), 1 + pick(itemCount), 1 + pick(100),
                     1000 * (1 + pick(100)), stamp});
        Inserter outbound(db, u"INSERT INTO inventory_outbound (outbound_no, outbound_date, warehouse_id, item_id,"
                              " quantity, unit_price, created_at) VALUES ('OUT', ?, ?, ?, ?, ?, ?)"_s);
        for (int m = 0; m < issuesCount; ++m)
            outbound({dayAt(m, issuesCount), 1 + pick(warehouseCount), 1 + pick(itemCount), 1 + pick(80),
                      1000 * (1 + pick(100)), stamp});
        Inserter transfer(db, u"INSERT INTO inventory_transfer (transfer_no, transfer_date, from_warehouse_id,"
                              " to_warehouse_id, item_id, quantity, created_at) VALUES ('TR', ?, ?, ?, ?, ?, ?)"_s);
        for (int m = 0; m < transfers; ++m) {
            const int from = 1 + pick(warehouseCount);
            transfer({dayAt(m, transfers), from, 1 + (from + pick(warehouseCount - 1)) % warehouseCount,
                      1 + pick(itemCount), 1 + pick(30), stamp});
        }
    });
}

// Registers one timed call; `call` returns the number of rows it produced, reported as a counter.
template <typename Call> void add(const QString& label, Call call)
{
    benchmark::RegisterBenchmark(label.toStdString().c_str(),
                                 [call](benchmark::State& state) {
                                     qsizetype rows = 0;
                                     for (auto _ : state)
                                         benchmark::DoNotOptimize(rows = call());
                                     state.counters["rows"] = double(rows);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MeasureProcessCPUTime(); // the work runs on the database worker, not on this thread
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QTemporaryDir documents;
    if (!documents.isValid())
        qFatal("no temporary folder");
    qputenv("QUORVAN_DOCUMENTS_DIR", QFile::encodeName(documents.path()));

    print(u"Seeding %1 invoices (2 items each) over %2 partners, %3 documents, %4 stock movements over %5 "
          "warehouses and %6 items..."_s.arg(invoiceCount)
              .arg(partnerCount)
              .arg(documentCount)
              .arg(movementCount)
              .arg(warehouseCount)
              .arg(itemCount));
    DbWorker::run([](QSqlDatabase& db) { seed(db); }).waitForFinished();

    const QDate lastYear = QDate::currentDate().addYears(-1);
    const QString monthFrom = fmtDate(QDate(lastYear.year(), lastYear.month(), 1));
    const QString monthTo = fmtDate(QDate(lastYear.year(), lastYear.month(), 1).addMonths(1).addDays(-1));
    const QString year = QString::number(lastYear.year());

    add(u"getInvoices 매출 전체, one month (%1..%2)"_s.arg(monthFrom, monthTo),
        [=] { return DbHelper::getInvoices(u"매출"_s, u"전체"_s, monthFrom, monthTo).result().size(); });
    add(u"getInvoices 매출 전체, one year (%1)"_s.arg(year), [=] {
        return DbHelper::getInvoices(u"매출"_s, u"전체"_s, year + u"-01-01"_s, year + u"-12-31"_s).result().size();
    });
    add(u"getSummary 매출 세금계산서, one quarter (%1 04-01..06-30)"_s.arg(year),
        [=] { return DbHelper::getSummary(u"매출"_s, year, u"04-01"_s, u"06-30"_s, u"세금계산서"_s).result().size(); });
    add(u"getStockStatus, all warehouses"_s, [] { return DbHelper::getStockStatus().result().size(); });
    add(u"getStockStatus, one warehouse"_s, [] { return DbHelper::getStockStatus(7).result().size(); });

    QList<DocumentItem> items(2);
    items[0].item_name = u"모니터"_s;
    items[0].quantity = 2;
    items[0].unit_price = 250000;
    items[0].supply_amount = 500000;
    items[0].tax_amount = 50000;
    items[1] = items[0];
    items[1].item_name = u"키보드"_s;
    add(u"insertNumberedDocument (2 items)"_s, [items] {
        Document d;
        d.doc_type = u"견적서"_s;
        d.doc_date = today();
        d.customer_name = u"가나상사"_s;
        DbHelper::insertNumberedDocument(d, items).result();
        return qsizetype(1);
    });

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    DbHelper::close().waitForFinished();
    const qint64 bytes = QFileInfo(DbHelper::databasePath()).size();
    print(u"Database file size: %1 MB (%2 bytes)"_s.arg(bytes / 1048576.0, 0, 'f', 1).arg(bytes));
    return 0;
}
