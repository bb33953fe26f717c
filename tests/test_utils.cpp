#include "core/utils.h"

#include <QScopeGuard>
#include <QTest>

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
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << u"9,223,372,036,854,775,807"_s;
        QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << u"-9,223,372,036,854,775,808"_s;
    }
    void fmtNum()
    {
        QFETCH(qint64, amount);
        QFETCH(QString, expected);
        QCOMPARE(::fmtNum(amount), expected);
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
        QCOMPARE(fmtDate(QDateTime(day, QTime(23, 59))), formatted);
        QCOMPARE(monthStart(day), firstOfMonth);
    }

    // Far east and far west of UTC the local date differs from the UTC date for part of every day, and from each
    // other always, so a UTC date (or a fixed one) fails at least one row at any hour.
    void todayIsTheLocalDate_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("offsetHours");
        QTest::newRow("UTC+14") << QByteArray("QVN-14") << 14;
        QTest::newRow("UTC-12") << QByteArray("QVN+12") << -12;
    }
    void todayIsTheLocalDate()
    {
        QFETCH(QByteArray, zone);
        QFETCH(int, offsetHours);
        const QByteArray previous = qgetenv("TZ");
        const bool hadZone = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", zone);
        const auto restore = qScopeGuard([&] {
            if (hadZone)
                qputenv("TZ", previous);
            else
                qunsetenv("TZ");
        });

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
        QCOMPARE(firstOfMonth, text.left(8) + u"01"_s);
    }

    void padSequence()
    {
        QCOMPARE(::padSequence(1), u"001"_s);
        QCOMPARE(::padSequence(999), u"999"_s);
        QCOMPARE(::padSequence(1000), u"1000"_s);
    }
};

QTEST_GUILESS_MAIN(TestUtils)
#include "test_utils.moc"
