/*
 * Checks the plain helpers behind amounts, item totals, search and dates by comparing their
 * results with fixed rows. Most tests come in pairs: a slot ending in _data fills a table of named
 * rows, and Qt Test then runs the slot of the same name for every row, which reads its columns
 * with QFETCH. Amounts are pushed to both ends of qint64, where a helper must give the exact
 * result or refuse, either with an empty optional or by throwing AppError. Two tests change
 * process-wide state, the default locale and the TZ variable, and put it back afterwards.
 */
#include "core/errors.h"
#include "core/invoice_math.h"
#include "core/matching.h"
#include "core/utils.h"

#include <QLocale>
#include <QScopeGuard>
#include <QTest>
#include <limits>

using namespace Qt::Literals::StringLiterals;

class TestUtils : public QObject {
    Q_OBJECT
private slots:
    void fmtNum_data()
    {
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << qint64(0) << u"0"_s;
        QTest::newRow("three digits") << qint64(999) << u"999"_s;
        QTest::newRow("thousand") << qint64(1000) << u"1,000"_s;
        QTest::newRow("millions") << qint64(1234567) << u"1,234,567"_s;
        QTest::newRow("negative small") << qint64(-123) << u"-123"_s;
        QTest::newRow("negative") << qint64(-1500) << u"-1,500"_s;
        QTest::newRow("negative million") << qint64(-1000000) << u"-1,000,000"_s;
        // The two ends of the range differ in size by one: the smallest value has no positive twin
        // in qint64, so formatting that negates first would overflow on it.
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << u"9,223,372,036,854,775,807"_s;
        QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << u"-9,223,372,036,854,775,808"_s;
    }
    void fmtNum()
    {
        QFETCH(qint64, amount);
        QFETCH(QString, expected);
        // The same text whatever the process locale groups with.
        const QLocale saved;
        // German groups thousands with a dot, so text made through the default locale would read
        // 1.234.567 and fail the rows from 1,000 up.
        for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::German), QLocale(QLocale::French)}) {
            QLocale::setDefault(locale);
            QCOMPARE(::fmtNum(amount), expected);
        }
        QLocale::setDefault(saved);
        QCOMPARE(fmtSum(amount), expected);
        // An empty optional stands for a refused sum and is shown as words, so it can't be
        // mistaken for an amount.
        QCOMPARE(fmtSum(std::nullopt), u"범위 초과"_s);
    }

    // Every step of amount arithmetic either gives the exact result or refuses.
    void amountArithmetic_data()
    {
        constexpr qint64 max = std::numeric_limits<qint64>::max();
        constexpr qint64 min = std::numeric_limits<qint64>::min();
        QTest::addColumn<QString>("op");
        QTest::addColumn<qint64>("a");
        QTest::addColumn<qint64>("b");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<qint64>("expected");
        // Where fits is false the expected column is a filler that the test does not read.
        QTest::newRow("largest plus one") << u"add"_s << max << qint64(1) << false << qint64(0);
        QTest::newRow("smallest minus one") << u"add"_s << min << qint64(-1) << false << qint64(0);
        QTest::newRow("largest plus smallest") << u"add"_s << max << min << true << qint64(-1);
        QTest::newRow("largest plus zero") << u"add"_s << max << qint64(0) << true << max;
        // Negation takes one operand, so b is unused in these rows. The smallest value would
        // become 2^63, one more than qint64 holds.
        QTest::newRow("negating the smallest") << u"negate"_s << min << qint64(0) << false << qint64(0);
        QTest::newRow("negating the largest") << u"negate"_s << max << qint64(0) << true << -max;
        QTest::newRow("negating zero") << u"negate"_s << qint64(0) << qint64(0) << true << qint64(0);
        // 3037000499 squared stays 5,928,526,806 below the largest qint64, while 3037000500
        // squared in the next row passes it by 145,474,193.
        QTest::newRow("qty × price just fits")
            << u"multiply"_s << qint64(3037000499) << qint64(3037000499) << true << qint64(9223372030926249001);
        QTest::newRow("qty × price one step over")
            << u"multiply"_s << qint64(3037000500) << qint64(3037000500) << false << qint64(0);
        QTest::newRow("largest × 2") << u"multiply"_s << max << qint64(2) << false << qint64(0);
        QTest::newRow("smallest × -1") << u"multiply"_s << min << qint64(-1) << false << qint64(0);
        QTest::newRow("negative quantity") << u"multiply"_s << qint64(-2) << qint64(1500) << true << qint64(-3000);
    }
    void amountArithmetic()
    {
        QFETCH(QString, op);
        QFETCH(qint64, a);
        QFETCH(qint64, b);
        QFETCH(bool, fits);
        QFETCH(qint64, expected);
        std::optional<qint64> result;
        if (op == u"add"_s) {
            result = InvoiceMath::add(a, b);
            InvoiceMath::AmountSum sum;
            sum += a;
            sum += b;
            // A running sum starts at zero, so adding a and then b must agree with the single
            // addition, including when both are refused.
            QCOMPARE(sum.value(), result);
            sum += qint64(0); // once past the limit, a sum stays refused
            QCOMPARE(sum.value().has_value(), fits);
        } else if (op == u"negate"_s) {
            result = InvoiceMath::negate(a);
        } else {
            result = InvoiceMath::calcSupplyInt(a, b);
        }
        // Whether there is a value is settled first, because the optional may be read only when it
        // holds one.
        QCOMPARE(result.has_value(), fits);
        if (fits)
            QCOMPARE(*result, expected);
    }

    void itemTotals_data()
    {
        constexpr qint64 max = std::numeric_limits<qint64>::max();
        QTest::addColumn<QList<qint64>>("supplies");
        QTest::addColumn<QList<qint64>>("taxes");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<QList<qint64>>("totals"); // supply, tax, total
        QTest::newRow("two lines") << QList<qint64>{10000, 20000} << QList<qint64>{1000, 2000} << true
                                   << QList<qint64>{30000, 3000, 33000};
        QTest::newRow("no lines") << QList<qint64>{} << QList<qint64>{} << true << QList<qint64>{0, 0, 0};
        QTest::newRow("largest supply, no tax")
            << QList<qint64>{max} << QList<qint64>{0} << true << QList<qint64>{max, 0, max};
        QTest::newRow("supply sum over") << QList<qint64>{max, 1} << QList<qint64>{0, 0} << false << QList<qint64>{};
        // Both column sums fit here; it is max - 5 + 6 that ends one past the limit, so the final
        // addition needs its own check.
        QTest::newRow("total over") << QList<qint64>{max - 5} << QList<qint64>{6} << false << QList<qint64>{};
        // Added in list order the sum runs max, 0, max and never leaves the range. Adding the two
        // large values first would overflow.
        QTest::newRow("back under after a large negative")
            << QList<qint64>{max, -max, max} << QList<qint64>{0, 0, 0} << true << QList<qint64>{max, 0, max};
    }
    void itemTotals()
    {
        QFETCH(QList<qint64>, supplies);
        QFETCH(QList<qint64>, taxes);
        QFETCH(bool, fits);
        QFETCH(QList<qint64>, totals);
        QList<InvoiceItem> items;
        for (qsizetype i = 0; i < supplies.size(); ++i) {
            InvoiceItem item;
            item.supply_amount = supplies.at(i);
            item.tax_amount = taxes.at(i);
            items << item;
        }
        // An overflow must surface as an exception, so no partial totals reach the caller.
        if (!fits) {
            QVERIFY_THROWS_EXCEPTION(AppError, InvoiceMath::totalsOf(items));
            return;
        }
        const InvoiceMath::Totals t = InvoiceMath::totalsOf(items);
        QCOMPARE((QList<qint64>{t.supply, t.tax, t.total}), totals);
    }

    void negatedItem()
    {
        InvoiceItem item;
        item.item_name = u"볼트"_s;
        item.quantity = 2;
        item.unit_price = 500;
        item.supply_amount = 1000;
        item.tax_amount = 100;
        const InvoiceItem n = InvoiceMath::negated(item);
        QCOMPARE(n.item_name, u"볼트"_s);
        // The price keeps its sign: -2 × 500 still gives the negated supply of -1000. Negating it
        // as well would make the product positive again.
        QCOMPARE(n.unit_price, 500);
        QCOMPARE((QList<qint64>{n.quantity, n.supply_amount, n.tax_amount}), (QList<qint64>{-2, -1000, -100}));
        // One amount that cannot be negated is enough to refuse the whole item.
        item.tax_amount = std::numeric_limits<qint64>::min();
        QVERIFY_THROWS_EXCEPTION(AppError, InvoiceMath::negated(item));
    }

    // The search rules every picker uses.
    void matching_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("partner"); // matches 네오Tech, 123-45-67890
        QTest::addColumn<bool>("item");    // matches 모니터 27, code MN-27
        QTest::newRow("nothing typed") << QString() << true << true;
        QTest::newRow("name, other case") << u"tech"_s << true << false;
        QTest::newRow("name, upper case") << u"TECH"_s << true << false;
        QTest::newRow("korean part") << u"네오"_s << true << false;
        // The part spans a hyphen, so the number is compared as written and not as bare digits.
        QTest::newRow("business number part") << u"45-67"_s << true << false;
        QTest::newRow("item code any case") << u"mn-2"_s << false << true;
        QTest::newRow("item name") << u"터 2"_s << false << true;
        QTest::newRow("neither") << u"zz"_s << false << false;
    }
    void matching()
    {
        QFETCH(QString, typed);
        QFETCH(bool, partner);
        QFETCH(bool, item);
        Partner p;
        p.name = u"네오Tech"_s;
        p.business_no = u"123-45-67890"_s;
        p.rep_name = u"mn-2 tech"_s; // other fields are not searched
        InventoryItem i;
        i.name = u"모니터 27"_s;
        i.code = u"MN-27"_s;
        // The category holds a word that the partner rows type. If it were searched, the rows
        // typing tech would match the item too.
        i.category = u"tech"_s;
        QCOMPARE(Matching::partnerMatches(p, typed), partner);
        QCOMPARE(Matching::inventoryItemMatches(i, typed), item);
    }

    void dates_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("formatted");
        QTest::addColumn<QString>("firstOfMonth");
        QTest::newRow("year end") << QDate(2024, 12, 31) << u"2024-12-31"_s << u"2024-12-01"_s;
        QTest::newRow("new year") << QDate(2025, 1, 1) << u"2025-01-01"_s << u"2025-01-01"_s;
        QTest::newRow("padding") << QDate(2024, 3, 5) << u"2024-03-05"_s << u"2024-03-01"_s;
    }
    void dates()
    {
        QFETCH(QDate, day);
        QFETCH(QString, formatted);
        QFETCH(QString, firstOfMonth);
        // One minute before midnight, a shift to a zone further east would already give the next
        // day.
        QCOMPARE(fmtDate(QDateTime(day, QTime(23, 59))), formatted);
        QCOMPARE(monthStart(day), firstOfMonth);
    }

    // Far east and far west of UTC the local date differs from the UTC date for part of every day, and from each
    // other always, so a UTC date (or a fixed one) fails at least one row at any hour.
    void todayIsTheLocalDate_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("offsetHours");
        // POSIX zone strings count hours west of UTC as positive, so QVN-14 lies 14 hours east and
        // the offset carries the opposite sign.
        QTest::newRow("UTC+14") << QByteArray("QVN-14") << 14;
        QTest::newRow("UTC-12") << QByteArray("QVN+12") << -12;
    }
    void todayIsTheLocalDate()
    {
        QFETCH(QByteArray, zone);
        QFETCH(int, offsetHours);
        const QByteArray previous = qgetenv("TZ");
        // qgetenv gives an empty array both for an unset and for an empty variable, so whether it
        // was set is asked separately.
        const bool hadZone = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", zone);
        // A failing check returns from the test at once; the guard restores the zone on that path
        // too.
        const auto restore = qScopeGuard([&] {
            if (hadZone)
                qputenv("TZ", previous);
            else
                qunsetenv("TZ");
        });

        // The expected day is worked out from UTC and the row's offset, without relying on the
        // local time conversion under test.
        const auto localDay = [&] { return QDateTime::currentDateTimeUtc().addSecs(offsetHours * 3600).date(); };
        const QDate before = localDay();
        const QString text = today();
        const QString compact = todayCompact();
        const QString firstOfMonth = monthStart();
        const QDate after = localDay(); // a midnight in between may give either day

        const QDate read = QDate::fromString(text, u"yyyy-MM-dd"_s);
        QVERIFY2(read == before || read == after, qPrintable(text));
        QCOMPARE(text.size(), 10);
        QCOMPARE(compact, QString(text).remove(u'-'));
        // The first eight characters are the year and month with their hyphens, such as 2025-01-.
        QCOMPARE(firstOfMonth, text.left(8) + u"01"_s);
    }

    void padSequence()
    {
        QCOMPARE(::padSequence(1), u"001"_s);
        QCOMPARE(::padSequence(999), u"999"_s);
        // Three digits are a minimum width: a longer number is kept whole, not cut.
        QCOMPARE(::padSequence(1000), u"1000"_s);
    }
};

// Nothing here needs a window, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(TestUtils)
#include "test_utils.moc"
