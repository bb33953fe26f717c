/*
 * Checks the business number helpers against tables of typed text: what counts as valid, how a
 * number is written out and when a warning is due. Qt Test runs a _data slot first, then calls the
 * slot of the same name once per row, where QFETCH takes the columns by name. Validity and
 * formatting are judged on the same rows because a number can be grouped with hyphens and still be
 * invalid.
 */
#include "core/business_number.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestBusinessNumber : public QObject {
    Q_OBJECT
private slots:
    void check_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("formatted");
        // Weights 1 3 7 1 3 7 1 3 5 give 1+6+28+8+3+0+0+27+45 = 118; the 4 tens of 9·5 make it
        // 122, so the check digit is 10 - 2 = 8.
        QTest::newRow("valid, hyphens") << u"124-81-00998"_s << true << u"124-81-00998"_s;
        QTest::newRow("valid, digits only") << u"2208162517"_s << true << u"220-81-62517"_s;
        QTest::newRow("valid, blanks") << u" 220 81 62517 "_s << true << u"220-81-62517"_s;
        // A sum of 0 asks for check digit 0, not 10.
        QTest::newRow("all zeros") << u"000-00-00000"_s << true << u"000-00-00000"_s;
        // d9 = 2: 2·5 = 10 adds its tens, 1; without that term the check digit would be 8.
        QTest::newRow("d9 = 2") << u"123-45-67829"_s << true << u"123-45-67829"_s;
        QTest::newRow("d9 = 2, without the tens term") << u"123-45-67828"_s << false << u"123-45-67828"_s;
        // d9 = 9: 9·5 = 45 adds 4; without it the check digit would be 1.
        QTest::newRow("d9 = 9") << u"9999999997"_s << true << u"999-99-99997"_s;
        QTest::newRow("d9 = 9, without the tens term") << u"9999999991"_s << false << u"999-99-99991"_s;
        QTest::newRow("wrong check digit") << u"124-81-00999"_s << false << u"124-81-00999"_s;
        // Without exactly ten digits there is nothing to group, so the text comes back as typed.
        QTest::newRow("nine digits") << u"124-81-0099"_s << false << u"124-81-0099"_s;
        QTest::newRow("eleven digits") << u"124-81-009981"_s << false << u"124-81-009981"_s;
        QTest::newRow("letter inside") << u"124-81-0O998"_s << false << u"124-81-0O998"_s;
        QTest::newRow("other separator") << u"124.81.00998"_s << false << u"124.81.00998"_s;
        QTest::newRow("empty") << QString() << false << QString();
    }
    void check()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, formatted);
        QCOMPARE(BusinessNumber::isValid(text), valid);
        QCOMPARE(BusinessNumber::format(text), formatted);
    }

    // Each weight is prime to ten, so any change of a single digit of a valid number breaks the check.
    void singleDigitChanges_data()
    {
        QTest::addColumn<QString>("number");
        QTest::newRow("124-81-00998") << u"1248100998"_s;
        QTest::newRow("123-45-67829") << u"1234567829"_s;
        QTest::newRow("999-99-99997") << u"9999999997"_s;
    }
    void singleDigitChanges()
    {
        QFETCH(QString, number);
        // From an invalid start the loop below would prove nothing.
        QVERIFY(BusinessNumber::isValid(number));
        for (int position = 0; position < 10; ++position) {
            // Steps 1 to 9 modulo ten reach the nine other digits: from 8, step 3 gives 1. In the
            // ninth place, 5d plus its tens ends in 0, 5, 1, 6, 2, 7, 3, 8, 4, 9 for d = 0 to 9,
            // so no two digits collide.
            for (int step = 1; step < 10; ++step) {
                QString changed = number;
                changed[position] = QChar(u'0' + (number.at(position).digitValue() + step) % 10);
                QVERIFY2(!BusinessNumber::isValid(changed), qPrintable(changed));
            }
        }
    }

    void needsWarning_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("warn");
        // Empty text is not valid, yet it brings no warning.
        QTest::newRow("nothing typed") << QString() << false;
        QTest::newRow("blanks only") << u"   "_s << false;
        QTest::newRow("incomplete") << u"124-81"_s << true;
        QTest::newRow("valid") << u"124-81-00998"_s << false;
    }
    void needsWarning()
    {
        QFETCH(QString, text);
        QFETCH(bool, warn);
        QCOMPARE(BusinessNumber::needsWarning(text), warn);
    }

    void digits()
    {
        // Hangul is dropped here along with the hyphens.
        QCOMPARE(BusinessNumber::digits(u"사업자 124-81-00998"_s), u"1248100998"_s);
        QCOMPARE(BusinessNumber::digits(u"-"_s), QString());
    }
};

QTEST_APPLESS_MAIN(TestBusinessNumber)
#include "test_business_number.moc"
