// Reads that step the connection's own SQLite handle must give exactly what QSqlQuery gives: the same kinds, the
// same values, the same records and the same refusals.
#include "core/errors.h"
#include "core/models.h"
#include "db/sql.h"

#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// The tests share one connection and the tables that initTestCase fills once; nothing after that
// writes a row, so they can run in any order. Sql::setNativeReadsEnabled is not tied to a
// connection, so each test that turns it off has to turn it on again for the next one.
class TestSqlCursor : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // A copy of the registered connection. It has to be let go before removeDatabase, see
    // cleanupTestCase.
    QSqlDatabase m_db;

    // Rows of every stored kind, including a long text, texts repeated over many rows and a blob.
    void fill()
    {
        Sql::exec(m_db, u"CREATE TABLE t (id INTEGER PRIMARY KEY, n INTEGER, r REAL, s TEXT, b BLOB)"_s);
        // 9007199254740993 is 2^53 + 1, which a double cannot hold: a read that went through one
        // would give ...992. The blob starts with a zero byte, so its length 3 is passed
        // explicitly, or it would end up empty.
        Sql::exec(m_db, u"INSERT INTO t (n, r, s, b) VALUES (?, ?, ?, ?)"_s,
                  {qint64(9'007'199'254'740'993), 1.5, u"한글 텍스트"_s, QByteArray("\x00\x01\xff", 3)});
        Sql::exec(m_db, u"INSERT INTO t (n, r, s, b) VALUES (NULL, NULL, NULL, NULL)"_s);
        // An empty text beside the NULL of the row before, so that the two cannot be mixed up
        // unnoticed.
        Sql::exec(m_db, u"INSERT INTO t (n, r, s) VALUES (?, ?, ?)"_s, {-1, 12.0, u""_s});
        Sql::exec(m_db, u"INSERT INTO t (n, s) VALUES (?, ?)"_s, {7, QString(200, u'가')});
        // Two hundred rows hold the same word, the rest a date that comes round again: i = 1 gives
        // 2026-01-02, and so does i = 29.
        for (int i = 0; i < 600; ++i)
            Sql::exec(m_db, u"INSERT INTO t (n, s) VALUES (?, ?)"_s,
                      {i, i % 3 == 0 ? u"과세"_s : u"2026-01-%1"_s.arg(i % 28 + 1, 2, 10, QChar(u'0'))});
        // Texts that share their first and last bytes and their length.
        Sql::exec(m_db, u"INSERT INTO t (n, s) VALUES (1, 'abcdefgh-X-abcdefgh'), (2, 'abcdefgh-Y-abcdefgh')"_s);
        // The amount columns have no declared type on purpose: SQLite then keeps 12.0 as a REAL,
        // where an INTEGER column would turn it into the integer 12 and the record test would
        // prove nothing.
        Sql::exec(m_db, u"CREATE TABLE invoices (id INTEGER PRIMARY KEY, invoice_date TEXT, type TEXT, direction TEXT,"
                        " partner_id, supply_amount, tax_amount, total_amount, memo, bill_type, issue_type,"
                        " tx_status, approval_no)"_s);
        Sql::exec(m_db, u"INSERT INTO invoices (invoice_date, type, supply_amount, partner_id, memo) VALUES"
                        " ('2026-03-01', '과세', 1000, 3, 'a'), ('2026-03-02', NULL, 12.0, NULL, NULL)"_s);
    }

    // The switch is back on before the rows are returned, so a failing comparison in the caller
    // cannot leave it off.
    static QList<QVariantMap> readAll(QSqlDatabase& db, bool native, const QString& sql, const QVariantList& args)
    {
        Sql::setNativeReadsEnabled(native);
        auto rows = Sql::select(db, sql, args);
        Sql::setNativeReadsEnabled(true);
        return rows;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"cursor"_s);
        m_db.setDatabaseName(m_dir.filePath(u"t.db"_s));
        QVERIFY(m_db.open());
        fill();
    }

    void cleanupTestCase()
    {
        m_db.close();
        // Qt warns that the connection is still in use if a QSqlDatabase copy is alive when it is
        // removed, so the member is emptied first.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(u"cursor"_s);
    }

    // Debian's Qt links the system SQLite: the fast path must not be lost without notice.
    void nativePathIsTaken() { QVERIFY(Sql::nativeReadsAvailable(m_db)); }

    void sameValuesBothWays_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("args");
        QTest::newRow("every kind") << u"SELECT * FROM t ORDER BY id"_s << QVariantList{};
        QTest::newRow("bound integer and text")
            << u"SELECT id, s FROM t WHERE n >= ? AND s <> ? ORDER BY id"_s << QVariantList{5, u"과세"_s};
        // A bare ? has no column type to convert it, so the type that comes back depends on how
        // the value was bound. Only the first row has r = 1.5.
        QTest::newRow("bound real and bool")
            << u"SELECT ? AS x, ? AS y, r FROM t WHERE r = ?"_s << QVariantList{true, 2.25, 1.5};
        // fill stores one empty text, so the count is 1 when the null string binds as empty and 0
        // when it binds as NULL.
        QTest::newRow("null text binds as empty")
            << u"SELECT count(*) AS c FROM t WHERE s = ?"_s << QVariantList{QString()};
        QTest::newRow("null value binds as NULL")
            << u"SELECT ? IS NULL AS is_null"_s << QVariantList{QVariant(QMetaType(QMetaType::Nullptr), nullptr)};
        QTest::newRow("a date goes through QSqlQuery") << u"SELECT ? AS d"_s << QVariantList{QDate(2026, 3, 1)};
        // Both columns are called name and a map keeps one value per key, so both ways must settle
        // on the same column.
        QTest::newRow("quoted and repeated names")
            << u"SELECT s AS \"name\", n AS name, n * 2 FROM t WHERE id < 3 ORDER BY id"_s << QVariantList{};
        QTest::newRow("no rows") << u"SELECT * FROM t WHERE id < 0"_s << QVariantList{};
    }

    void sameValuesBothWays()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, args);
        const QList<QVariantMap> viaQt = readAll(m_db, false, sql, args);
        const QList<QVariantMap> native = readAll(m_db, true, sql, args);
        QCOMPARE(native.size(), viaQt.size());
        for (qsizetype i = 0; i < native.size(); ++i) {
            // Checked before the values, because value() on a missing key gives an invalid
            // QVariant instead of failing.
            QCOMPARE(native[i].keys(), viaQt[i].keys());
            for (const QString& key : native[i].keys()) {
                const QVariant a = native[i].value(key), b = viaQt[i].value(key);
                // QVariant finds an integer 12 equal to a real 12.0, so comparing values alone
                // would miss a changed type.
                QCOMPARE(a.typeId(), b.typeId());
                QCOMPARE(a.isNull(), b.isNull());
                QCOMPARE(a, b);
            }
        }
    }

    // Records read through the typed columns as they do through values.
    void sameRecordsBothWays()
    {
        for (bool native : {false, true}) {
            Sql::setNativeReadsEnabled(native);
            const QList<Invoice> rows = Sql::selectAs<Invoice>(m_db, u"SELECT * FROM invoices ORDER BY id"_s);
            // Put back before the checks, since a failing QCOMPARE leaves the function at once.
            Sql::setNativeReadsEnabled(true);
            QCOMPARE(rows.size(), 2);
            QCOMPARE(rows[0].partner_id, std::optional<qint64>(3));
            QCOMPARE(rows[0].memo, u"a"_s);
            QCOMPARE(rows[1].type, u"과세"_s);   // NULL falls back
            QCOMPARE(rows[1].supply_amount, 12); // a whole REAL reads as an integer
            QCOMPARE(rows[1].partner_id, std::nullopt);
            QCOMPARE(rows[1].memo, QString());
        }
    }

    void refusalsBothWays_data()
    {
        QTest::addColumn<bool>("native");
        QTest::newRow("native") << true;
        QTest::newRow("QSqlQuery") << false;
    }

    void refusalsBothWays()
    {
        QFETCH(bool, native);
        Sql::setNativeReadsEnabled(native);
        // A guard, because a check that fails returns early and the switch must still go back on.
        auto restore = qScopeGuard([] { Sql::setNativeReadsEnabled(true); });
        // A text where a number belongs is refused, not read as 0.
        QVERIFY_THROWS_EXCEPTION(AppError,
                                 Sql::selectAs<Invoice>(m_db, u"SELECT 'x' AS id, '2026-01-01' AS invoice_date"_s));
        // The other way round: an integer where a text date belongs is refused too.
        QVERIFY_THROWS_EXCEPTION(AppError, Sql::selectAs<Invoice>(m_db, u"SELECT 5 AS invoice_date"_s));
        // A failure while stepping reaches the caller.
        QVERIFY_THROWS_EXCEPTION(DbError, Sql::select(m_db, u"SELECT abs(-9223372036854775807 - 1)"_s));
        // Fails when the statement is prepared. The abs() above prepares well and fails only when
        // the row is computed, as 9223372036854775808 does not fit in 64 bits.
        QVERIFY_THROWS_EXCEPTION(DbError, Sql::select(m_db, u"SELECT * FROM missing_table"_s));
        // The connection is still usable afterwards.
        QCOMPARE(Sql::selectOne(m_db, u"SELECT count(*) AS c FROM t WHERE id = ?"_s, {1}).value(u"c"_s).toInt(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSqlCursor)
#include "test_sql_cursor.moc"
