// Warehouses, stock items, stock movements with their numbers, and the computed stock status.
#include "core/row_reader.h"
#include "core/utils.h"
#include "db/db_helper.h"
#include "db/db_worker.h"
#include "db/numbering.h"
#include "db/sql.h"
#include "db/stock_balance.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <numeric>
#include <tuple>

using namespace Qt::Literals::StringLiterals;

namespace {

// Names of one movement table; they come from the program only, never from input.
struct MovementTable {
    // Spliced into the SQL text with arg(), because a table or column name cannot be bound as a
    // parameter.
    QString table;
    // insertNumbered writes the drawn number here, over whatever the caller's record held.
    QString noColumn;
    // Serves both as the period filter and sort key of the lists and as the day by which
    // insertNumbered counts.
    QString dateColumn;
    QString prefix;
};

const MovementTable inboundTable{u"inventory_inbound"_s, u"inbound_no"_s, u"inbound_date"_s, u"IN-"_s};
const MovementTable outboundTable{u"inventory_outbound"_s, u"outbound_no"_s, u"outbound_date"_s, u"OUT-"_s};
// Not usable with listReceiptsOrIssues: a transfer has a from and a to warehouse instead of one
// warehouse_id, so getTransfers has its own query.
const MovementTable transferTable{u"inventory_transfer"_s, u"transfer_no"_s, u"transfer_date"_s, u"TR-"_s};

// Lists one kind of movement for a period, newest first. The joins are LEFT joins so that a
// movement whose warehouse or item was deleted still appears, with NULL in place of the names.
template <typename Movement>
QList<Movement> listReceiptsOrIssues(QSqlDatabase& db, const MovementTable& t, std::optional<qint64> warehouseId,
                                     const QString& dateFrom, const QString& dateTo)
{
    QString sql = u"SELECT b.*, w.name AS warehouse_name, i.name AS item_name, i.unit AS item_unit FROM %1 b"
                  " LEFT JOIN warehouses w ON b.warehouse_id = w.id"
                  " LEFT JOIN inventory_items i ON b.item_id = i.id WHERE "_s.arg(t.table);
    QVariantList args;
    // The placeholders are bound by position, so this argument has to go in before the two dates,
    // just as its condition comes before theirs.
    if (warehouseId) {
        sql += u"b.warehouse_id=? AND "_s;
        args << *warehouseId;
    }
    // Both bounds are inclusive. The id breaks ties within a day, so the movement stored last
    // comes first.
    sql += u"b.%1>=? AND b.%1<=? ORDER BY b.%1 DESC, b.id DESC"_s.arg(t.dateColumn);
    args << dateFrom << dateTo;
    return Sql::selectAs<Movement>(db, sql, args);
}

// Count of the movement's own date plus one, with today's date in the number, unless a stored movement of the
// kind already holds that number; count and insert share one transaction.
qint64 insertNumbered(QSqlDatabase& db, const MovementTable& t, const QVariantMap& recordMap)
{
    return Sql::transaction(db, [&] {
        QVariantMap row = recordMap;
        // A movement dated 5 March but entered on 9 March counts the rows of 5 March, while its
        // number is drawn with 9 March. With two rows already on the 5th, count is 2.
        const QVariantMap counted = Sql::selectOne(
            db, u"SELECT COUNT(*) AS cnt FROM %1 WHERE %2=?"_s.arg(t.table, t.dateColumn), {row.value(t.dateColumn)});
        const qint64 count = counted.value(u"cnt"_s).toLongLong();
        row.insert(t.noColumn, Numbering::draw(db, {t.table, t.noColumn}, t.prefix, QDate::currentDate(), count));
        row.insert(u"created_at"_s, nowIso());
        return Sql::insert(db, t.table, row);
    });
}

// Stock keys are "<warehouse id>_<item id>", as decimal text of whatever the row holds.
QString keyPart(const QVariant& v)
{
    // Int and LongLong variants of one id must give the same text, or a stock key would split in
    // two. Other types keep their own text form.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return QString::number(v.toLongLong());
    default:
        return v.toString();
    }
}

// One row of a grouped sum: warehouse, item, total.
struct GroupedSum {
    // Kept as raw variants, because an SQLite column may hold text where a number is expected;
    // isInteger decides later how they are compared.
    QVariant warehouse, item;
    qint64 total = 0;
};

// Reads the columns by position: the query must select warehouse, item and total in that order.
QList<GroupedSum> groupedSum(QSqlDatabase& db, const QString& sql, const QVariantList& args)
{
    QList<GroupedSum> rows;
    Sql::Cursor cursor(db, sql, args);
    while (cursor.next()) {
        const QVariant total = cursor.value(2);
        // SUM gives NULL when each quantity of the group is NULL; that counts as zero.
        rows.append({cursor.value(0), cursor.value(1), total.isNull() ? 0 : total.toLongLong()});
    }
    return rows;
}

bool isInteger(const QVariant& v)
{
    return v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong;
}

// Text that is not a whole number within the qint64 range becomes 0, so such a row looks up its
// master under id 0.
qint64 keyNumber(const QString& part)
{
    bool ok = false;
    const qint64 n = part.toLongLong(&ok);
    return ok ? n : 0;
}

// The four quantities of one stock key, in the order the key first appeared across the four sums.
struct StockSlot {
    qint64 warehouseId = 0, itemId = 0;
    // By index: 0 receipts, 1 issues, 2 transfers in, 3 transfers out. The array of sums and the
    // StockRow fields rely on this same order.
    qint64 quantities[4] = {0, 0, 0, 0};
};

// Keys are "<warehouse id>_<item id>" as decimal text of whatever the row holds; when every id is an integer,
// a pair of integers is the same key without the text.
template <typename Key, typename MakeKey>
QList<StockSlot> collectSlots(const QList<GroupedSum> (&sums)[4], MakeKey makeKey)
{
    // Maps a key to its position in entries. A position stays valid when append moves the list's
    // storage; a pointer would not.
    QHash<Key, qsizetype> entryOf;
    QList<StockSlot> entries;
    // With receipts (1,7)=10 and issues (1,7)=4, (2,7)=3, the result is (1,7) with {10,4,0,0},
    // then (2,7) with {0,3,0,0}. A kind that lacks the key leaves its zero.
    for (int s = 0; s < 4; ++s) {
        for (const GroupedSum& row : sums[s]) {
            auto [key, warehouseId, itemId] = makeKey(row);
            auto it = entryOf.constFind(key);
            if (it == entryOf.cend()) {
                // The size is taken before the append, so it is the position the new entry is
                // about to get.
                it = entryOf.insert(key, entries.size());
                entries.append({warehouseId, itemId, {0, 0, 0, 0}});
            }
            entries[*it].quantities[s] = row.total;
        }
    }
    return entries;
}

// Ranks of the distinct names in plain UTF-16 code unit order: comparing ranks compares the names.
QHash<QString, int> nameRanks(QStringList names)
{
    // Sorting has to come before unique, which drops adjacent duplicates only. The names "b", "B",
    // "b" become "B" with rank 0 and "b" with rank 1.
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
    names.erase(std::unique(names.begin(), names.end()), names.end());
    QHash<QString, int> ranks;
    ranks.reserve(names.size());
    for (int i = 0; i < names.size(); ++i)
        ranks.insert(names.at(i), i);
    return ranks;
}

// The four grouped sums over the whole history, for files whose movements the running totals cannot stand for.
QList<StockSlot> slotsFromSums(QSqlDatabase& db, std::optional<qint64> warehouseId)
{
    // Both warehouse columns of a transfer come out in the same shape, so one table can be summed
    // once per direction. A given warehouse filters on the column being summed.
    auto sum = [&](const QString& table, const QString& warehouseColumn) {
        QString sql =
            u"SELECT %1 AS warehouse_id, item_id, SUM(quantity) AS total FROM %2"_s.arg(warehouseColumn, table);
        QVariantList args;
        if (warehouseId) {
            sql += u" WHERE %1=?"_s.arg(warehouseColumn);
            args << *warehouseId;
        }
        sql += u" GROUP BY %1, item_id"_s.arg(warehouseColumn);
        return groupedSum(db, sql, args);
    };
    // The position in this array becomes the index into StockSlot::quantities, and the order also
    // settles which key is listed first.
    const QList<GroupedSum> sums[4] = {
        sum(u"inventory_inbound"_s, u"warehouse_id"_s), sum(u"inventory_outbound"_s, u"warehouse_id"_s),
        sum(u"inventory_transfer"_s, u"to_warehouse_id"_s), sum(u"inventory_transfer"_s, u"from_warehouse_id"_s)};
    // A single id that is not an integer moves all four sums to text keys, since one key must have
    // the same form in each sum to be matched.
    bool allIntegers = true;
    for (const auto& rows : sums) {
        for (const GroupedSum& row : rows)
            allIntegers = allIntegers && isInteger(row.warehouse) && isInteger(row.item);
    }
    const QList<StockSlot> entries =
        allIntegers ? collectSlots<std::pair<qint64, qint64>>(sums,
                                                              [](const GroupedSum& row) {
                                                                  const qint64 w = row.warehouse.toLongLong();
                                                                  const qint64 i = row.item.toLongLong();
                                                                  return std::tuple{std::pair{w, i}, w, i};
                                                              })
                    : collectSlots<QString>(sums, [](const GroupedSum& row) {
                          const QString key = keyPart(row.warehouse) + u"_"_s + keyPart(row.item);
                          // The numeric ids are read back from the text: "12_7" gives warehouse 12
                          // and item 7.
                          const QStringList parts = key.split(u'_');
                          return std::tuple{key, keyNumber(parts.value(0)), keyNumber(parts.value(1))};
                      });
    return entries;
}

// Takes the totals per key, looks up names in memory, and sorts by ranks of those names. Without a
// warehouse it covers the stock of all of them; with one, just the keys of that warehouse.
QList<StockRow> stockStatus(QSqlDatabase& db, std::optional<qint64> warehouseId)
{
    // Rows with equal names keep the order in which the four grouped sums would first list their keys: every
    // receipt key, then the issue keys not seen yet, then transfers in, then transfers out, each in (warehouse,
    // item) order. The totals come in (warehouse, item) order, so that order is (first kind listed, position); the
    // sums themselves come in it already.
    QList<StockSlot> entries;
    // Runs parallel to entries: the same index means the same stock key, so both must grow
    // together.
    QList<quint8> firstKind;
    // An empty list is a valid answer, meaning no stock; only a missing value leads to the sums
    // over the history.
    if (const std::optional<QList<StockBalance::Entry>> balance = StockBalance::read(db, warehouseId)) {
        entries.reserve(balance->size());
        firstKind.reserve(balance->size());
        for (const StockBalance::Entry& e : *balance) {
            entries.append(
                {e.warehouseId, e.itemId, {e.quantities[0], e.quantities[1], e.quantities[2], e.quantities[3]}});
            // Index of the first kind flagged for this key: flags {false, true, false, true} give
            // 1, so it sorts as a key first seen among the issues. With no flag set the result is
            // the length of rows, which sorts last.
            firstKind.append(quint8(std::find(std::begin(e.rows), std::end(e.rows), true) - std::begin(e.rows)));
        }
    } else {
        entries = slotsFromSums(db, warehouseId);
        // These entries are already in order of first appearance, so one equal kind for each lets
        // the index alone decide.
        firstKind.fill(0, entries.size());
    }
    if (entries.isEmpty())
        return {};

    // Masters by id; the lists own them. A repeated id keeps its last row.
    const QList<Warehouse> warehouseList =
        Sql::selectAs<Warehouse>(db, u"SELECT * FROM warehouses WHERE is_active=1"_s);
    const QList<InventoryItem> itemList =
        Sql::selectAs<InventoryItem>(db, u"SELECT * FROM inventory_items WHERE is_active=1"_s);
    // The pointers lead into the two const lists above, which must stay alive and unchanged until
    // the rows are built.
    QHash<qint64, const Warehouse*> warehouses;
    warehouses.reserve(warehouseList.size());
    for (const Warehouse& w : warehouseList)
        warehouses.insert(w.id.value_or(0), &w);
    QHash<qint64, const InventoryItem*> items;
    items.reserve(itemList.size());
    for (const InventoryItem& i : itemList)
        items.insert(i.id.value_or(0), &i);

    // Stands in for the name of a missing master. It is ranked with the real names, so such rows
    // sort by its text: the opening bracket puts them ahead of names that begin with a digit, a
    // Latin letter or Hangul.
    const QString deleted = u"(삭제됨)"_s;
    QStringList warehouseNames{deleted}, itemNames{deleted};
    warehouseNames.reserve(warehouses.size() + 1);
    itemNames.reserve(items.size() + 1);
    // Walks the hash instead of the list, so a row displaced by a repeated id adds no name.
    for (const Warehouse* w : std::as_const(warehouses))
        warehouseNames.append(w->name);
    for (const InventoryItem* i : std::as_const(items))
        itemNames.append(i->name);
    const QHash<QString, int> warehouseRank = nameRanks(std::move(warehouseNames));
    const QHash<QString, int> itemRank = nameRanks(std::move(itemNames));

    // Each key's masters (nullptr when deleted or inactive), and its place: by warehouse name, then item name, in
    // plain UTF-16 code unit order (no locale collation), then in the order of first appearance. Sorting the places
    // compares integers only.
    struct Masters {
        const Warehouse* warehouse;
        const InventoryItem* item;
    };
    struct Place {
        int warehouseRank, itemRank, firstKind;
        qsizetype index;
        bool operator<(const Place& other) const
        {
            // The index differs for each place, so no two compare equal, and std::sort gives a
            // fixed order although it is not a stable sort.
            return std::tie(warehouseRank, itemRank, firstKind, index) <
                   std::tie(other.warehouseRank, other.itemRank, other.firstKind, other.index);
        }
    };
    // Parallel to entries as well; Place::index leads into both, which is why only order is
    // sorted.
    QList<Masters> masters;
    masters.reserve(entries.size());
    QList<Place> order;
    order.reserve(entries.size());
    for (qsizetype index = 0; index < entries.size(); ++index) {
        const StockSlot& slot = entries[index];
        const Warehouse* warehouse = warehouses.value(slot.warehouseId, nullptr);
        const InventoryItem* item = items.value(slot.itemId, nullptr);
        masters.append({warehouse, item});
        // Each name asked for here was put into the rank lists above, so value() does not fall
        // back to its default of 0, which would be a real rank.
        order.append({warehouseRank.value(warehouse ? warehouse->name : deleted),
                      itemRank.value(item ? item->name : deleted), firstKind[index], index});
    }
    std::sort(order.begin(), order.end());
    QList<StockRow> rows;
    rows.reserve(entries.size());
    for (const Place& place : std::as_const(order)) {
        const StockSlot& slot = entries[place.index];
        const Masters& p = masters[place.index];
        StockRow& row = rows.emplaceBack();
        row.warehouseName = p.warehouse ? p.warehouse->name : deleted;
        // Stock of a missing item is still reported with its quantities. Its unit and safetyStock
        // keep the defaults of StockRow.
        if (p.item) {
            row.itemName = p.item->name;
            row.code = p.item->code;
            row.unit = p.item->unit;
            row.safetyStock = p.item->safety_stock;
        } else {
            row.itemName = deleted;
            row.code = u""_s;
        }
        // The four sums go out separately; no net stock is worked out here.
        row.inboundQty = slot.quantities[0];
        row.outboundQty = slot.quantities[1];
        row.transferInQty = slot.quantities[2];
        row.transferOutQty = slot.quantities[3];
    }
    return rows;
}
} // namespace

QFuture<QList<Warehouse>> DbHelper::getWarehouses(bool activeOnly)
{
    // The task runs later on the worker thread, after this call may have returned, so its lambda
    // holds copies and no references. The other operations do the same.
    return DbWorker::run([activeOnly](QSqlDatabase& db) {
        return Sql::selectAs<Warehouse>(db, activeOnly ? u"SELECT * FROM warehouses WHERE is_active=1 ORDER BY id"_s
                                                       : u"SELECT * FROM warehouses ORDER BY id"_s);
    });
}

QFuture<qint64> DbHelper::insertWarehouse(const Warehouse& warehouse)
{
    return DbWorker::run([warehouse](QSqlDatabase& db) {
        QVariantMap row = warehouse.toMap();
        // Set after toMap(), so the time of storing replaces any created_at in the record.
        row.insert(u"created_at"_s, nowIso());
        return Sql::insert(db, u"warehouses"_s, row);
    });
}

QFuture<void> DbHelper::updateWarehouse(const Warehouse& warehouse)
{
    return DbWorker::run([warehouse](QSqlDatabase& db) {
        Sql::update(db, u"warehouses"_s, warehouse.toMap(), u"id=?"_s, {optionalValue(warehouse.id)});
    });
}

QFuture<void> DbHelper::deleteWarehouse(qint64 id)
{
    // Removes the warehouse row alone. Its movements keep their warehouse_id: the lists then show
    // no name for it, and the stock status shows the placeholder.
    return DbWorker::run([id](QSqlDatabase& db) { Sql::deleteById(db, u"warehouses"_s, id); });
}

QFuture<QList<InventoryItem>> DbHelper::getInventoryItems(bool activeOnly)
{
    return DbWorker::run([activeOnly](QSqlDatabase& db) {
        return Sql::selectAs<InventoryItem>(db, activeOnly
                                                    ? u"SELECT * FROM inventory_items WHERE is_active=1 ORDER BY name"_s
                                                    : u"SELECT * FROM inventory_items ORDER BY name"_s);
    });
}

QFuture<qint64> DbHelper::insertInventoryItem(const InventoryItem& item)
{
    // Unlike a warehouse, a stock item gets no created_at here.
    return DbWorker::run([item](QSqlDatabase& db) { return Sql::insert(db, u"inventory_items"_s, item.toMap()); });
}

QFuture<void> DbHelper::updateInventoryItem(const InventoryItem& item)
{
    return DbWorker::run([item](QSqlDatabase& db) {
        Sql::update(db, u"inventory_items"_s, item.toMap(), u"id=?"_s, {optionalValue(item.id)});
    });
}

QFuture<void> DbHelper::deleteInventoryItem(qint64 id)
{
    // As with warehouses, the movements of the item stay and go on counting in the stock status.
    return DbWorker::run([id](QSqlDatabase& db) { Sql::deleteById(db, u"inventory_items"_s, id); });
}

QFuture<QList<InventoryInbound>> DbHelper::getInbounds(std::optional<qint64> warehouseId, const QString& dateFrom,
                                                       const QString& dateTo)
{
    return DbWorker::run([=](QSqlDatabase& db) {
        return listReceiptsOrIssues<InventoryInbound>(db, inboundTable, warehouseId, dateFrom, dateTo);
    });
}

QFuture<QList<InventoryOutbound>> DbHelper::getOutbounds(std::optional<qint64> warehouseId, const QString& dateFrom,
                                                         const QString& dateTo)
{
    return DbWorker::run([=](QSqlDatabase& db) {
        return listReceiptsOrIssues<InventoryOutbound>(db, outboundTable, warehouseId, dateFrom, dateTo);
    });
}

QFuture<QList<InventoryTransfer>> DbHelper::getTransfers(const QString& dateFrom, const QString& dateTo)
{
    // The warehouses table is joined twice under separate aliases, once per end of the transfer,
    // and a deleted end leaves just its own name NULL.
    return DbWorker::run([=](QSqlDatabase& db) {
        return Sql::selectAs<InventoryTransfer>(
            db,
            u"SELECT t.*, wf.name AS from_warehouse_name, wt.name AS to_warehouse_name,"
            " i.name AS item_name, i.unit AS item_unit FROM inventory_transfer t"
            " LEFT JOIN warehouses wf ON t.from_warehouse_id = wf.id"
            " LEFT JOIN warehouses wt ON t.to_warehouse_id = wt.id"
            " LEFT JOIN inventory_items i ON t.item_id = i.id"
            " WHERE t.transfer_date>=? AND t.transfer_date<=? ORDER BY t.transfer_date DESC, t.id DESC"_s,
            {dateFrom, dateTo});
    });
}

QFuture<qint64> DbHelper::insertInbound(const InventoryInbound& inbound)
{
    // A number set by the caller does not survive; the stored one is drawn inside the insert's
    // transaction.
    return DbWorker::run([inbound](QSqlDatabase& db) { return insertNumbered(db, inboundTable, inbound.toMap()); });
}

QFuture<qint64> DbHelper::insertOutbound(const InventoryOutbound& outbound)
{
    return DbWorker::run([outbound](QSqlDatabase& db) { return insertNumbered(db, outboundTable, outbound.toMap()); });
}

QFuture<qint64> DbHelper::insertTransfer(const InventoryTransfer& transfer)
{
    // One row carries both ends. Moving 5 from warehouse 1 to 2 counts as 5 out for the first and
    // 5 in for the second.
    return DbWorker::run([transfer](QSqlDatabase& db) { return insertNumbered(db, transferTable, transfer.toMap()); });
}

QFuture<void> DbHelper::deleteInbound(qint64 id)
{
    // Deleting lowers the day's count while later numbers stay. With three movements on a day and
    // the first one gone, the count is 2 and points at the third number again, which is why the
    // draw checks for stored numbers.
    return DbWorker::run([id](QSqlDatabase& db) { Sql::deleteById(db, inboundTable.table, id); });
}

QFuture<void> DbHelper::deleteOutbound(qint64 id)
{
    return DbWorker::run([id](QSqlDatabase& db) { Sql::deleteById(db, outboundTable.table, id); });
}

QFuture<void> DbHelper::deleteTransfer(qint64 id)
{
    // Both ends of the transfer go with the one row, so neither warehouse keeps half of it.
    return DbWorker::run([id](QSqlDatabase& db) { Sql::deleteById(db, transferTable.table, id); });
}

QFuture<QList<StockRow>> DbHelper::getStockStatus(std::optional<qint64> warehouseId)
{
    return DbWorker::run([warehouseId](QSqlDatabase& db) { return stockStatus(db, warehouseId); });
}

QFuture<void> DbHelper::prepareStockStatus()
{
    return DbWorker::run([](QSqlDatabase& db) { StockBalance::prepare(db); });
}
