// Warehouses, stock items, movements with their numbers and the stock status, against a real database file.
#include "core/errors.h"
#include "core/utils.h"
#include "db/db_helper.h"
#include "db/db_worker.h"
#include "db/sql.h"
#include "support/numbering_cases.h"
#include "support/test_support.h"

#include <QScopeGuard>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace TestSupport;

namespace {
// Returns the new id. Tests work with returned ids because the database assigns them.
qint64 addWarehouse(const QString& name, bool active = true)
{
    Warehouse w;
    w.name = name;
    w.is_active = active;
    return wait(DbHelper::insertWarehouse(w));
}

// The default unit is also the text that lists and stock status show for a missing item, so tests
// that must tell the two apart pass another unit.
qint64 addItem(const QString& name, bool active = true, const QString& code = {}, const QString& unit = u"개"_s,
               qint64 safetyStock = 0)
{
    InventoryItem it;
    it.name = name;
    it.code = code;
    it.unit = unit;
    it.safety_stock = safetyStock;
    it.is_active = active;
    return wait(DbHelper::insertInventoryItem(it));
}

// The three movement kinds behind one shape, so that their shared rules are checked by one table.
enum class Kind { Receipt, Issue, Transfer };

// The target warehouse matters for transfers alone, and for them warehouseId is the source.
// Receipts and issues ignore it, which lets a test pass the same arguments for each kind.
qint64 addMovement(Kind kind, const QString& date, qint64 warehouseId, qint64 itemId, qint64 quantity,
                   qint64 toWarehouseId = 0)
{
    switch (kind) {
    case Kind::Receipt: {
        InventoryInbound m;
        m.inbound_date = date;
        // Number and stamp are filled with text that could not pass for a real value, so it would
        // show if the insert stored them.
        m.inbound_no = u"ignored"_s;
        m.created_at = u"ignored"_s;
        m.warehouse_id = warehouseId;
        m.item_id = itemId;
        m.quantity = quantity;
        // Price and supplier are fixed here and read back by movementListsJoinNames(), so the two
        // places have to change together.
        m.unit_price = 1000;
        m.supplier = u"공급처"_s;
        return wait(DbHelper::insertInbound(m));
    }
    case Kind::Issue: {
        InventoryOutbound m;
        m.outbound_date = date;
        m.outbound_no = u"ignored"_s;
        m.created_at = u"ignored"_s;
        m.warehouse_id = warehouseId;
        m.item_id = itemId;
        m.quantity = quantity;
        m.customer = u"고객"_s;
        return wait(DbHelper::insertOutbound(m));
    }
    case Kind::Transfer: {
        InventoryTransfer m;
        m.transfer_date = date;
        m.transfer_no = u"ignored"_s;
        m.created_at = u"ignored"_s;
        m.from_warehouse_id = warehouseId;
        m.to_warehouse_id = toWarehouseId;
        m.item_id = itemId;
        m.quantity = quantity;
        return wait(DbHelper::insertTransfer(m));
    }
    }
    // Reached only with a value outside the enum, as each named kind returns above.
    return -1;
}

// The transfer case breaks out to the final return, so the function has a result on every path
// while the switch still names each kind.
QString tableOf(Kind kind)
{
    switch (kind) {
    case Kind::Receipt:
        return u"inventory_inbound"_s;
    case Kind::Issue:
        return u"inventory_outbound"_s;
    case Kind::Transfer:
        break;
    }
    return u"inventory_transfer"_s;
}

QString numberColumnOf(Kind kind)
{
    switch (kind) {
    case Kind::Receipt:
        return u"inbound_no"_s;
    case Kind::Issue:
        return u"outbound_no"_s;
    case Kind::Transfer:
        break;
    }
    return u"transfer_no"_s;
}

// A placeholder can stand for a value but not for a table name, so the name is put into the text
// and the id is bound. A row with this id must exist, because first() may not be called on an
// empty list.
QVariantMap storedMovement(Kind kind, qint64 id)
{
    return selectSql(u"SELECT * FROM %1 WHERE id=?"_s.arg(tableOf(kind)), {id}).first();
}

// The insert functions return just the id, so the number they assigned has to be read from the
// table.
QString numberOf(Kind kind, qint64 id)
{
    return storedMovement(kind, id).value(numberColumnOf(kind)).toString();
}

// The prefix includes its dash, which is the form NumberedKind takes.
QString prefixOf(Kind kind)
{
    switch (kind) {
    case Kind::Receipt:
        return u"IN-"_s;
    case Kind::Issue:
        return u"OUT-"_s;
    case Kind::Transfer:
        break;
    }
    return u"TR-"_s;
}

// Rows of one date written directly, the way another program would have stored them, holding the given numbers.
void seedMovements(Kind kind, const QString& date, const QStringList& numbers)
{
    // Transfers have two warehouse columns and need their own statement. Receipts and issues
    // differ only in table and column names. The ids 1 and 2 are mere fillers: the numbering tests
    // create no warehouses or items.
    const QString sql =
        kind == Kind::Transfer
            ? u"INSERT INTO inventory_transfer (transfer_no, transfer_date, from_warehouse_id,"
              " to_warehouse_id, item_id) VALUES (?, ?, 1, 2, 1)"_s
            : u"INSERT INTO %1 (%2, %3, warehouse_id, item_id) VALUES (?, ?, 1, 1)"_s.arg(
                  tableOf(kind), numberColumnOf(kind), kind == Kind::Receipt ? u"inbound_date"_s : u"outbound_date"_s);
    // The job copies the statement, numbers and date for its run on the worker, and the rows are
    // stored in one transaction.
    wait(DbWorker::run([=](QSqlDatabase& db) {
        Sql::transaction(db, [&] {
            for (const QString& number : numbers)
                Sql::exec(db, sql, {number, date});
        });
    }));
}

// Gives the ids in the order the lists return them. getTransfers() has no warehouse filter, so
// warehouseId has no effect for transfers.
QList<qint64> listedIds(Kind kind, std::optional<qint64> warehouseId, const QString& from, const QString& to)
{
    QList<qint64> ids;
    switch (kind) {
    case Kind::Receipt:
        for (const auto& m : wait(DbHelper::getInbounds(warehouseId, from, to)))
            ids.append(*m.id);
        break;
    case Kind::Issue:
        for (const auto& m : wait(DbHelper::getOutbounds(warehouseId, from, to)))
            ids.append(*m.id);
        break;
    case Kind::Transfer:
        for (const auto& m : wait(DbHelper::getTransfers(from, to)))
            ids.append(*m.id);
        break;
    }
    return ids;
}

} // namespace

// Test tables handle column values through Qt's meta types, which addColumn<Kind> and QFETCH rely
// on. The macro has to stand outside any namespace, hence its place after the closing brace.
Q_DECLARE_METATYPE(Kind)

class TestDbInventory : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void warehousesListAndUpdate();
    void inventoryItemsOrderByName();
    void movementNumbers_data();
    void movementNumbers();
    void numberingRule_data();
    void numberingRule();
    void movementListsBoundsFilterAndOrder_data();
    void movementListsBoundsFilterAndOrder();
    void movementListsJoinNames();
    void stockStatusExample_data();
    void stockStatusExample();
    void stockStatusWithoutMovementsReadsNoMasters();
    void stockStatusInactiveMastersAndCodeUnitOrder();

private:
    // Lives as long as the test object, because all slots share its directory and the database in
    // it.
    FreshDocumentsDir m_documents;
};

void TestDbInventory::initTestCase()
{
    // A failure here keeps Qt Test from running the other slots.
    QVERIFY(m_documents.use());
}

// Runs before each slot and each table row. Warehouses and items go first although movements point
// at them: the database does not enforce these references, and later tests store movements for a
// warehouse 999 that does not exist.
void TestDbInventory::init()
{
    for (const QString& table : {u"warehouses"_s, u"inventory_items"_s, u"inventory_inbound"_s, u"inventory_outbound"_s,
                                 u"inventory_transfer"_s})
        execSql(u"DELETE FROM "_s + table);
}

void TestDbInventory::warehousesListAndUpdate()
{
    // The names are out of alphabetical order on purpose. Sorted by name, the A warehouse would
    // come first, so the expected lists below can only follow the order of insertion.
    const qint64 first = addWarehouse(u"본사 창고"_s);
    const qint64 inactive = addWarehouse(u"A 창고"_s, false);
    const qint64 third = addWarehouse(u"가 창고"_s);
    // Kept to compare with after the update.
    const QString createdAt =
        selectSql(u"SELECT created_at FROM warehouses WHERE id=?"_s, {first}).first().value(u"created_at"_s).toString();
    QVERIFY(createdAt.startsWith(today()));

    auto ids = [](bool activeOnly) {
        QList<qint64> out;
        for (const Warehouse& w : wait(DbHelper::getWarehouses(activeOnly)))
            out.append(*w.id);
        return out;
    };
    // Without the filter, inactive warehouses are listed in their usual place and not moved to the
    // end.
    QCOMPARE(ids(false), (QList<qint64>{first, inactive, third}));
    QCOMPARE(ids(true), (QList<qint64>{first, third}));

    // Built from scratch with no creation stamp, so the update has to leave that column alone. An
    // update that wrote it as well would fail the last comparison below.
    Warehouse changed;
    changed.id = first;
    changed.name = u"물류센터"_s;
    changed.location = u"인천"_s;
    changed.manager = u"김담당"_s;
    changed.phone = u"032-1"_s;
    changed.note = u"비고"_s;
    changed.is_active = false;
    wait(DbHelper::updateWarehouse(changed));
    // The warehouse is inactive by now and still comes first, so the call without an argument has
    // to include inactive ones.
    const Warehouse stored = wait(DbHelper::getWarehouses()).first();
    QCOMPARE(stored.name, changed.name);
    QCOMPARE(stored.location, changed.location);
    QCOMPARE(stored.manager, changed.manager);
    QCOMPARE(stored.phone, changed.phone);
    QCOMPARE(stored.note, changed.note);
    QCOMPARE(stored.is_active, false);
    QCOMPARE(selectSql(u"SELECT created_at FROM warehouses WHERE id=?"_s, {first}).first().value(u"created_at"_s),
             QVariant(createdAt));

    // Even the unfiltered list loses it, so the row is really deleted and not just switched off.
    // The first warehouse stays listed although it is inactive.
    wait(DbHelper::deleteWarehouse(inactive));
    QCOMPARE(ids(false), (QList<qint64>{first, third}));
}

void TestDbInventory::inventoryItemsOrderByName()
{
    // Inserted in the reverse of the expected order, so sorting by id would fail.
    const qint64 hangul = addItem(u"나사"_s);
    const qint64 small = addItem(u"bolt"_s, false);
    const qint64 capital = addItem(u"Washer"_s, true, u"W-1"_s, u"박스"_s, 30);

    auto ids = [](bool activeOnly) {
        QList<qint64> out;
        for (const InventoryItem& i : wait(DbHelper::getInventoryItems(activeOnly)))
            out.append(*i.id);
        return out;
    };
    // Capital W (U+0057) sorts before small b (U+0062), and both before Hangul. Ignoring case
    // would put bolt first.
    QCOMPARE(ids(false), (QList<qint64>{capital, small, hangul}));
    QCOMPARE(ids(true), (QList<qint64>{capital, hangul}));

    // The first entry is Washer, thanks to the order just checked. Starting from the stored record
    // means the update writes the untouched fields back with their old values.
    InventoryItem changed = wait(DbHelper::getInventoryItems()).first();
    QCOMPARE(changed.code, u"W-1"_s);
    QCOMPARE(changed.unit, u"박스"_s);
    QCOMPARE(changed.safety_stock, 30);
    // The new name moves the item from the first place to the last, so the checks below also show
    // that the order follows the current name.
    changed.name = u"와셔"_s;
    changed.cost_price = 100;
    changed.sell_price = 150;
    wait(DbHelper::updateInventoryItem(changed));
    wait(DbHelper::deleteInventoryItem(small));

    const QList<InventoryItem> left = wait(DbHelper::getInventoryItems());
    QCOMPARE(left.size(), 2);
    QCOMPARE(left[0].id, std::optional<qint64>(hangul)); // 나 sorts before 와
    QCOMPARE(left[1].name, u"와셔"_s);
    QCOMPARE(left[1].cost_price, 100);
    QCOMPARE(left[1].sell_price, 150);
}

// The prefixes are written out again instead of taken from prefixOf(), so a mistake in that helper
// cannot hide itself.
void TestDbInventory::movementNumbers_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("prefix");

    QTest::newRow("receipt") << Kind::Receipt << u"IN-"_s;
    QTest::newRow("issue") << Kind::Issue << u"OUT-"_s;
    QTest::newRow("transfer") << Kind::Transfer << u"TR-"_s;
}

void TestDbInventory::movementNumbers()
{
    QFETCH(Kind, kind);
    QFETCH(QString, prefix);

    // Other kinds keep their own counters and their own numbers.
    for (Kind other : {Kind::Receipt, Kind::Issue, Kind::Transfer}) {
        // The two other kinds get 001 to 004 each. A counter shared by all kinds would see eight
        // rows and go on at 009, while the kind under test has to start at 001.
        if (other != kind) {
            QStringList numbers;
            for (int n = 1; n <= 4; ++n)
                numbers << prefixOf(other) + todayCompact() + u"-"_s + padSequence(n);
            seedMovements(other, today(), numbers);
        }
    }

    // The record's own number and stamp are overridden.
    const qint64 first = addMovement(kind, today(), 1, 1, 5, 2);
    QCOMPARE(numberOf(kind, first), prefix + todayCompact() + u"-001"_s);
    // Only the day is compared, since the time cannot be known beforehand.
    QVERIFY(storedMovement(kind, first).value(u"created_at"_s).toString().startsWith(today()));
}

void TestDbInventory::numberingRule_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expected");

    // The names are plain C strings because addRow() formats its row label like printf.
    const std::pair<Kind, const char*> kinds[] = {
        {Kind::Receipt, "receipt"}, {Kind::Issue, "issue"}, {Kind::Transfer, "transfer"}};
    // Each kind runs through the shared cases plus one of its own. In that one, a movement of
    // today takes 001, then five rows are seeded on another date. The next movement on that date
    // gets 006 and the one after it 007. Using today's count instead would give 002.
    for (const auto& [kind, name] : kinds) {
        for (const NumberingCase& c : numberingCases())
            QTest::addRow("%s: %s", name, c.name) << kind << c.steps << c.expected;
        // The sequence counts the movement's own date; while that number is free it stands.
        QTest::addRow("%s: counted on its own date", name)
            << kind << QStringList{u"today"_s, u"seed-other 5"_s, u"other"_s, u"other"_s}
            << QStringList{u"001"_s, u"006"_s, u"007"_s};
    }
}

void TestDbInventory::numberingRule()
{
    QFETCH(Kind, kind);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);

    // Wraps the chosen kind for the shared runner, which then needs to know nothing about
    // receipts, issues or transfers.
    NumberedKind numbered;
    numbered.table = tableOf(kind);
    numbered.numberColumn = numberColumnOf(kind);
    numbered.prefix = prefixOf(kind);
    // Moves one piece from warehouse 1, with 2 as the target of a transfer. Neither the warehouses
    // nor the item exist and nothing is in stock, so the insert must accept all of that.
    numbered.insert = [kind](const QString& date) { return addMovement(kind, date, 1, 1, 1, 2); };
    // Each kind has its own delete function. Returning the result of wait() is allowed here
    // because both it and the lambda are void.
    numbered.remove = [kind](qint64 id) {
        switch (kind) {
        case Kind::Receipt:
            return wait(DbHelper::deleteInbound(id));
        case Kind::Issue:
            return wait(DbHelper::deleteOutbound(id));
        case Kind::Transfer:
            return wait(DbHelper::deleteTransfer(id));
        }
    };
    numbered.seed = [kind](const QString& date, const QStringList& numbers) { seedMovements(kind, date, numbers); };
    // No preview is set, unlike for documents, so the numbers are checked on stored movements.
    runNumberingCase(numbered, steps, expected);
}

void TestDbInventory::movementListsBoundsFilterAndOrder_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("filterByA");
    // Indexes into the seeded rows, in the expected order.
    QTest::addColumn<QList<int>>("expected");

    // Rows 0 and 5 lie outside the range. Row 4 has the latest date, rows 3 and 2 share a date and
    // come with the higher id first, and row 1 is the oldest.
    QTest::newRow("receipts, all warehouses") << Kind::Receipt << false << QList<int>{4, 3, 2, 1};
    // Row 2 belongs to the other warehouse and drops out, while the rest keep their order.
    QTest::newRow("receipts, warehouse A") << Kind::Receipt << true << QList<int>{4, 3, 1};
    QTest::newRow("issues, all warehouses") << Kind::Issue << false << QList<int>{4, 3, 2, 1};
    QTest::newRow("issues, warehouse A") << Kind::Issue << true << QList<int>{4, 3, 1};
    // There is no filtered row for transfers because their list takes no warehouse.
    QTest::newRow("transfers") << Kind::Transfer << false << QList<int>{4, 3, 2, 1};
}

void TestDbInventory::movementListsBoundsFilterAndOrder()
{
    QFETCH(Kind, kind);
    QFETCH(bool, filterByA);
    QFETCH(QList<int>, expected);

    const qint64 a = addWarehouse(u"A"_s);
    const qint64 b = addWarehouse(u"B"_s);
    const qint64 item = addItem(u"모니터"_s);
    // Elements in braces are evaluated from left to right, so the ids rise with the index. The
    // order of rows 2 and 3, which share a date, depends on that.
    const QList<qint64> seeded{
        addMovement(kind, u"2023-12-31"_s, a, item, 1, b), // 0: before
        addMovement(kind, u"2024-01-01"_s, a, item, 1, b), // 1: lower bound
        addMovement(kind, u"2024-01-15"_s, b, item, 1, a), // 2: other warehouse
        addMovement(kind, u"2024-01-15"_s, a, item, 1, b), // 3: same date, higher id
        addMovement(kind, u"2024-01-31"_s, a, item, 1, b), // 4: upper bound
        addMovement(kind, u"2024-02-01"_s, a, item, 1, b), // 5: after
    };
    // The table cannot know the ids in advance, so it names positions, which are turned into ids
    // here.
    QList<qint64> expectedIds;
    for (int index : expected)
        expectedIds.append(seeded[index]);

    const std::optional<qint64> filter = filterByA ? std::optional<qint64>(a) : std::nullopt;
    // Both bounds are inclusive: the rows on the first and the last day are expected, and those
    // one day outside are not.
    QCOMPARE(listedIds(kind, filter, u"2024-01-01"_s, u"2024-01-31"_s), expectedIds);
}

void TestDbInventory::movementListsJoinNames()
{
    const qint64 a = addWarehouse(u"A 창고"_s);
    const qint64 b = addWarehouse(u"B 창고"_s, false); // inactive masters still give their names here
    const qint64 item = addItem(u"모니터"_s, true, u"M-1"_s, u"대"_s);
    const qint64 gone = addItem(u"없어질 품목"_s);
    // All movements share one day, so the lists are ordered by id alone and the one inserted last
    // comes first.
    const QString day = u"2024-03-03"_s;
    addMovement(Kind::Receipt, day, a, item, 10);
    // Warehouse 999 was never created and the item is deleted below, so this receipt has lost both
    // of its names.
    addMovement(Kind::Receipt, day, 999, gone, 1);
    addMovement(Kind::Issue, day, b, item, 3);
    addMovement(Kind::Transfer, day, a, item, 2, b);
    addMovement(Kind::Transfer, day, 999, gone, 2, a);
    // Comes after the movements, which have to survive the loss of their item.
    wait(DbHelper::deleteInventoryItem(gone));

    // The same day as start and end makes a range of a single day.
    const QList<InventoryInbound> receipts = wait(DbHelper::getInbounds(std::nullopt, day, day));
    QCOMPARE(receipts.size(), 2);
    QCOMPARE(receipts[0].warehouse_id, 999);
    // A missing warehouse or item gives an empty name, and the unit falls back to the default. The
    // movement itself must not vanish from the list, as it would with an inner join.
    QCOMPARE(receipts[0].warehouse_name, u""_s);
    QCOMPARE(receipts[0].item_name, u""_s);
    QCOMPARE(receipts[0].item_unit, u"개"_s);
    QCOMPARE(receipts[1].warehouse_name, u"A 창고"_s);
    QCOMPARE(receipts[1].item_name, u"모니터"_s);
    QCOMPARE(receipts[1].item_unit, u"대"_s);
    QCOMPARE(receipts[1].quantity, 10);
    QCOMPARE(receipts[1].unit_price, 1000);
    QCOMPARE(receipts[1].supplier, u"공급처"_s);

    // Filters by the inactive warehouse, so being inactive hides neither the movement nor the
    // name.
    const QList<InventoryOutbound> issues = wait(DbHelper::getOutbounds(b, day, day));
    QCOMPARE(issues.size(), 1);
    QCOMPARE(issues[0].warehouse_name, u"B 창고"_s);
    QCOMPARE(issues[0].customer, u"고객"_s);

    const QList<InventoryTransfer> transfers = wait(DbHelper::getTransfers(day, day));
    QCOMPARE(transfers.size(), 2);
    // Each end of a transfer is looked up separately: the source is missing here while the target
    // still has its name.
    QCOMPARE(transfers[0].from_warehouse_name, u""_s);
    QCOMPARE(transfers[0].to_warehouse_name, u"A 창고"_s);
    QCOMPARE(transfers[0].item_name, u""_s);
    QCOMPARE(transfers[0].item_unit, u"개"_s);
    QCOMPARE(transfers[1].from_warehouse_name, u"A 창고"_s);
    QCOMPARE(transfers[1].to_warehouse_name, u"B 창고"_s);
    QCOMPARE(transfers[1].item_name, u"모니터"_s);
    QCOMPARE(transfers[1].item_unit, u"대"_s);
    QCOMPARE(transfers[1].quantity, 2);
}

// An expected line holds warehouse, item, code, unit and safety stock, then the sums received,
// issued, transferred in and transferred out. The balance is in - out + tin - tout.
void TestDbInventory::stockStatusExample_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");

    // 10 - 3 + 0 - 2 = 5. That this equals the safety stock in the field before it is a
    // coincidence.
    const QString a = u"A 창고|모니터|M-1|대|5|in 10 out 3 tin 0 tout 2 = 5"_s;
    // 0 - 0 + 2 - 0 = 2, all of it from the transfer out of the first warehouse.
    const QString b = u"B 창고|모니터|M-1|대|5|in 0 out 0 tin 2 tout 0 = 2"_s;
    QTest::newRow("all warehouses") << u""_s << QStringList{a, b};
    QTest::newRow("warehouse A") << u"A"_s << QStringList{a};
    QTest::newRow("warehouse B: only the inflow of the transfer") << u"B"_s << QStringList{b};
    // No movement means no row, not a row of zeros.
    QTest::newRow("warehouse without movements") << u"C"_s << QStringList{};
}

void TestDbInventory::stockStatusExample()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);

    const qint64 b = addWarehouse(u"B 창고"_s); // lower id, so sorting must put A first
    const qint64 a = addWarehouse(u"A 창고"_s);
    const qint64 c = addWarehouse(u"C 창고"_s);
    const qint64 item = addItem(u"모니터"_s, true, u"M-1"_s, u"대"_s, 5);
    addItem(u"안 움직인 품목"_s, true, u"X"_s, u"개"_s, 100); // never moved: no row
    // Adds up with the next receipt to 4 + 6 = 10.
    addMovement(Kind::Receipt, u"2024-01-02"_s, a, item, 4);
    addMovement(Kind::Receipt, u"2025-06-30"_s, a, item, 6); // no date bounds: all history counts
    addMovement(Kind::Issue, u"2024-01-03"_s, a, item, 3);
    // One record counts twice: as outflow in the source and as inflow in the target.
    addMovement(Kind::Transfer, u"2024-01-04"_s, a, item, 2, b);

    // The table is built before the warehouses exist, so it holds letters that are turned into ids
    // here. The empty filter stays without a value and covers all warehouses.
    std::optional<qint64> warehouseId;
    if (filter == u"A"_s)
        warehouseId = a;
    else if (filter == u"B"_s)
        warehouseId = b;
    else if (filter == u"C"_s)
        warehouseId = c;
    QCOMPARE(describeStock(wait(DbHelper::getStockStatus(warehouseId))), expected);
}

void TestDbInventory::stockStatusWithoutMovementsReadsNoMasters()
{
    addWarehouse(u"A 창고"_s);
    addItem(u"모니터"_s, true, u"M-1"_s, u"대"_s, 10);
    // With the master tables out of reach, any look-up would fail.
    execSql(u"ALTER TABLE warehouses RENAME TO warehouses_away"_s);
    execSql(u"ALTER TABLE inventory_items RENAME TO inventory_items_away"_s);
    // Runs however the function is left, also after a failed check. Without it the tables would
    // keep their changed names and init() of the next test could not empty them.
    const auto restore = qScopeGuard([] {
        execSql(u"ALTER TABLE warehouses_away RENAME TO warehouses"_s);
        execSql(u"ALTER TABLE inventory_items_away RENAME TO inventory_items"_s);
    });

    QCOMPARE(wait(DbHelper::getStockStatus()).size(), 0);
    // Even when a certain warehouse is asked for, its record is not looked up as long as nothing
    // has moved.
    QCOMPARE(wait(DbHelper::getStockStatus(1)).size(), 0);
    // The same state with one movement does reach the masters, which proves the check above.
    execSql(
        u"INSERT INTO inventory_inbound (inbound_date, warehouse_id, item_id, quantity) VALUES ('2024-01-01', 1, 1, 1)"_s);
    // The insert above succeeds because the movement table kept its name, so the error has to come
    // from the look-up of warehouses or items.
    QVERIFY_THROWS_EXCEPTION(DbError, wait(DbHelper::getStockStatus()));
}

void TestDbInventory::stockStatusInactiveMastersAndCodeUnitOrder()
{
    // Names chosen so that locale collation and code point order would both sort differently:
    // capitals before small letters, and a surrogate pair (U+1F4E6) before U+FF03.
    const qint64 small = addWarehouse(u"b"_s);
    const qint64 capital = addWarehouse(u"B"_s);
    const qint64 hangul = addWarehouse(u"가"_s);
    const qint64 fullwidth = addWarehouse(u"＃"_s);
    // As UTF-16 this starts with 0xD83D, below 0xFF03, although its code point is the larger of
    // the two.
    const qint64 emoji = addWarehouse(u"📦"_s);
    // Stays in the table as inactive, whereas the next warehouse is deleted later. Stock status
    // has to treat both alike.
    const qint64 inactive = addWarehouse(u"닫은 창고"_s, false);
    const qint64 removed = addWarehouse(u"지운 창고"_s);

    // Capital Z (U+005A) comes before small a (U+0061), so items follow the same order within a
    // warehouse.
    const qint64 upper = addItem(u"Z"_s, true, u"Z-1"_s, u"박스"_s, 7);
    const qint64 lower = addItem(u"a"_s, true, u"A-1"_s, u"개"_s, 1);
    // An inactive item is shown like a deleted one: no code, the default unit and a safety stock
    // of 0 instead of 50. The movement lists, in contrast, still show the names of inactive
    // entries.
    const qint64 retired = addItem(u"단종"_s, false, u"R-1"_s, u"대"_s, 50);

    for (qint64 w : {small, capital, hangul, fullwidth, emoji})
        addMovement(Kind::Receipt, u"2024-01-01"_s, w, upper, 1);
    addMovement(Kind::Receipt, u"2024-01-01"_s, capital, lower, 2);
    addMovement(Kind::Receipt, u"2024-01-01"_s, capital, retired, 3);
    // Nothing was received there, so the balance becomes -4. Stock may go negative and is not cut
    // off at zero.
    addMovement(Kind::Issue, u"2024-01-01"_s, inactive, upper, 4);
    // Gives the source -5 and raises the target from 1 to 6, next to the receipt above.
    addMovement(Kind::Transfer, u"2024-01-01"_s, removed, upper, 5, capital);
    wait(DbHelper::deleteWarehouse(removed));

    // The bracket that opens the replacement text (U+0028) sorts before letters, so it leads among
    // the warehouses and also among the items of B. The two unnamed warehouses stay separate rows:
    // their stock is not merged because they read the same.
    QStringList expected{
        // The inactive and the deleted warehouse both read "(삭제됨)"; their relative order is not defined.
        u"(삭제됨)|Z|Z-1|박스|7|in 0 out 4 tin 0 tout 0 = -4"_s,
        u"(삭제됨)|Z|Z-1|박스|7|in 0 out 0 tin 0 tout 5 = -5"_s,
        u"B|(삭제됨)||개|0|in 3 out 0 tin 0 tout 0 = 3"_s,
        u"B|Z|Z-1|박스|7|in 1 out 0 tin 5 tout 0 = 6"_s,
        u"B|a|A-1|개|1|in 2 out 0 tin 0 tout 0 = 2"_s,
        u"b|Z|Z-1|박스|7|in 1 out 0 tin 0 tout 0 = 1"_s,
        u"가|Z|Z-1|박스|7|in 1 out 0 tin 0 tout 0 = 1"_s,
        u"📦|Z|Z-1|박스|7|in 1 out 0 tin 0 tout 0 = 1"_s,
        u"＃|Z|Z-1|박스|7|in 1 out 0 tin 0 tout 0 = 1"_s,
    };
    QStringList got = describeStock(wait(DbHelper::getStockStatus()));
    // Ends the test on a mismatch, so both lists are known to have the two entries sorted below.
    QCOMPARE(got.size(), expected.size());
    // Sorts no more than the two rows whose order is open. Sorting the whole list would hide a
    // wrong order in the rest.
    std::sort(got.begin(), got.begin() + 2);
    std::sort(expected.begin(), expected.begin() + 2);
    QCOMPARE(got, expected);
}

// Runs the slots under a core application with no GUI. The include below brings in the generated
// code for the class declared in this source file.
QTEST_GUILESS_MAIN(TestDbInventory)
#include "test_db_inventory.moc"
