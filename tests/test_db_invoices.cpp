// Tax invoices, their items, the per-partner summary and partners, against a real database file.
#include "core/errors.h"
#include "core/row_reader.h"
#include "core/utils.h"
#include "db/db_helper.h"
#include "db/db_worker.h"
#include "db/sql.h"
#include "support/test_support.h"

#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace TestSupport;

namespace {
// An invoice row written directly, the way another program would have stored it.
qint64 seedInvoice(const QString& date, const QString& direction, const QString& issueType, const QVariant& partnerId,
                   qint64 supply, const QString& type = u"과세"_s)
{
    // The row bypasses DbHelper::insertInvoice, so its amounts are stored as computed here and
    // issue_type may hold any text, even 보류. Tax is supply / 10 in whole numbers: 64 gives tax 6
    // and total 70, while 1 to 9 give tax 0. The call blocks until the worker has written the row,
    // then returns its id.
    return wait(DbWorker::run([=](QSqlDatabase& db) {
        return Sql::insert(db, u"invoices"_s,
                           {{u"invoice_date"_s, date},
                            {u"direction"_s, direction},
                            {u"issue_type"_s, issueType},
                            {u"type"_s, type},
                            {u"partner_id"_s, partnerId},
                            {u"supply_amount"_s, supply},
                            {u"tax_amount"_s, supply / 10},
                            {u"total_amount"_s, supply + supply / 10}});
    }));
}

// The amounts are taken as given, not worked out from quantity and price, so a test can pass lines
// whose figures disagree. invoice_id keeps its default, since the invoice has no id until
// insertInvoice has run.
InvoiceItem item(const QString& name, qint64 quantity, qint64 unitPrice, qint64 supply, qint64 tax)
{
    InvoiceItem it;
    it.item_name = name;
    it.quantity = quantity;
    it.unit_price = unitPrice;
    it.supply_amount = supply;
    it.tax_amount = tax;
    return it;
}

// Reads the invoices table alone, without the partner columns that getInvoices adds. The id must
// exist, because first() needs a non-empty list.
Invoice storedInvoice(qint64 id)
{
    return Invoice::fromMap(selectSql(u"SELECT * FROM invoices WHERE id=?"_s, {id}).first());
}

// A missing id becomes -1 instead of being skipped, so the list keeps its length and order and a
// comparison fails at the right position.
QList<qint64> idsOf(const QList<Invoice>& invoices)
{
    QList<qint64> ids;
    for (const Invoice& i : invoices)
        ids.append(i.id.value_or(-1));
    return ids;
}

// Flattens each row to name|business number|count|supply|tax|total, for example B상사|222|1|16|1|17,
// so that expected groups can be written as plain strings and compared in one go.
QStringList describe(const QList<SummaryRow>& rows)
{
    QStringList out;
    for (const SummaryRow& r : rows)
        out << u"%1|%2|%3|%4|%5|%6"_s.arg(r.name, r.business_no)
                   .arg(r.cnt)
                   .arg(r.supply_total)
                   .arg(r.tax_total)
                   .arg(r.grand_total);
    return out;
}
} // namespace

// Qt Test runs initTestCase once, then init before each test function and before each of its data
// rows. Every run therefore starts with empty invoice, item and partner tables in the same
// database, and tests work with the ids their own inserts return. A function ending in _data
// supplies the rows that its namesake fetches with QFETCH.
class TestDbInvoices : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void insertInvoiceStoresItemSums_data();
    void insertInvoiceStoresItemSums();
    void issueInvoiceSetsState_data();
    void issueInvoiceSetsState();
    void classifyPurchaseKeepsTransmission();
    void modifyIssueAddsNegativeCopy_data();
    void modifyIssueAddsNegativeCopy();
    void modifyIssueNeedsStoredInvoice();
    void getInvoicesFiltersAndOrders_data();
    void getInvoicesFiltersAndOrders();
    void getInvoicesJoinsPartner();
    void getSummaryGroupsIssuedByKind_data();
    void getSummaryGroupsIssuedByKind();
    void deleteInvoiceRemovesItsItems();
    void partnersRoundTrip();
    void failedWriteLeavesNothing_data();
    void failedWriteLeavesNothing();

private:
    // Held as a member so that it lives as long as the test object and outlasts the last test that
    // uses the database.
    FreshDocumentsDir m_documents;
};

void TestDbInvoices::initTestCase()
{
    // Must come before any database call, and init already runs SQL ahead of the first test.
    QVERIFY(m_documents.use());
}

void TestDbInvoices::init()
{
    // Comes before the deletes: when a row of failedWriteLeavesNothing stops at a failed check,
    // its refusal is still in force, and one on deleting invoices would make the clean-up below
    // fail.
    allowWrites();
    for (const QString& table : {u"invoices"_s, u"invoice_items"_s, u"partners"_s})
        execSql(u"DELETE FROM "_s + table);
}

void TestDbInvoices::insertInvoiceStoresItemSums_data()
{
    QTest::addColumn<QList<InvoiceItem>>("items");
    QTest::addColumn<qint64>("supply");
    QTest::addColumn<qint64>("tax");

    QTest::newRow("two items") << QList{item(u"모니터"_s, 1, 10000, 10000, 1000),
                                        item(u"키보드"_s, 2, 10000, 20000, 2000)}
                               << qint64(30000) << qint64(3000);
    // With no items the sums must be 0, neither NULL nor the 1, 2 and 3 that the test puts into
    // the record.
    QTest::newRow("no items") << QList<InvoiceItem>{} << qint64(0) << qint64(0);
    // 3 × 999 is 2997, yet the first line must keep its supply of 1, so insertInvoice may add
    // lines up but not recalculate them. The sums are 1 - 500 = -499 and 7 - 50 = -43, which also
    // shows that negative totals are accepted.
    QTest::newRow("line amounts kept as given")
        << QList{item(u"할인"_s, 3, 999, 1, 7), item(u"반품"_s, -1, 500, -500, -50)} << qint64(-499) << qint64(-43);
}

void TestDbInvoices::insertInvoiceStoresItemSums()
{
    QFETCH(QList<InvoiceItem>, items);
    QFETCH(qint64, supply);
    QFETCH(qint64, tax);

    Invoice invoice;
    invoice.invoice_date = u"2024-03-05"_s;
    invoice.supply_amount = 1; // whatever the record carries is overwritten
    invoice.tax_amount = 2;
    invoice.total_amount = 3;
    const qint64 id = wait(DbHelper::insertInvoice(invoice, items));

    const Invoice stored = storedInvoice(id);
    QCOMPARE(stored.supply_amount, supply);
    QCOMPARE(stored.tax_amount, tax);
    // The total is derived from the two sums, not from the record: 30000 + 3000 must give 33000
    // for the row with two items.
    QCOMPARE(stored.total_amount, supply + tax);
    // The test leaves issue_type alone, and a new invoice has to start as not issued.
    QCOMPARE(stored.issue_type, u"미발행"_s);

    const QList<InvoiceItem> readBack = wait(DbHelper::getItems(id));
    // The size is compared first because QCOMPARE leaves the function on failure, which keeps the
    // index below within both lists. The loop then also demands that items come back in the order
    // they were given.
    QCOMPARE(readBack.size(), items.size());
    for (qsizetype n = 0; n < items.size(); ++n) {
        QCOMPARE(readBack[n].invoice_id, id);
        QCOMPARE(readBack[n].item_name, items[n].item_name);
        QCOMPARE(readBack[n].quantity, items[n].quantity);
        QCOMPARE(readBack[n].unit_price, items[n].unit_price);
        QCOMPARE(readBack[n].supply_amount, items[n].supply_amount);
        QCOMPARE(readBack[n].tax_amount, items[n].tax_amount);
    }
    // Empty texts are stored as '' rather than NULL, as the column defaults would have them.
    QCOMPARE(selectSql(u"SELECT COUNT(*) AS n FROM invoices WHERE memo IS NULL OR tx_status IS NULL"
                       " OR approval_no IS NULL"_s)
                 .first()
                 .value(u"n"_s)
                 .toLongLong(),
             0);
}

void TestDbInvoices::issueInvoiceSetsState_data()
{
    QTest::addColumn<QString>("issueType");
    QTest::addColumn<QString>("approvalNo");
    QTest::addColumn<QString>("txStatus");

    // Paper invoices get the status 종이발행 with or without a number. For electronic ones the number
    // decides: present means 완료, empty means 임시.
    QTest::newRow("paper, no number") << u"종이"_s << u""_s << u"종이발행"_s;
    QTest::newRow("paper, with number") << u"종이"_s << u"P-7"_s << u"종이발행"_s;
    QTest::newRow("electronic, approved") << u"전자"_s << u"20240305-41000000-12345678"_s << u"완료"_s;
    QTest::newRow("electronic, provisional") << u"전자"_s << u""_s << u"임시"_s;
}

void TestDbInvoices::issueInvoiceSetsState()
{
    QFETCH(QString, issueType);
    QFETCH(QString, approvalNo);
    QFETCH(QString, txStatus);

    // Start from another issued state: the last call wins, whatever came before.
    const qint64 id = seedInvoice(u"2024-03-05"_s, u"매출"_s, u"전자"_s, nullValue(), 1000);
    // The text 'old' cannot begin with today's date, so the later check on updated_at passes only
    // if issueInvoice wrote a new time. Likewise 'OLD' has to give way even when the new approval
    // number is empty.
    execSql(u"UPDATE invoices SET tx_status='완료', approval_no='OLD', updated_at='old' WHERE id=?"_s, {id});
    // A second invoice that must stay as it is; it would change too if the update were not limited
    // to one id.
    const qint64 other = seedInvoice(u"2024-03-05"_s, u"매출"_s, u"미발행"_s, nullValue(), 1000);

    wait(DbHelper::issueInvoice(id, issueType, approvalNo));

    // The raw row is read here rather than an Invoice, because the NULL check below needs the
    // column value itself.
    const auto row = selectSql(u"SELECT * FROM invoices WHERE id=?"_s, {id}).first();
    QCOMPARE(row.value(u"issue_type"_s).toString(), issueType);
    QCOMPARE(row.value(u"tx_status"_s).toString(), txStatus);
    // An empty approval number has to be stored as '' and not as NULL; toString() alone would give
    // an empty text for both.
    QCOMPARE(row.value(u"approval_no"_s).isNull(), false);
    QCOMPARE(row.value(u"approval_no"_s).toString(), approvalNo);
    QVERIFY(row.value(u"updated_at"_s).toString().startsWith(today()));
    QCOMPARE(storedInvoice(other).issue_type, u"미발행"_s);
}

void TestDbInvoices::classifyPurchaseKeepsTransmission()
{
    const qint64 id = seedInvoice(u"2024-03-05"_s, u"매입"_s, u"미발행"_s, nullValue(), 1000);
    // An approval number together with 임시 is a pair that issueInvoice does not produce, so finding
    // both unchanged shows that classifyPurchase leaves the transmission fields alone.
    execSql(u"UPDATE invoices SET tx_status='임시', approval_no='A-1', updated_at='old' WHERE id=?"_s, {id});

    // The second round starts from the result of the first, so an already classified purchase can
    // be classified again.
    for (const QString& type : {u"전자"_s, u"종이"_s}) {
        wait(DbHelper::classifyPurchase(id, type));
        const Invoice stored = storedInvoice(id);
        QCOMPARE(stored.issue_type, type);
        QCOMPARE(stored.tx_status, u"임시"_s);
        QCOMPARE(stored.approval_no, u"A-1"_s);
    }
    QVERIFY(selectSql(u"SELECT updated_at FROM invoices WHERE id=?"_s, {id})
                .first()
                .value(u"updated_at"_s)
                .toString()
                .startsWith(today()));
}

void TestDbInvoices::modifyIssueAddsNegativeCopy_data()
{
    QTest::addColumn<bool>("withPartner");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("expectedMemo");

    QTest::newRow("with partner") << true << u"3월분"_s << u"[수정:단가 오류] 3월분"_s;
    // The prefix is built as "[수정:" + reason + "] " and the old memo follows it, so an empty memo
    // leaves the trailing space.
    QTest::newRow("without partner, empty memo") << false << u""_s << u"[수정:단가 오류] "_s;
}

void TestDbInvoices::modifyIssueAddsNegativeCopy()
{
    QFETCH(bool, withPartner);
    QFETCH(QString, memo);
    QFETCH(QString, expectedMemo);

    Invoice original;
    original.invoice_date = u"2024-03-05"_s;
    original.type = u"영세"_s;
    original.direction = u"매출"_s;
    original.bill_type = u"청구"_s;
    original.memo = memo;
    // Without a partner the optional stays empty, and the correction must then have none either.
    if (withPartner)
        original.partner_id = addPartner(u"가나상사"_s, u"123-45-67890"_s);
    const qint64 originalId = wait(DbHelper::insertInvoice(original, {item(u"모니터"_s, 2, 50000, 100000, 10000)}));
    // Issuing comes before the listing, which filters on 전자 and would not find a 미발행 invoice.
    wait(DbHelper::issueInvoice(originalId, u"전자"_s, u"APP-1"_s));

    // The record handed to modifyIssue comes from the list query, so it carries the joined partner
    // fields as well as the stored columns. Using one day for both bounds works because they are
    // inclusive.
    const QList<Invoice> listed = wait(DbHelper::getInvoices(u"매출"_s, u"전자"_s, u"2024-03-05"_s, u"2024-03-05"_s));
    QCOMPARE(listed.size(), 1);
    wait(DbHelper::modifyIssue(listed.first(), u"단가 오류"_s));

    // A correction adds a row and leaves the original as it was: the checks that follow find its
    // amount, state, memo and items unchanged.
    QCOMPARE(countRows(u"invoices"_s), 2);
    const Invoice before = storedInvoice(originalId);
    QCOMPARE(before.supply_amount, 100000);
    QCOMPARE(before.issue_type, u"전자"_s);
    QCOMPARE(before.memo, memo);
    QCOMPARE(wait(DbHelper::getItems(originalId)).first().quantity, 2);

    // modifyIssue is not asked for an id here, so the new row is found as the highest one; the
    // original is the only other invoice in the table.
    const qint64 newId = selectSql(u"SELECT MAX(id) AS id FROM invoices"_s).first().value(u"id"_s).toLongLong();
    const Invoice copy = storedInvoice(newId);
    // The correction is dated on the day it is made, not on the original's 2024-03-05.
    QCOMPARE(copy.invoice_date, today());
    QCOMPARE(copy.type, u"영세"_s);
    QCOMPARE(copy.direction, u"매출"_s);
    QCOMPARE(copy.bill_type, u"청구"_s);
    // Both sides are optionals, so one comparison covers both data rows: the same id, or empty on
    // both sides.
    QCOMPARE(copy.partner_id, original.partner_id);
    QCOMPARE(copy.supply_amount, -100000);
    QCOMPARE(copy.tax_amount, -10000);
    QCOMPARE(copy.total_amount, -110000);
    QCOMPARE(copy.memo, expectedMemo);
    // Although the original was issued under APP-1, the correction starts as not issued, with no
    // status and no number, and has to be issued by itself.
    QCOMPARE(copy.issue_type, u"미발행"_s);
    QCOMPARE(copy.tx_status, u""_s);
    QCOMPARE(copy.approval_no, u""_s);

    const QList<InvoiceItem> items = wait(DbHelper::getItems(newId));
    QCOMPARE(items.size(), 1);
    QCOMPARE(items[0].item_name, u"모니터"_s);
    QCOMPARE(items[0].quantity, -2);
    // Only the quantity changes sign and the price stays positive, so -2 × 50000 = -100000 still
    // holds for the line.
    QCOMPARE(items[0].unit_price, 50000);
    QCOMPARE(items[0].supply_amount, -100000);
    QCOMPARE(items[0].tax_amount, -10000);
}

void TestDbInvoices::modifyIssueNeedsStoredInvoice()
{
    Invoice unsaved;
    unsaved.invoice_date = u"2024-03-05"_s;
    // The record has no id because it was never inserted. The error surfaces when the future is
    // waited for, so wait() belongs inside the macro.
    QVERIFY_THROWS_EXCEPTION(AppError, wait(DbHelper::modifyIssue(unsaved, u"사유"_s)));
    QCOMPARE(countRows(u"invoices"_s), 0);
}

void TestDbInvoices::getInvoicesFiltersAndOrders_data()
{
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // Indexes into the seeded rows of the test, in the expected order.
    QTest::addColumn<QList<int>>("expected");

    // Row 7 is missing from the result although its date and direction fit: 전체 covers the known
    // states and does not simply drop the condition, so 보류 stays out.
    QTest::newRow("all states, newest date first, higher id first within a date")
        << u"매출"_s << u"전체"_s << u"2024-03-01"_s << u"2024-03-31"_s << QList<int>{4, 2, 1, 0};
    QTest::newRow("paper only") << u"매출"_s << u"종이"_s << u"2024-03-01"_s << u"2024-03-31"_s << QList<int>{0};
    QTest::newRow("not issued only") << u"매출"_s << u"미발행"_s << u"2024-03-01"_s << u"2024-03-31"_s
                                     << QList<int>{4, 2};
    QTest::newRow("bounds are inclusive")
        << u"매출"_s << u"전체"_s << u"2024-03-15"_s << u"2024-03-15"_s << QList<int>{2, 1};
    QTest::newRow("purchases") << u"매입"_s << u"전체"_s << u"2024-01-01"_s << u"2024-12-31"_s << QList<int>{3};
    // Pasted into the statement, this text would close the quote and make the condition true for
    // other rows. Bound as a value it equals no stored state, so the list is empty and no error is
    // raised.
    QTest::newRow("filter text is a value, not SQL")
        << u"매출"_s << u"x' OR '1'='1"_s << u"2024-01-01"_s << u"2024-12-31"_s << QList<int>{};
}

void TestDbInvoices::getInvoicesFiltersAndOrders()
{
    QFETCH(QString, direction);
    QFETCH(QString, filter);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QList<int>, expected);

    // Elements of a braced list are evaluated from left to right, so the ids rise with the index.
    // The order {2, 1} for the shared date 2024-03-15 depends on that.
    const QList<qint64> seeded{
        seedInvoice(u"2024-03-01"_s, u"매출"_s, u"종이"_s, nullValue(), 1),   // 0: lower bound
        seedInvoice(u"2024-03-15"_s, u"매출"_s, u"전자"_s, nullValue(), 2),   // 1
        seedInvoice(u"2024-03-15"_s, u"매출"_s, u"미발행"_s, nullValue(), 3), // 2: same date, higher id
        seedInvoice(u"2024-03-20"_s, u"매입"_s, u"종이"_s, nullValue(), 4),   // 3: other direction
        seedInvoice(u"2024-03-31"_s, u"매출"_s, u"미발행"_s, nullValue(), 5), // 4: upper bound
        seedInvoice(u"2024-02-29"_s, u"매출"_s, u"종이"_s, nullValue(), 6),   // 5: before
        seedInvoice(u"2024-04-01"_s, u"매출"_s, u"종이"_s, nullValue(), 7),   // 6: after
        seedInvoice(u"2024-03-10"_s, u"매출"_s, u"보류"_s, nullValue(), 8),   // 7: unknown state
    };
    QList<qint64> expectedIds;
    for (int index : expected)
        expectedIds.append(seeded[index]);

    QCOMPARE(idsOf(wait(DbHelper::getInvoices(direction, filter, from, to))), expectedIds);
}

void TestDbInvoices::getInvoicesJoinsPartner()
{
    const qint64 kept = addPartner(u"가나상사"_s, u"123-45-67890"_s);
    const qint64 removed = addPartner(u"다라상사"_s, u"999-99-99999"_s);
    const qint64 withPartner = seedInvoice(u"2024-03-03"_s, u"매출"_s, u"종이"_s, kept, 1);
    // The three dates fall from 3 to 1 March, so newest-first order fixes the position of each
    // invoice in the list checked below.
    const qint64 dangling = seedInvoice(u"2024-03-02"_s, u"매출"_s, u"종이"_s, removed, 1);
    const qint64 without = seedInvoice(u"2024-03-01"_s, u"매출"_s, u"종이"_s, nullValue(), 1);
    // Deleted only after its invoice exists, which leaves that invoice pointing at a partner that
    // is gone. The list must still show it, with the id kept and the name and business number
    // empty.
    wait(DbHelper::deletePartner(removed));

    const QList<Invoice> listed = wait(DbHelper::getInvoices(u"매출"_s, u"전체"_s, u"2024-03-01"_s, u"2024-03-31"_s));
    QCOMPARE(idsOf(listed), (QList<qint64>{withPartner, dangling, without}));
    QCOMPARE(listed[0].partner_name, std::optional<QString>(u"가나상사"_s));
    QCOMPARE(listed[0].business_no, std::optional<QString>(u"123-45-67890"_s));
    QCOMPARE(listed[1].partner_id, std::optional<qint64>(removed));
    QCOMPARE(listed[1].partner_name, std::nullopt);
    QCOMPARE(listed[1].business_no, std::nullopt);
    QCOMPARE(listed[2].partner_id, std::nullopt);
    QCOMPARE(listed[2].partner_name, std::nullopt);
}

void TestDbInvoices::getSummaryGroupsIssuedByKind_data()
{
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("expected");

    // Supplies are distinct powers of two, so every sum shows which invoices were counted.
    QTest::newRow("tax invoices of Q1: taxable and zero-rated, issued, no-partner groups first")
        << u"매출"_s << u"01-01"_s << u"03-31"_s << u"세금계산서"_s
        << QStringList{u"(거래처 없음)||1|64|6|70"_s, u"(거래처 없음)||1|128|12|140"_s, u"B상사|222|1|16|1|17"_s,
                       u"가나상사|111|3|7|0|7"_s};
    // Only the 면세 invoice belongs to this kind: 256 gives tax 25 and total 281.
    QTest::newRow("invoice documents count exempt only")
        << u"매출"_s << u"01-01"_s << u"03-31"_s << u"계산서"_s << QStringList{u"가나상사|111|1|256|25|281"_s};
    QTest::newRow("purchases") << u"매입"_s << u"01-01"_s << u"03-31"_s << u"세금계산서"_s
                               << QStringList{u"가나상사|111|1|512|51|563"_s};
    QTest::newRow("second quarter") << u"매출"_s << u"04-01"_s << u"06-30"_s << u"세금계산서"_s
                                    << QStringList{u"가나상사|111|1|1024|102|1126"_s};
}

void TestDbInvoices::getSummaryGroupsIssuedByKind()
{
    QFETCH(QString, direction);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, kind);
    QFETCH(QStringList, expected);

    const qint64 gana = addPartner(u"가나상사"_s, u"111"_s);
    const qint64 b = addPartner(u"B상사"_s, u"222"_s);
    const qint64 gone = addPartner(u"없어질상사"_s, u"333"_s);
    // The supplies 1, 2 and 4 form the line 가나상사|111|3|7|0|7. Each tax is cut to 0 before summing,
    // so the total equals the supply.
    seedInvoice(u"2024-01-01"_s, u"매출"_s, u"종이"_s, gana, 1);            // lower bound
    seedInvoice(u"2024-02-10"_s, u"매출"_s, u"전자"_s, gana, 2, u"영세"_s); // zero-rated counts
    seedInvoice(u"2024-03-31"_s, u"매출"_s, u"전자"_s, gana, 4);            // upper bound
    seedInvoice(u"2024-03-01"_s, u"매출"_s, u"미발행"_s, gana, 8);          // not issued: never
    seedInvoice(u"2024-03-02"_s, u"매출"_s, u"종이"_s, b, 16);
    seedInvoice(u"2024-03-03"_s, u"매출"_s, u"종이"_s, nullValue(), 64);      // no partner
    seedInvoice(u"2024-03-04"_s, u"매출"_s, u"종이"_s, gone, 128);            // partner deleted later
    seedInvoice(u"2024-03-05"_s, u"매출"_s, u"종이"_s, gana, 256, u"면세"_s); // exempt
    seedInvoice(u"2024-03-06"_s, u"매입"_s, u"전자"_s, gana, 512);            // purchase
    seedInvoice(u"2024-04-01"_s, u"매출"_s, u"전자"_s, gana, 1024);           // next quarter
    // Fits the first quarter by month and day, so only the year argument keeps 2048 out of the
    // sums.
    seedInvoice(u"2023-03-01"_s, u"매출"_s, u"전자"_s, gana, 2048);           // other year
    // From here the invoice of 128 has an id without a partner. It is grouped under (거래처 없음), yet
    // apart from the invoice that has no id, so two such lines are expected.
    wait(DbHelper::deletePartner(gone));

    QStringList got = describe(wait(DbHelper::getSummary(direction, u"2024"_s, start, end, kind)));
    // Partner-less groups come first, among themselves in no defined order.
    const auto unnamedEnd = [](QStringList& rows) {
        // Finds the end of the leading partner-less lines. If there are none it returns begin()
        // and the sort does nothing.
        return std::find_if(rows.begin(), rows.end(),
                            [](const QString& r) { return !r.startsWith(u"(거래처 없음)|"_s); });
    };
    // Only that leading part is sorted, in both lists, so the order of the named partners is still
    // tested. Sorted as text, the line with 128 comes before the one with 64.
    std::sort(got.begin(), unnamedEnd(got));
    std::sort(expected.begin(), unnamedEnd(expected));
    QCOMPARE(got, expected);
}

void TestDbInvoices::deleteInvoiceRemovesItsItems()
{
    Invoice invoice;
    invoice.invoice_date = u"2024-03-05"_s;
    const qint64 doomed = wait(DbHelper::insertInvoice(invoice, {item(u"a"_s, 1, 1, 1, 0), item(u"b"_s, 1, 1, 1, 0)}));
    const qint64 kept = wait(DbHelper::insertInvoice(invoice, {item(u"c"_s, 1, 1, 1, 0)}));

    wait(DbHelper::deleteInvoice(doomed));

    QCOMPARE(selectSql(u"SELECT id FROM invoices"_s).size(), 1);
    QCOMPARE(storedInvoice(kept).supply_amount, 1);
    // The items are queried by the id of the deleted invoice, so rows left behind without their
    // invoice would show up here.
    QCOMPARE(wait(DbHelper::getItems(doomed)).size(), 0);
    QCOMPARE(wait(DbHelper::getItems(kept)).size(), 1);
    // Deleting an id that does not exist is no error.
    wait(DbHelper::deleteInvoice(doomed));
}

void TestDbInvoices::partnersRoundTrip()
{
    // Ordered by character codes: Latin capitals, then small letters, then Hangul.
    const qint64 hangul = addPartner(u"가나상사"_s);
    const qint64 small = addPartner(u"abc"_s);
    // Insertion order is the reverse of the expected one, so sorting by id would fail, and so
    // would ignoring case, which puts abc before Zeta.
    const qint64 capital = addPartner(u"Zeta"_s);

    auto names = [] {
        QStringList out;
        for (const Partner& p : wait(DbHelper::getPartners()))
            out << p.name;
        return out;
    };
    QCOMPARE(names(), (QStringList{u"Zeta"_s, u"abc"_s, u"가나상사"_s}));

    Partner changed;
    changed.id = small;
    // The new name sorts after 가나상사, which is why the changed partner is expected at index 1
    // below.
    changed.name = u"에이비씨"_s;
    changed.business_no = u"123-45-67890"_s;
    changed.rep_name = u"홍길동"_s;
    changed.address = u"서울"_s;
    changed.email = u"a@b.kr"_s;
    changed.phone = u"02-1"_s;
    changed.fax = u"02-2"_s;
    wait(DbHelper::updatePartner(changed));
    wait(DbHelper::deletePartner(capital));

    const QList<Partner> partners = wait(DbHelper::getPartners());
    QCOMPARE(partners.size(), 2);
    QCOMPARE(partners[0].id, std::optional<qint64>(hangul));
    const Partner& p = partners[1];
    QCOMPARE(p.id, std::optional<qint64>(small));
    QCOMPARE(p.name, changed.name);
    QCOMPARE(p.business_no, changed.business_no);
    QCOMPARE(p.rep_name, changed.rep_name);
    QCOMPARE(p.address, changed.address);
    QCOMPARE(p.email, changed.email);
    QCOMPARE(p.phone, changed.phone);
    QCOMPARE(p.fax, changed.fax);
}

void TestDbInvoices::failedWriteLeavesNothing_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("operation");

    QTest::newRow("insert: items fail") << u"BEFORE INSERT ON invoice_items"_s << u"insert"_s;
    // Insertion also updates the invoice row after creating it, so a refusal there must undo the
    // new invoice together with its items.
    QTest::newRow("insert: total update fails") << u"BEFORE UPDATE ON invoices"_s << u"insert"_s;
    QTest::newRow("correction: items fail") << u"BEFORE INSERT ON invoice_items"_s << u"modify"_s;
    // Items already removed by the time the invoice row is refused have to come back.
    QTest::newRow("delete: invoice row fails") << u"BEFORE DELETE ON invoices"_s << u"delete"_s;
}

void TestDbInvoices::failedWriteLeavesNothing()
{
    QFETCH(QString, trigger);
    QFETCH(QString, operation);

    Invoice invoice;
    invoice.invoice_date = u"2024-03-05"_s;
    const QList<InvoiceItem> items{item(u"a"_s, 2, 5, 10, 1)};
    // Written before any refusal is set, so there is a complete invoice to correct or delete, and
    // content that could be lost.
    const qint64 existing = wait(DbHelper::insertInvoice(invoice, items));
    // Captures both tables in full, ordered by id, so a changed value is noticed as well as a
    // changed row count.
    const auto snapshot = [] {
        return std::pair{selectSql(u"SELECT * FROM invoices ORDER BY id"_s),
                         selectSql(u"SELECT * FROM invoice_items ORDER BY id"_s)};
    };
    const auto before = snapshot();

    refuseWrites(trigger);
    // The operations return different future types; QFuture<void> lets one variable hold any of
    // them. The continuation on insertInvoice drops the id, and an exception passes through it to
    // wait().
    QFuture<void> write;
    if (operation == u"insert"_s)
        write =
            DbHelper::insertInvoice(invoice, {item(u"x"_s, 1, 1, 1, 0), item(u"y"_s, 1, 1, 1, 0)}).then([](qint64) {});
    else if (operation == u"modify"_s)
        write = DbHelper::modifyIssue(storedInvoice(existing), u"오류"_s);
    else
        write = DbHelper::deleteInvoice(existing);
    QVERIFY_THROWS_EXCEPTION(DbError, wait(write));
    // Lifted before the last insert, which needs to write to the same tables.
    allowWrites();

    QCOMPARE(snapshot(), before);
    // The worker is usable again: the transaction was closed.
    wait(DbHelper::insertInvoice(invoice, items));
    // One invoice from the start plus the one just added; a leftover from the failed write would
    // make it three.
    QCOMPARE(countRows(u"invoices"_s), 2);
}

// Runs the tests under a QCoreApplication, without a display. The moc include is needed because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestDbInvoices)
#include "test_db_invoices.moc"
