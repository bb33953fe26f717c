// The stock status from the running totals must always equal the one summed over the whole history: after every
// kind of write, after a rollback, after another program changed the file, and for movements the totals cannot
// stand for.
#include "core/errors.h"
#include "db/db_helper.h"
#include "db/db_worker.h"
#include "db/sql.h"
#include "db/stock_balance.h"
#include "support/test_support.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace TestSupport;

namespace {
// One text for the whole status, so that a difference in order counts as well as one in values,
// and a failure can print both sides in full.
QString describe(const QList<StockRow>& rows)
{
    return describeStock(rows).join(u'\n');
}

// The reference result. The wait has to end before the guard turns the totals back on; otherwise
// the worker could answer from the totals and the comparison would set them against themselves.
QList<StockRow> statusSummed(std::optional<qint64> warehouse)
{
    StockBalance::setEnabled(false);
    auto restore = qScopeGuard([] { StockBalance::setEnabled(true); });
    return wait(DbHelper::getStockStatus(warehouse));
}

// Tells whether the totals can answer at all. Equal results do not show this, because a read that
// falls back to the sums gives the same rows.
bool balanceUsable()
{
    return wait(DbWorker::run([](QSqlDatabase& db) { return StockBalance::read(db, std::nullopt).has_value(); }));
}

// A second connection to the same file, as another program would hold.
class OutsideWriter {
public:
    // The path is only right after the test's own documents folder is in use, so an instance is
    // made inside a test and not as a member. The connection name must differ from others in the
    // process, or addDatabase would replace them.
    OutsideWriter()
    {
        m_db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"outside"_s);
        m_db.setDatabaseName(DbHelper::databasePath());
        m_db.open();
    }
    ~OutsideWriter()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(u"outside"_s);
    }
    // No transaction is opened here, so each statement is committed on its own and the worker's
    // next read can see it.
    void exec(const QString& sql) { Sql::exec(m_db, sql); }

private:
    QSqlDatabase m_db;
};
} // namespace

// Warehouses and items are made once and stay. Movements are deleted after each test and the
// totals dropped before each, so a test starts from an empty history.
class TestStockBalance : public QObject {
    Q_OBJECT

private:
    FreshDocumentsDir m_documents;
    // The order matters: the last warehouse is the inactive one, and the last item is an id
    // without a record.
    QList<qint64> m_warehouses, m_items;

    // A failure here leaves only this function, not the test that called it, so a loop has to ask
    // QTest::currentTestFailed() afterwards.
    void compareBothWays(const char* step)
    {
        const QString summed = describe(statusSummed(std::nullopt));
        const QString kept = describe(wait(DbHelper::getStockStatus()));
        if (kept != summed)
            QFAIL(qPrintable(u"%1:\nkept\n%2\nsummed\n%3"_s.arg(QString::fromUtf8(step), kept, summed)));
        // One active and one inactive warehouse, because a status limited to a warehouse is a
        // separate request from the status of all.
        for (qint64 w : {m_warehouses.first(), m_warehouses.last()})
            QCOMPARE(describe(wait(DbHelper::getStockStatus(w))), describe(statusSummed(w)));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_documents.use());
        // Names that tie, an inactive warehouse and item, so the order of equal names is compared too.
        for (const auto& [name, active] : {std::pair{u"본사"_s, true}, std::pair{u"지점"_s, true},
                                           std::pair{u"본사"_s, true}, std::pair{u"폐쇄"_s, false}}) {
            Warehouse w;
            w.name = name;
            w.is_active = active;
            m_warehouses << wait(DbHelper::insertWarehouse(w));
        }
        // Items 0 and 3 share a name, item 5 is inactive, and the safety stock runs 0, 3, 6 up to
        // 15.
        for (int i = 0; i < 6; ++i) {
            InventoryItem item;
            item.code = u"P-%1"_s.arg(i);
            item.name = i % 3 == 0 ? u"볼트"_s : u"품목 %1"_s.arg(i);
            item.safety_stock = i * 3;
            item.is_active = i != 5;
            m_items << wait(DbHelper::insertInventoryItem(item));
        }
        m_items << 999; // an item that no longer exists
    }

    // Runs before each data row too, so the second row of a test does not start with totals left
    // by the first.
    void init()
    {
        wait(DbWorker::run([](QSqlDatabase& db) { StockBalance::drop(db); }));
    }

    // Receipts, issues and transfers written and deleted through the data store, changed by SQL (as an older
    // program would), rolled back, and written by another connection, in a seeded random order.
    void randomWritesKeepTheTotals_data()
    {
        QTest::addColumn<bool>("native");
        QTest::newRow("totals merged on the handle") << true;
        QTest::newRow("totals summed in SQL") << false;
    }

    void randomWritesKeepTheTotals()
    {
        QFETCH(bool, native);
        Sql::setNativeReadsEnabled(native);
        auto restore = qScopeGuard([] { Sql::setNativeReadsEnabled(true); });
        // Fixed seeds repeat the same writes on each run, so a failing step can be reached again.
        // The two rows use different ones to cover different sequences.
        QRandomGenerator rng(native ? 7 : 11);
        // The list must not be empty. The warehouses and items never are; the branches below check
        // the lists of written movements first.
        auto pick = [&](const QList<qint64>& from) { return from.at(int(rng.bounded(qsizetype(from.size())))); };
        QList<qint64> inbound, outbound, transfers;
        OutsideWriter outside;
        compareBothWays("empty");
        for (int step = 0; step < 160; ++step) {
            // The branches are tried in order, so an action whose list is still empty falls
            // through: 5, 6 or 7 then ends in the last branch, as 9 does. Action 8 corrects a
            // receipt on even steps and otherwise runs the failing write.
            const int action = int(rng.bounded(10));
            // Months 01 to 09 and days 10 to 19, so the date is valid without padding: 3 and 7
            // give 2026-03-17.
            const QString date = u"2026-0%1-1%2"_s.arg(1 + rng.bounded(9)).arg(rng.bounded(10));
            if (action <= 2) {
                InventoryInbound m;
                m.inbound_date = date;
                m.warehouse_id = pick(m_warehouses);
                m.item_id = pick(m_items);
                m.quantity = rng.bounded(50);
                inbound << wait(DbHelper::insertInbound(m));
            } else if (action == 3) {
                InventoryOutbound m;
                m.outbound_date = date;
                m.warehouse_id = pick(m_warehouses);
                m.item_id = pick(m_items);
                m.quantity = rng.bounded(20);
                outbound << wait(DbHelper::insertOutbound(m));
            } else if (action == 4) {
                InventoryTransfer m;
                m.transfer_date = date;
                m.from_warehouse_id = pick(m_warehouses);
                // Drawn separately from the source, so a transfer may go from a warehouse to
                // itself and must then change nothing.
                m.to_warehouse_id = pick(m_warehouses);
                m.item_id = pick(m_items);
                m.quantity = rng.bounded(10);
                transfers << wait(DbHelper::insertTransfer(m));
            } else if (action == 5 && !inbound.isEmpty()) {
                // takeAt drops the id from the list as well, so the same receipt is not deleted
                // twice.
                wait(DbHelper::deleteInbound(inbound.takeAt(int(rng.bounded(qsizetype(inbound.size()))))));
            } else if (action == 6 && !transfers.isEmpty()) {
                wait(DbHelper::deleteTransfer(transfers.takeAt(int(rng.bounded(qsizetype(transfers.size()))))));
            } else if (action == 7 && !transfers.isEmpty()) {
                // Moving a transfer to other warehouses, another item and another quantity at once.
                execSql(u"UPDATE inventory_transfer SET from_warehouse_id=?, to_warehouse_id=?, item_id=?,"
                        " quantity=? WHERE id=?"_s,
                        {pick(m_warehouses), pick(m_warehouses), pick(m_items), rng.bounded(30), pick(transfers)});
            } else if (action == 8 && !inbound.isEmpty() && step % 2 == 0) {
                // Only a quantity corrected, then only an item.
                const qint64 id = pick(inbound);
                execSql(u"UPDATE inventory_inbound SET quantity=? WHERE id=?"_s, {rng.bounded(90), id});
                // Two statements, so that the totals follow a change of quantity and a change of
                // item each by itself, unlike the transfer above that changes all at once.
                execSql(u"UPDATE inventory_inbound SET item_id=? WHERE id=?"_s, {pick(m_items), id});
            } else if (action == 8) {
                // A write that fails halfway leaves the totals as they were.
                QVERIFY_THROWS_EXCEPTION(DbError, wait(DbWorker::run([&](QSqlDatabase& db) {
                                             Sql::transaction(db, [&] {
                                                 Sql::exec(db,
                                                           u"INSERT INTO inventory_outbound (outbound_date,"
                                                           " warehouse_id, item_id, quantity) VALUES"
                                                           " ('2026-05-05', ?, ?, 40)"_s,
                                                           {m_warehouses.first(), m_items.first()});
                                                 // If the rollback failed, these receipts would be
                                                 // missing from the history while their ids stay in
                                                 // inbound.
                                                 Sql::exec(db, u"DELETE FROM inventory_inbound"_s);
                                                 throw DbError(u"중단"_s);
                                             });
                                         })));
            } else {
                // Another program's receipt and issue, and one of its deletions.
                outside.exec(u"INSERT INTO inventory_inbound (inbound_date, warehouse_id, item_id, quantity)"
                             " VALUES ('2026-02-02', %1, %2, 7)"_s.arg(pick(m_warehouses))
                                 .arg(pick(m_items)));
                // The NULL quantity is deliberate: both ways have to count it alike.
                outside.exec(u"INSERT INTO inventory_outbound (outbound_date, warehouse_id, item_id, quantity)"
                             " VALUES ('2026-02-03', %1, %2, NULL)"_s.arg(pick(m_warehouses))
                                 .arg(pick(m_items)));
                // On an empty table MIN(id) is NULL and nothing is deleted. The id stays in
                // transfers, so a later step may name a row that is gone.
                outside.exec(u"DELETE FROM inventory_transfer WHERE id = (SELECT MIN(id) FROM inventory_transfer)"_s);
            }
            // Comparing is slow, so plain inserts and deletes are checked on every fourth step
            // only, while actions 7 to 9 are checked each time.
            if (step % 4 == 0 || action >= 7)
                compareBothWays(qPrintable(u"step %1, action %2"_s.arg(step).arg(action)));
            if (QTest::currentTestFailed())
                return;
        }
        compareBothWays("end");
        // Without this the test would also pass if the totals had given up on the way and each
        // read had summed the history.
        QVERIFY(balanceUsable());
    }

    // Movements with an id or a quantity that is not an integer are summed the old way; once they are gone the
    // totals serve again.
    void oddRowsFallBackToTheSums_data()
    {
        // {item} and {warehouse} stand for real ids, which the test puts in.
        QTest::addColumn<QString>("insert");
        QTest::newRow("text warehouse")
            << u"INSERT INTO inventory_inbound (inbound_date, warehouse_id, item_id, quantity)"
               " VALUES ('2026-01-01', 'abc', {item}, 5)"_s;
        QTest::newRow("real quantity")
            << u"INSERT INTO inventory_outbound (outbound_date, warehouse_id, item_id, quantity)"
               " VALUES ('2026-01-01', {warehouse}, {item}, 2.5)"_s;
        QTest::newRow("text quantity")
            << u"INSERT INTO inventory_transfer (transfer_date, from_warehouse_id, to_warehouse_id, item_id,"
               " quantity) VALUES ('2026-01-01', {warehouse}, {warehouse}, {item}, 'x')"_s;
    }

    void oddRowsFallBackToTheSums()
    {
        QFETCH(QString, insert);
        InventoryInbound base;
        base.inbound_date = u"2026-01-01"_s;
        base.warehouse_id = m_warehouses.first();
        base.item_id = m_items.first();
        base.quantity = 3;
        wait(DbHelper::insertInbound(base));
        // Usable before the odd row and not after it: so the odd row is the cause.
        QVERIFY(balanceUsable());
        execSql(insert.replace(u"{item}"_s, QString::number(m_items.first()))
                    .replace(u"{warehouse}"_s, QString::number(m_warehouses.first())));
        QVERIFY(!balanceUsable());
        compareBothWays("odd row");
        // The odd INSERT sets no created_at, which is how it is told from the ordinary receipt,
        // whichever of the three tables it went to.
        for (const QString& table : {u"inventory_inbound"_s, u"inventory_outbound"_s, u"inventory_transfer"_s})
            execSql(u"DELETE FROM %1 WHERE created_at IS NULL"_s.arg(table));
        QVERIFY(balanceUsable());
        compareBothWays("odd row gone");
    }

    // A total past 64 bits is refused as the sums refuse it, not wrapped.
    void overflowIsRefusedBothWays()
    {
        // Each quantity is 2^62 and fits. Two make 2^63 = 9223372036854775808, one more than a
        // signed 64-bit integer holds.
        for (int i = 0; i < 2; ++i)
            execSql(u"INSERT INTO inventory_inbound (inbound_date, warehouse_id, item_id, quantity)"
                    " VALUES ('2026-01-01', ?, ?, ?)"_s,
                    {m_warehouses.first(), m_items.first(), qint64(4'611'686'018'427'387'904)});
        QVERIFY_THROWS_EXCEPTION(DbError, statusSummed(std::nullopt));
        QVERIFY_THROWS_EXCEPTION(DbError, wait(DbHelper::getStockStatus()));
        execSql(u"DELETE FROM inventory_inbound"_s);
    }

    // Runs after a failed test as well, so its movements do not reach the next one.
    void cleanup()
    {
        for (const QString& table : {u"inventory_inbound"_s, u"inventory_outbound"_s, u"inventory_transfer"_s})
            execSql(u"DELETE FROM "_s + table);
    }
};

QTEST_GUILESS_MAIN(TestStockBalance)
#include "test_stock_balance.moc"
