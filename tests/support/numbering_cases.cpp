/*
 * Holds a table of numbering scenarios and the interpreter that plays one of them against a kind
 * of numbered row. runNumberingCase() reads each step as a verb and an argument, acts through the
 * functions of NumberedKind, and keeps its own list of the numbers that should be stored. After
 * each storing step it reads the new row back; at the end it compares the whole table with that
 * list. Steps build on the rows left by earlier steps, so their order is part of a case.
 */
#include "support/numbering_cases.h"

#include "support/test_support.h"

#include <QTest>

namespace TestSupport {

// Each expected list has one entry per storing step, the part after today's date; seed, copy and
// delete steps take none. In the gap case 001 and 005 remain, so counting gives 003, then 004; the
// next count gives 005, which is taken, so one past the highest follows: 006.
QList<NumberingCase> numberingCases()
{
    const QStringList three{u"today"_s, u"today"_s, u"today"_s};
    return {
        {"first three of a day", three, {u"001"_s, u"002"_s, u"003"_s}},
        {"three of today, delete the second",
         three + QStringList{u"delete 002"_s, u"today"_s},
         {u"001"_s, u"002"_s, u"003"_s, u"004"_s}},
        {"delete the newest: its number is free again",
         three + QStringList{u"delete 003"_s, u"today"_s},
         {u"001"_s, u"002"_s, u"003"_s, u"003"_s}},
        {"saved today with yesterday's date", {u"yesterday"_s, u"today"_s}, {u"001"_s, u"002"_s}},
        {"dated another day while today holds 001-003",
         three + QStringList{u"other"_s},
         {u"001"_s, u"002"_s, u"003"_s, u"004"_s}},
        // Where the counted number is free it is kept, even below the highest.
        {"free counted numbers in a gap are kept",
         {u"seed 5"_s, u"delete 002"_s, u"delete 003"_s, u"delete 004"_s, u"today"_s, u"today"_s, u"today"_s},
         {u"003"_s, u"004"_s, u"006"_s}},
        {"a number stored twice before is not given out a third time",
         {u"seed 3"_s, u"copy 003"_s, u"delete 001"_s, u"delete 002"_s, u"today"_s},
         {u"004"_s}},
        {"padding 009 to 010", {u"seed 8"_s, u"today"_s, u"today"_s}, {u"009"_s, u"010"_s}},
        {"padding 099 to 100", {u"seed 98"_s, u"today"_s, u"today"_s}, {u"099"_s, u"100"_s}},
        {"padding 999 to 1000", {u"seed 998"_s, u"today"_s, u"today"_s}, {u"999"_s, u"1000"_s}},
        {"taken 009: one past the highest is 010", {u"seed 9"_s, u"delete 001"_s, u"today"_s}, {u"010"_s}},
        {"taken 999: one past the highest is 1000", {u"seed 999"_s, u"delete 001"_s, u"today"_s}, {u"1000"_s}},
        // As text "999" sorts above "1000".
        {"taken 1000: sequences compare as numbers", {u"seed 1000"_s, u"delete 001"_s, u"today"_s}, {u"1001"_s}},
    };
}

namespace {
// For "DLV-", 5 January 2024 and sequence 7 this gives DLV-20240105-007.
QString numberOn(const QString& prefix, const QDate& day, qint64 sequence)
{
    return prefix + day.toString(u"yyyyMMdd"_s) + u"-"_s + padSequence(sequence);
}

// Starts at 1, so a count of zero, which toInt() also gives for text that is no number, yields an
// empty list.
QStringList sequentialNumbers(const QString& prefix, const QDate& day, int count)
{
    QStringList numbers;
    for (int n = 1; n <= count; ++n)
        numbers.append(numberOn(prefix, day, n));
    return numbers;
}
} // namespace

// A failed QVERIFY2 or QCOMPARE returns from this function only, not from the test that called it.
void runNumberingCase(const NumberedKind& kind, const QStringList& steps, const QStringList& expected)
{
    const QDate day = QDate::currentDate();
    // Today's date heads the number even of rows dated yesterday or otherDate: the day of storing
    // counts, not the row's own date.
    const QString todayHead = kind.prefix + todayCompact() + u"-"_s;
    QStringList stored; // every row's number, in id order
    QStringList drawn;
    qsizetype nextExpected = 0;

    for (const QString& step : steps) {
        const QString verb = step.section(u' ', 0, 0);
        const QString argument = step.section(u' ', 1);
        if (verb == u"today"_s || verb == u"yesterday"_s || verb == u"other"_s) {
            QVERIFY2(nextExpected < expected.size(), qPrintable(u"no expected number for "_s + step));
            const QString want = todayHead + expected[nextExpected++];
            // The look-up must come before the insert, which uses up the number it announces.
            if (kind.preview)
                QCOMPARE(kind.preview(), want);
            const QString date = verb == u"today"_s ? today() : verb == u"yesterday"_s ? yesterday() : otherDate;
            const qint64 id = kind.insert(date);
            const QList<QVariantMap> row =
                selectSql(u"SELECT %1 AS no FROM %2 WHERE id=?"_s.arg(kind.numberColumn, kind.table), {id});
            QCOMPARE(row.size(), 1);
            QCOMPARE(row.first().value(u"no"_s).toString(), want);
            stored.append(want);
            drawn.append(want);
        } else if (verb == u"seed"_s || verb == u"seed-other"_s) {
            const bool onToday = verb == u"seed"_s;
            const QStringList numbers = sequentialNumbers(
                kind.prefix, onToday ? day : QDate::fromString(otherDate, Qt::ISODate), argument.toInt());
            kind.seed(onToday ? today() : otherDate, numbers);
            stored += numbers;
        } else if (verb == u"copy"_s) {
            const QString number = todayHead + argument;
            kind.seed(today(), {number});
            stored.append(number);
        } else if (verb == u"delete"_s) {
            const QString number = todayHead + argument;
            // Where a number is held twice the lowest id goes, which matches removeOne() below: it
            // takes the first entry of a list kept in id order.
            const QList<QVariantMap> victim = selectSql(
                u"SELECT id FROM %1 WHERE %2=? ORDER BY id LIMIT 1"_s.arg(kind.table, kind.numberColumn), {number});
            QCOMPARE(victim.size(), 1);
            kind.remove(victim.first().value(u"id"_s).toLongLong());
            stored.removeOne(number);
        } else {
            QFAIL(qPrintable(u"unknown step "_s + step));
        }
    }
    // Catches a case that lists more numbers than its steps draw.
    QCOMPARE(nextExpected, expected.size());

    QStringList inTable;
    // Comparing the leading characters takes the prefix literally, with none of the wildcards LIKE
    // would see.
    const QString ofPrefix =
        u"SELECT %1 AS no FROM %2 WHERE substr(%1, 1, ?)=? ORDER BY id"_s.arg(kind.numberColumn, kind.table);
    for (const QVariantMap& row : selectSql(ofPrefix, {qint64(kind.prefix.size()), kind.prefix}))
        inTable.append(row.value(u"no"_s).toString());
    QCOMPARE(inTable, stored);
    // Only drawn numbers must be unique, since "copy" stores a number twice on purpose. None left
    // is fine too, as a later step may have deleted the row.
    for (const QString& number : std::as_const(drawn))
        QVERIFY2(inTable.count(number) <= 1, qPrintable(number + u" is held by more than one row"_s));
}

} // namespace TestSupport
