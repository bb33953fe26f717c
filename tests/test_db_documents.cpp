// Business documents, their items and their numbers, against a real database file.
#include "core/errors.h"
#include "core/utils.h"
#include "db/db_helper.h"
#include "db/db_worker.h"
#include "db/sql.h"
#include "support/numbering_cases.h"
#include "support/test_support.h"

#include <QSet>
#include <QtTest>
#include <thread>

using namespace Qt::Literals::StringLiterals;
using namespace TestSupport;

namespace {
// Document rows written directly, the way another program would have stored them.
void seedDocuments(const QString& docType, const QString& date, int count)
{
    // The job keeps its own copies of the arguments because it runs on the database worker, while
    // wait() holds the test until it is done. One transaction covers the whole batch, so the case
    // with 999 rows needs a single commit.
    wait(DbWorker::run([=](QSqlDatabase& db) {
        Sql::transaction(db, [&] {
            // Each row gets the text "seed" in place of a real number. A number drawn afterwards
            // therefore depends on how many rows there are and cannot collide with one of them. A
            // count of 0 stores nothing.
            for (int n = 0; n < count; ++n)
                Sql::exec(db, u"INSERT INTO documents (doc_type, doc_no, doc_date) VALUES (?, ?, ?)"_s,
                          {docType, u"seed"_s, date});
        });
    }));
}

// The caller picks the id instead of leaving it to the database, so a test can make id order
// differ from insertion order. The same id is handed back.
qint64 seedDocumentWithId(qint64 id, const QString& docType, const QString& docNo)
{
    execSql(u"INSERT INTO documents (id, doc_type, doc_no, doc_date) VALUES (?, ?, ?, ?)"_s,
            {id, docType, docNo, u"2024-05-01"_s});
    return id;
}

// Fills in just the type, date and customer. Number, status and amounts keep the defaults of the
// record, so what a test reads back for them was put there by the insert. Today is the default
// date because numbers are counted per day.
Document document(const QString& docType, const QString& date = today())
{
    Document d;
    d.doc_type = docType;
    d.doc_date = date;
    d.customer_name = u"가나상사"_s;
    return d;
}

// Supply must be even: the quantity is fixed at 2 and the price is half the supply in whole
// numbers. A supply of 50000 gives 2 at 25000, while 5 would give 2 at 2 and no longer add up.
DocumentItem item(const QString& name, qint64 supply, qint64 tax)
{
    DocumentItem it;
    it.doc_id = 99; // ignored when stored
    it.item_name = name;
    it.quantity = 2;
    it.unit_price = supply / 2;
    it.supply_amount = supply;
    it.tax_amount = tax;
    return it;
}

// Takes the prefix without its dash: "EST" and 3 give EST-, today's compact date and -003. The
// padding is a minimum width, so 1000 keeps its four digits.
QString numberOf(const QString& prefix, qint64 sequence)
{
    return prefix + u"-"_s + todayCompact() + u"-"_s + padSequence(sequence);
}
} // namespace

// Qt Test calls the private slots by itself. A slot ending in _data fills the table for the slot
// of the same name, which then runs once per row with init() before each run.
class TestDbDocuments : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void nextDocNoCountsTodaysDocumentsOfType_data();
    void nextDocNoCountsTodaysDocumentsOfType();
    void numberingRule_data();
    void numberingRule();
    void otherTypesShareTheirPrefixNumbers();
    void sequencePastTheLargestIsRefused_data();
    void sequencePastTheLargestIsRefused();
    void insertDocumentStoresItemSums_data();
    void insertDocumentStoresItemSums();
    void insertNumberedDocumentDrawsAndStores();
    void getDocumentsFiltersAndOrders();
    void getDocumentByNoTakesSmallestId();
    void updateDocumentStatusMarksIssued();
    void deleteDocumentRemovesItsItems();
    void failedWriteLeavesNothing_data();
    void failedWriteLeavesNothing();
    void overlappingNumberedInsertsGetDistinctNumbers();

private:
    // Held as a member so that it lives as long as the test object, since all slots work on the
    // same database.
    FreshDocumentsDir m_documents;
};

void TestDbDocuments::initTestCase()
{
    // When this check fails, Qt Test runs none of the test slots, so no test touches a database
    // outside the directory set up here.
    QVERIFY(m_documents.use());
}

void TestDbDocuments::init()
{
    // Must come before the deletes. A failed check in failedWriteLeavesNothing() leaves that slot
    // early with its refusal still in force, and a refusal of deletes on documents would stop the
    // next line.
    allowWrites();
    execSql(u"DELETE FROM documents"_s);
    execSql(u"DELETE FROM document_items"_s);
}

// The expected sequence is the number of stored documents plus one: 2 stored give 003 and 9 give
// 010.
void TestDbDocuments::nextDocNoCountsTodaysDocumentsOfType_data()
{
    QTest::addColumn<QString>("docType");
    QTest::addColumn<int>("storedToday");
    QTest::addColumn<QString>("expected");

    QTest::newRow("first quotation") << u"견적서"_s << 0 << numberOf(u"EST"_s, 1);
    QTest::newRow("third quotation") << u"견적서"_s << 2 << numberOf(u"EST"_s, 3);
    QTest::newRow("statement") << u"거래명세표"_s << 1 << numberOf(u"DLV"_s, 2);
    QTest::newRow("invoice document") << u"계산서"_s << 0 << numberOf(u"INV"_s, 1);
    QTest::newRow("receipt") << u"입금표"_s << 9 << numberOf(u"RCP"_s, 10);
    // This type has no prefix of its own and falls back to DOC, yet it is still counted by its own
    // type.
    QTest::newRow("other type counts its own") << u"발주서"_s << 4 << numberOf(u"DOC"_s, 5);
    // Shows that the sequence grows to a fourth digit instead of stopping or wrapping at 999.
    QTest::newRow("beyond 999") << u"입금표"_s << 999 << numberOf(u"RCP"_s, 1000);
}

void TestDbDocuments::nextDocNoCountsTodaysDocumentsOfType()
{
    QFETCH(QString, docType);
    QFETCH(int, storedToday);
    QFETCH(QString, expected);

    // For the row with 2 stored, the table ends up with 2 + 3 + 5 = 10 documents. Counting them
    // all would give 011 and counting all of today's would give 008, so only the right filter
    // yields 003.
    seedDocuments(docType, today(), storedToday);
    seedDocuments(docType, yesterday(), 3);   // other dates do not count
    seedDocuments(u"기타문서"_s, today(), 5); // other types do not count

    QCOMPARE(wait(DbHelper::nextDocNo(docType)), expected);
}

// The cases come from a shared list that the stock movements also run through, so a change to the
// list changes what both have to fulfil.
void TestDbDocuments::numberingRule_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expected");
    for (const NumberingCase& c : numberingCases())
        QTest::newRow(c.name) << c.steps << c.expected;
}

void TestDbDocuments::numberingRule()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);

    const QString type = u"거래명세표"_s;
    // Another type's documents of today count for nothing.
    for (int n = 1; n <= 2; ++n)
        execSql(u"INSERT INTO documents (doc_type, doc_no, doc_date) VALUES (?, ?, ?)"_s,
                {u"견적서"_s, numberOf(u"EST"_s, n), today()});

    // Describes documents to the shared case runner: where the numbers are stored, what they start
    // with and how to add, remove, seed and preview. The callbacks may borrow the local type by
    // reference because the runner is called before this function ends.
    NumberedKind kind;
    kind.table = u"documents"_s;
    kind.numberColumn = u"doc_no"_s;
    kind.prefix = u"DLV-"_s;
    // The documents have no items, since the cases look at numbers alone. The id is dereferenced
    // without a check, so the insert has to return a record with its id set.
    kind.insert = [&](const QString& date) {
        const Document stored = wait(DbHelper::insertNumberedDocument(document(type, date), {}));
        return *stored.id;
    };
    kind.remove = [](qint64 id) { wait(DbHelper::deleteDocument(id)); };
    // Stores the given numbers as they are, without going through the numbering. This is how a
    // case can create gaps or numbers ahead of the count. The inner job copies type, numbers and
    // date before it goes to the worker.
    kind.seed = [&](const QString& date, const QStringList& numbers) {
        wait(DbWorker::run([=](QSqlDatabase& db) {
            Sql::transaction(db, [&] {
                for (const QString& number : numbers)
                    Sql::exec(db, u"INSERT INTO documents (doc_type, doc_no, doc_date) VALUES (?, ?, ?)"_s,
                              {type, number, date});
            });
        }));
    };
    // nextDocNo() takes no date, so a preview concerns today's number.
    kind.preview = [&] { return wait(DbHelper::nextDocNo(type)); };
    runNumberingCase(kind, steps, expected);
}

void TestDbDocuments::otherTypesShareTheirPrefixNumbers()
{
    // 발주서 and 기타 both number under "DOC": each counts its own type, but neither takes a number the other holds.
    const Document order = wait(DbHelper::insertNumberedDocument(document(u"발주서"_s), {}));
    // No document of this type exists yet, so its count suggests 001. The first document already
    // holds that number under the same prefix, and the insert moves on to 002.
    const Document other = wait(DbHelper::insertNumberedDocument(document(u"기타"_s), {}));
    QCOMPARE(order.doc_no, numberOf(u"DOC"_s, 1));
    QCOMPARE(other.doc_no, numberOf(u"DOC"_s, 2));
    // One document of this type suggests 002, which the other type now holds, so the answer is
    // 003.
    QCOMPARE(wait(DbHelper::nextDocNo(u"발주서"_s)), numberOf(u"DOC"_s, 3));
}

void TestDbDocuments::sequencePastTheLargestIsRefused_data()
{
    QTest::addColumn<QString>("highest");
    // This is 2^63 - 1. The value itself fits in a signed 64-bit integer, but one more does not.
    QTest::newRow("largest 64-bit sequence") << u"9223372036854775807"_s;
    // Twenty nines are beyond the signed and the unsigned 64-bit range, so the stored sequence
    // cannot even be held as such a number.
    QTest::newRow("more digits than 64 bits hold") << u"99999999999999999999"_s;
}

void TestDbDocuments::sequencePastTheLargestIsRefused()
{
    QFETCH(QString, highest);
    // Two of today, so the counted number is 003, which is taken; one past the highest does not fit.
    const QString head = u"EST-"_s + todayCompact() + u"-"_s;
    for (const QString& sequence : {u"003"_s, highest})
        execSql(u"INSERT INTO documents (doc_type, doc_no, doc_date) VALUES (?, ?, ?)"_s,
                {u"견적서"_s, QString(head + sequence), today()});

    // The look-up and the insert have to refuse alike. Wrapping round to a negative sequence, or
    // falling back to the taken 003, would both fail here.
    QVERIFY_THROWS_EXCEPTION(AppError, wait(DbHelper::nextDocNo(u"견적서"_s)));
    QVERIFY_THROWS_EXCEPTION(AppError, wait(DbHelper::insertNumberedDocument(document(u"견적서"_s), {})));
    // Still the two seeded rows, so the refused insert left no document behind.
    QCOMPARE(countRows(u"documents"_s), 2);
}

// The expected total is not a column of its own, because the test derives it as supply plus tax.
void TestDbDocuments::insertDocumentStoresItemSums_data()
{
    QTest::addColumn<QList<DocumentItem>>("items");
    QTest::addColumn<qint64>("supply");
    QTest::addColumn<qint64>("tax");

    QTest::newRow("with tax") << QList{item(u"모니터"_s, 50000, 5000), item(u"키보드"_s, 30000, 3000)} << qint64(80000)
                              << qint64(8000);
    QTest::newRow("tax switched off") << QList{item(u"모니터"_s, 50000, 0), item(u"키보드"_s, 30000, 0)}
                                      << qint64(80000) << qint64(0);
    // SQL's SUM over no rows is NULL, so this case requires a real zero. It also shows that the
    // amounts on the record are replaced when there is nothing to add up.
    QTest::newRow("no items") << QList<DocumentItem>{} << qint64(0) << qint64(0);
}

void TestDbDocuments::insertDocumentStoresItemSums()
{
    QFETCH(QList<DocumentItem>, items);
    QFETCH(qint64, supply);
    QFETCH(qint64, tax);

    // The document date lies in the past on purpose. The creation stamp checked below has to start
    // with today, so it cannot have been copied from this date.
    Document d = document(u"견적서"_s, u"2024-05-02"_s);
    d.doc_no = u"EST-20240502-001"_s;
    d.customer_biz_no = u"123-45-67890"_s;
    d.customer_address = u"서울시"_s;
    d.customer_contact = u"010-1234-5678"_s;
    d.note = u"메모"_s;
    d.supply_amount = 7; // whatever the record carries is overwritten
    d.tax_amount = 8;
    d.total_amount = 9;
    // Unlike insertNumberedDocument(), this call keeps the number the record brings along, which
    // the comparison of doc_no confirms.
    const qint64 id = wait(DbHelper::insertDocument(d, items));

    const QList<Document> listed = wait(DbHelper::getDocuments(u"견적서"_s));
    QCOMPARE(listed.size(), 1);
    const Document& stored = listed.first();
    QCOMPARE(stored.id, std::optional<qint64>(id));
    QCOMPARE(stored.supply_amount, supply);
    QCOMPARE(stored.tax_amount, tax);
    QCOMPARE(stored.total_amount, supply + tax);
    QCOMPARE(stored.doc_no, d.doc_no);
    QCOMPARE(stored.doc_date, d.doc_date);
    QCOMPARE(stored.customer_name, d.customer_name);
    QCOMPARE(stored.customer_biz_no, d.customer_biz_no);
    QCOMPARE(stored.customer_address, d.customer_address);
    QCOMPARE(stored.customer_contact, d.customer_contact);
    QCOMPARE(stored.note, d.note);
    // The test sets no status, so this is the one a new document starts with.
    QCOMPARE(stored.status, u"작성"_s);
    // Compares the day alone, because the time of day cannot be predicted.
    QVERIFY(selectSql(u"SELECT created_at FROM documents WHERE id=?"_s, {id})
                .first()
                .value(u"created_at"_s)
                .toString()
                .startsWith(today()));

    const QList<DocumentItem> readBack = wait(DbHelper::getDocumentItems(id));
    // Comes before the loop because a mismatch ends the test here, which keeps the index below
    // within the list. The loop pairs items by position, so they must be read back in the order
    // they were given.
    QCOMPARE(readBack.size(), items.size());
    for (qsizetype n = 0; n < items.size(); ++n) {
        // The items were built with 99 as their document, so equality here means the insert put in
        // the new id.
        QCOMPARE(readBack[n].doc_id, id);
        QCOMPARE(readBack[n].item_name, items[n].item_name);
        QCOMPARE(readBack[n].quantity, items[n].quantity);
        QCOMPARE(readBack[n].unit_price, items[n].unit_price);
        QCOMPARE(readBack[n].supply_amount, items[n].supply_amount);
        QCOMPARE(readBack[n].tax_amount, items[n].tax_amount);
    }
}

void TestDbDocuments::insertNumberedDocumentDrawsAndStores()
{
    seedDocuments(u"견적서"_s, today(), 2);
    const Document created = wait(DbHelper::insertNumberedDocument(
        document(u"견적서"_s), {item(u"모니터"_s, 50000, 5000), item(u"키보드"_s, 30000, 3000)}));

    QVERIFY(created.id.has_value());
    QCOMPARE(created.doc_no, numberOf(u"EST"_s, 3));
    // The returned record already carries the computed sums: 50000 + 30000 supply and 5000 + 3000
    // tax make 88000.
    QCOMPARE(created.total_amount, 88000);

    // Reads the document again by its number, so the values below come from the table and not from
    // the returned record.
    const std::optional<Document> stored = wait(DbHelper::getDocumentByNo(created.doc_no));
    QVERIFY(stored.has_value());
    QCOMPARE(stored->id, created.id);
    QCOMPARE(stored->supply_amount, 80000);
    QCOMPARE(stored->tax_amount, 8000);
    QCOMPARE(stored->total_amount, 88000);
    QCOMPARE(stored->customer_name, u"가나상사"_s);
    QCOMPARE(wait(DbHelper::getDocumentItems(*created.id)).size(), 2);
}

// The expected order is newest date first and, within one date, the higher id first.
void TestDbDocuments::getDocumentsFiltersAndOrders()
{
    auto add = [](const QString& type, const QString& date) {
        return wait(DbHelper::insertDocument(document(type, date), {}));
    };
    const qint64 early = add(u"견적서"_s, u"2024-05-01"_s);
    const qint64 lateLow = add(u"견적서"_s, u"2024-05-03"_s);
    // Has the latest date of all, so it would head the list if the type filter let it through.
    add(u"거래명세표"_s, u"2024-05-04"_s);
    const qint64 lateHigh = add(u"견적서"_s, u"2024-05-03"_s);
    // The middle date is stored last. Sorting by id alone would put it first, so the expected
    // order cannot come about without the date.
    const qint64 middle = add(u"견적서"_s, u"2024-05-02"_s);

    QList<qint64> ids;
    for (const Document& d : wait(DbHelper::getDocuments(u"견적서"_s)))
        ids.append(*d.id);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(ids, (QList<qint64>{lateHigh, lateLow, middle, early}));
    QCOMPARE(wait(DbHelper::getDocuments(u"입금표"_s)).size(), 0);
}

void TestDbDocuments::getDocumentByNoTakesSmallestId()
{
    // The larger id is stored first, so insertion order cannot pass for id order.
    seedDocumentWithId(20, u"견적서"_s, u"EST-20240501-001"_s);
    // Same number under another type: the look-up goes by number alone, and the table accepts
    // duplicates.
    seedDocumentWithId(7, u"거래명세표"_s, u"EST-20240501-001"_s);
    // The lowest id of all, but with another number. The number has to be matched before the
    // smallest id is taken.
    seedDocumentWithId(3, u"견적서"_s, u"EST-20240501-002"_s);

    const std::optional<Document> found = wait(DbHelper::getDocumentByNo(u"EST-20240501-001"_s));
    QVERIFY(found.has_value());
    QCOMPARE(found->id, std::optional<qint64>(7));
    QCOMPARE(found->doc_type, u"거래명세표"_s);
    QVERIFY(!wait(DbHelper::getDocumentByNo(u"EST-20240501-009"_s)).has_value());
    // The quotes have to be compared as plain text. Pasted into the statement, they would make the
    // condition true for each row and a document would be found.
    QVERIFY(!wait(DbHelper::getDocumentByNo(u"' OR ''='"_s)).has_value());
}

void TestDbDocuments::updateDocumentStatusMarksIssued()
{
    const qint64 issued = wait(DbHelper::insertDocument(document(u"견적서"_s), {}));
    const qint64 other = wait(DbHelper::insertDocument(document(u"견적서"_s), {}));

    wait(DbHelper::updateDocumentStatus(issued));
    wait(DbHelper::updateDocumentStatus(12345)); // no such id: nothing happens

    // Keyed by id so that the checks do not depend on the list order. A missing document would
    // read as an empty status and fail the comparison.
    QMap<qint64, QString> status;
    for (const Document& d : wait(DbHelper::getDocuments(u"견적서"_s)))
        status.insert(*d.id, d.status);
    QCOMPARE(status.value(issued), u"발행"_s);
    QCOMPARE(status.value(other), u"작성"_s);
}

void TestDbDocuments::deleteDocumentRemovesItsItems()
{
    const qint64 doomed =
        wait(DbHelper::insertDocument(document(u"견적서"_s), {item(u"a"_s, 2, 0), item(u"b"_s, 4, 0)}));
    // A second document with an item of its own shows that the items are deleted by document and
    // not wholesale.
    const qint64 kept = wait(DbHelper::insertDocument(document(u"견적서"_s), {item(u"c"_s, 6, 0)}));

    wait(DbHelper::deleteDocument(doomed));

    const QList<Document> left = wait(DbHelper::getDocuments(u"견적서"_s));
    QCOMPARE(left.size(), 1);
    QCOMPARE(left.first().id, std::optional<qint64>(kept));
    QCOMPARE(wait(DbHelper::getDocumentItems(doomed)).size(), 0);
    QCOMPARE(wait(DbHelper::getDocumentItems(kept)).size(), 1);
}

// The first column is the event of a trigger that refuses the write, and the second picks the call
// to be interrupted. Each row breaks a write at a different statement.
void TestDbDocuments::failedWriteLeavesNothing_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("operation");

    QTest::newRow("insert: items fail") << u"BEFORE INSERT ON document_items"_s << u"insert"_s;
    // This works because insertDocument() also updates the documents row it has inserted.
    QTest::newRow("insert: total update fails") << u"BEFORE UPDATE ON documents"_s << u"insert"_s;
    QTest::newRow("numbered insert: items fail") << u"BEFORE INSERT ON document_items"_s << u"numbered"_s;
    QTest::newRow("delete: document row fails") << u"BEFORE DELETE ON documents"_s << u"delete"_s;
}

void TestDbDocuments::failedWriteLeavesNothing()
{
    QFETCH(QString, trigger);
    QFETCH(QString, operation);

    const QList<DocumentItem> items{item(u"a"_s, 10, 1), item(u"b"_s, 20, 2)};
    // Gives the delete case a target and the snapshot some content to lose. It is also the one
    // document counted for today, so the numbered insert at the end gets 002. A leftover of a
    // failed insert would make that 003.
    const qint64 existing = wait(DbHelper::insertDocument(document(u"견적서"_s), items));
    // Takes whole rows of both tables, so a change in any column shows. Sorting by id makes two
    // snapshots comparable.
    const auto snapshot = [] {
        return std::pair{selectSql(u"SELECT * FROM documents ORDER BY id"_s),
                         selectSql(u"SELECT * FROM document_items ORDER BY id"_s)};
    };
    const auto before = snapshot();

    // Has to follow the insert above, which would otherwise be refused as well.
    refuseWrites(trigger);
    // The three calls return different future types. A continuation drops the value so that one
    // variable fits them all, and an exception passes through it to wait().
    QFuture<void> write;
    if (operation == u"insert"_s)
        write = DbHelper::insertDocument(document(u"견적서"_s), items).then([](qint64) {});
    else if (operation == u"numbered"_s)
        write = DbHelper::insertNumberedDocument(document(u"견적서"_s), items).then([](const Document&) {});
    else
        write = DbHelper::deleteDocument(existing);
    QVERIFY_THROWS_EXCEPTION(DbError, wait(write));
    // Lifted before the last check, which inserts again and would be refused too.
    allowWrites();

    QCOMPARE(snapshot(), before);
    // The worker is usable again, and the failed attempt used up no number.
    QCOMPARE(wait(DbHelper::insertNumberedDocument(document(u"견적서"_s), items)).doc_no, numberOf(u"EST"_s, 2));
}

void TestDbDocuments::overlappingNumberedInsertsGetDistinctNumbers()
{
    // Together 100 documents, so the drawn numbers must run from 001 to 100.
    constexpr int perCreator = 25;
    constexpr int creators = 4;
    // Several threads fire their requests without waiting, so the requests interleave with each other
    // and with plain number look-ups.
    QList<QFuture<Document>> futures[creators];
    std::vector<std::thread> threads;
    for (int c = 0; c < creators; ++c) {
        // The index is captured by value because the loop goes on changing it. Each thread appends
        // to its own list, so the lists need no lock.
        threads.emplace_back([&futures, c] {
            for (int n = 0; n < perCreator; ++n) {
                futures[c].append(
                    DbHelper::insertNumberedDocument(document(u"입금표"_s), {item(u"입금"_s, 1000, 100)}));
                // The result is dropped on purpose. A look-up must not reserve a number, or the
                // drawn numbers would have gaps.
                DbHelper::nextDocNo(u"입금표"_s);
            }
        });
    }
    // The lists may be read only after the threads have ended, and destroying a thread that was
    // not joined would terminate the program.
    for (auto& t : threads)
        t.join();

    // A set drops duplicates, so a number or id given out twice leaves fewer than 100 entries.
    QSet<QString> numbers;
    QSet<qint64> ids;
    for (const auto& list : futures) {
        for (const auto& f : list) {
            const Document d = wait(f);
            numbers.insert(d.doc_no);
            ids.insert(*d.id);
        }
    }
    QSet<QString> expected;
    for (int n = 1; n <= creators * perCreator; ++n)
        expected.insert(numberOf(u"RCP"_s, n));
    // Equal sets mean no duplicate, no gap and nothing past 100.
    QCOMPARE(numbers, expected);
    QCOMPARE(ids.size(), creators * perCreator);
    // Asks the table too, since the numbers above come from the returned records.
    QCOMPARE(selectSql(u"SELECT COUNT(DISTINCT doc_no) AS n FROM documents"_s).first().value(u"n"_s).toInt(),
             creators * perCreator);
}

// Provides a core application without a GUI. The generated file below is needed because the
// Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestDbDocuments)
#include "test_db_documents.moc"
