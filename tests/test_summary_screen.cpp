/*
 * Checks the tax summary screen as its user sees it: the table, the cards, the caption and the
 * title are compared as finished text. A test first writes its invoices, then opens the screen and
 * waits for the first load, because that load is what reads them. Choosing in the combo boxes
 * changes only the caption and the title; the search button starts the next load, and a signal spy
 * counts the loads so that a test can wait for one or prove that none happened. All dates are
 * built from the current year, which the screen selects when it opens. Invoices and partners are
 * deleted before each test.
 */
#include "core/utils.h"
#include "db/db_helper.h"
#include "support/test_support.h"
#include "ui/invoices/summary_screen.h"
#include "ui/invoices/summary_table_model.h"
#include "widgets/card.h"
#include "widgets/data_table.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using namespace TestSupport;

namespace {
using enum SummaryTableModel::Column;

// Read once, so that the invoices and the expected captions of a run name the same year.
const QString year = QString::number(QDate::currentDate().year());

// A date of the current year, "MM-dd" given.
QString day(const QString& monthDay)
{
    return year + u"-"_s + monthDay;
}

// The cards in the order shown, each as label=value, so one comparison covers number, order and
// content. An empty row of cards gives an empty list.
QStringList cardTexts(SummaryScreen* screen)
{
    QStringList texts;
    for (SummaryCard* card : screen->findChild<SummaryCardRow*>()->cards())
        texts << card->label() + u"="_s + card->value();
    return texts;
}

// The double spaces around the bar and before the bracket belong to the text, which is compared
// exactly.
QString caption(const QString& from, const QString& to, const QString& title)
{
    return u"조회 기간: "_s + from + u" ~ "_s + to + u"  |  "_s + title + u"  (발행 완료 건 — 종이·전자)"_s;
}
} // namespace

class TestSummaryScreen : public QObject {
    Q_OBJECT
    FreshDocumentsDir m_documents;

    // Opens the screen and waits for its first load; nullptr when it never comes.
    SummaryScreen* openScreen(QWidget& host, QSignalSpy*& spy)
    {
        // The spy comes back through the reference and search() counts on it later, so a test
        // keeps it together with the screen.
        return openScreenAndWaitForLoad<SummaryScreen>(host, spy, {1200, 760});
    }

    // The boxes are found by object name, so renaming one in the screen means renaming it here.
    QComboBox* combo(SummaryScreen* screen, const QString& name) { return screen->findChild<QComboBox*>(name); }

    // Presses "조회" and waits for that load.
    bool search(SummaryScreen* screen, QSignalSpy* spy)
    {
        // Taken before the click, since the load ends later on its own. Waiting for exactly one
        // more also keeps the first load from being taken for this one.
        const qsizetype before = spy->count();
        clickButton(screen, u"searchButton"_s);
        return QTest::qWaitFor([&] { return spy->count() == before + 1; });
    }

private slots:
    void initTestCase() { QVERIFY(m_documents.use()); }
    void init()
    {
        // Invoices carry partner ids, so they go before the partners they point to.
        deleteAllInvoices();
        deleteAllPartners();
    }

    // The choice is the ten years 2020 to 2029, with the current year added when it lies outside.
    void yearOptions_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<int>("count");
        QTest::newRow("inside") << 2025 << u"2020"_s << u"2029"_s << 10;
        // Only the year itself is added, not the gap: 2020 to 2029 and 2031 make 11 entries, where
        // a filled range would have 12.
        QTest::newRow("after") << 2031 << u"2020"_s << u"2031"_s << 11;
        QTest::newRow("before") << 2019 << u"2019"_s << u"2029"_s << 11;
    }
    void yearOptions()
    {
        QFETCH(int, current);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(int, count);
        const QStringList years = SummaryScreen::yearOptions(current);
        QCOMPARE(years.size(), count);
        QCOMPARE(years.first(), first);
        QCOMPARE(years.last(), last);
        QVERIFY(years.contains(QString::number(current)));
        // A year added at either end must land in its place; four-digit years sort the same as
        // text and as numbers.
        QVERIFY(std::is_sorted(years.begin(), years.end()));
    }

    void opensWithFirstQuarterSalesPerPartner()
    {
        const qint64 alpha = addPartner(u"가나상사"_s, u"111-11-11111"_s);
        // Has no registration number, so its cell must show a dash.
        const qint64 beta = addPartner(u"다라물산"_s);
        // The first day of the quarter, and the zero-rated invoice below is on its last: both ends
        // of the range count.
        addInvoice({.date = day(u"01-01"_s), .supply = 100000, .partner = alpha, .issueType = u"종이"_s});
        addInvoice(
            {.date = day(u"03-31"_s), .supply = 50000, .partner = alpha, .type = u"영세"_s, .issueType = u"전자"_s});
        addInvoice({.date = day(u"02-10"_s), .supply = 30000, .partner = beta, .issueType = u"종이"_s});
        // None of these count: exempt, purchase, not issued, next quarter, last year.
        addInvoice(
            {.date = day(u"02-10"_s), .supply = 7000, .partner = alpha, .type = u"면세"_s, .issueType = u"종이"_s});
        addInvoice({.date = day(u"02-10"_s),
                    .supply = 7000,
                    .partner = alpha,
                    .direction = u"매입"_s,
                    .issueType = u"종이"_s});
        // Matches in date, direction and type, so only the issue state can keep it out.
        addInvoice({.date = day(u"02-10"_s), .supply = 7000, .partner = alpha, .issueType = u"미발행"_s});
        // One day past the quarter.
        addInvoice({.date = day(u"04-01"_s), .supply = 7000, .partner = alpha, .issueType = u"종이"_s});
        addInvoice({.date = QString::number(year.toInt() - 1) + u"-02-10"_s,
                    .supply = 7000,
                    .partner = alpha,
                    .issueType = u"종이"_s});

        QWidget host;
        QSignalSpy* spy = nullptr;
        auto* screen = openScreen(host, spy);
        QVERIFY(screen);
        // Watches the model from here to the end of the test and reports a broken index or signal
        // as a test failure.
        QAbstractItemModelTester tester(screen->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(combo(screen, u"yearComboBox"_s)->currentText(), year);
        QCOMPARE(combo(screen, u"periodComboBox"_s)->currentText(), u"1기예정"_s);
        QCOMPARE(combo(screen, u"directionComboBox"_s)->currentText(), u"매출"_s);
        QCOMPARE(combo(screen, u"kindComboBox"_s)->currentText(), u"세금계산서"_s);
        QCOMPARE(screen->findChild<QLabel*>(u"periodCaptionLabel"_s)->text(),
                 caption(day(u"01-01"_s), day(u"03-31"_s), u"매출처별 세금계산서 합계표"_s));
        QCOMPARE(screen->findChild<QLabel*>(u"tableTitleLabel"_s)->text(),
                 year + u"년 1기예정  매출처별 세금계산서 합계표"_s);

        DataTable* table = screen->table();
        // Two partners and the row of totals, which is part of the model.
        QCOMPARE(table->model()->rowCount(), 3);
        // Supply 100,000 + 50,000. The tax is 10,000 from the first invoice alone, as the
        // zero-rated one adds supply but no tax.
        QCOMPARE(rowTexts(table->model(), 0),
                 QStringList({u"가나상사"_s, u"111-11-11111"_s, u"2"_s, u"150,000"_s, u"10,000"_s, u"160,000"_s}));
        QCOMPARE(rowTexts(table->model(), 1),
                 QStringList({u"다라물산"_s, u"-"_s, u"1"_s, u"30,000"_s, u"3,000"_s, u"33,000"_s}));
        // The partner rows added up: 2 + 1 invoices, 150,000 + 30,000 supply and 10,000 + 3,000
        // tax.
        QCOMPARE(rowTexts(table->model(), 2),
                 QStringList({u"합계"_s, QString(), u"3"_s, u"180,000"_s, u"13,000"_s, u"193,000"_s}));
        const QModelIndex grandTotal = table->model()->index(2, Grand);
        QCOMPARE(grandTotal.data(Qt::BackgroundRole).value<QColor>(), QColor(0xF0, 0xF4, 0xFF));
        QCOMPARE(grandTotal.data(Qt::ForegroundRole).value<QColor>(), QColor(0x0D, 0x6E, 0xFD));
        QCOMPARE(grandTotal.data(Qt::FontRole).value<QFont>().weight(), QFont::Bold);
        // The raw value is the number behind the text "193,000", without the separator.
        QCOMPARE(grandTotal.data(DataTableModel::RawValueRole).toLongLong(), 193000);
        QCOMPARE(grandTotal.data(Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignRight | Qt::AlignVCenter);

        QVERIFY(screen->findChild<SummaryCardRow*>()->isVisible());
        // The cards repeat the row of totals, so the two must not drift apart.
        QCOMPARE(cardTexts(screen), QStringList({u"총 건수=3건"_s, u"공급가액 합계=180,000"_s, u"세액 합계=13,000"_s,
                                                 u"합계금액=193,000"_s}));
        QCOMPARE(screen->findChild<SummaryCardRow*>()->card(3)->valueColor(), QColor(0x0D, 0x6E, 0xFD));
    }

    void searchCoversTheChosenRangeOnly_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("supply");
        // The expected supply is the sum of two boundary days: here 10 + 20 for April 1 and June
        // 30.
        QTest::newRow("1기확정") << u"1기확정"_s << u"매출"_s << u"세금계산서"_s << u"04-01"_s << u"06-30"_s << u"2"_s
                                 << u"30"_s;
        QTest::newRow("2기예정") << u"2기예정"_s << u"매출"_s << u"세금계산서"_s << u"07-01"_s << u"09-30"_s << u"2"_s
                                 << u"300"_s;
        QTest::newRow("2기확정") << u"2기확정"_s << u"매출"_s << u"세금계산서"_s << u"10-01"_s << u"12-31"_s << u"2"_s
                                 << u"3,000"_s;
        // Of the two purchases on May 15 only the exempt one belongs to this kind; with the
        // taxable one the supply would be 940,000.
        QTest::newRow("매입 계산서") << u"1기확정"_s << u"매입"_s << u"계산서"_s << u"04-01"_s << u"06-30"_s << u"1"_s
                                     << u"40,000"_s;
    }
    void searchCoversTheChosenRangeOnly()
    {
        QFETCH(QString, period);
        QFETCH(QString, direction);
        QFETCH(QString, kind);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, count);
        QFETCH(QString, supply);
        // Sales on the first and last day of every quarter, 1, 2, 10, 20, 100, ... won.
        const QStringList days = {u"01-01"_s, u"03-31"_s, u"04-01"_s, u"06-30"_s,
                                  u"07-01"_s, u"09-30"_s, u"10-01"_s, u"12-31"_s};
        qint64 supplyOfDay = 1;
        // Multiplying by 2 and 5 in turn gives each quarter its own decimal digit: 3, 30, 300 and
        // 3,000. A day taken from a neighbour shows in the sum, as March 31 counted in the second
        // quarter would make it 32.
        for (int i = 0; i < days.size(); ++i) {
            addInvoice({.date = day(days.at(i)), .supply = supplyOfDay, .issueType = u"종이"_s});
            supplyOfDay *= i % 2 == 0 ? 2 : 5;
        }
        addInvoice({.date = day(u"05-15"_s),
                    .supply = 40000,
                    .type = u"면세"_s,
                    .direction = u"매입"_s,
                    .issueType = u"종이"_s});
        addInvoice({.date = day(u"05-15"_s), .supply = 900000, .direction = u"매입"_s, .issueType = u"종이"_s});

        QWidget host;
        QSignalSpy* spy = nullptr;
        auto* screen = openScreen(host, spy);
        QVERIFY(screen);
        // The invoices have no partner and share row 0, so row 1 holds the totals: 1 + 2.
        QCOMPARE(cellText(screen->model(), 1, Supply), u"3"_s); // January to March first
        combo(screen, u"periodComboBox"_s)->setCurrentText(period);
        combo(screen, u"directionComboBox"_s)->setCurrentText(direction);
        combo(screen, u"kindComboBox"_s)->setCurrentText(kind);
        // The choices above have not loaded anything yet; the rows checked below come from this
        // search.
        QVERIFY(search(screen, spy));

        QCOMPARE(screen->findChild<QLabel*>(u"periodCaptionLabel"_s)->text(),
                 caption(day(from), day(to), direction + u"처별 "_s + kind + u" 합계표"_s));
        // One row for all invoices without a partner and one for the totals.
        QCOMPARE(screen->model()->rowCount(), 2);
        QCOMPARE(cellText(screen->model(), 0, Name), u"(거래처 없음)"_s);
        QCOMPARE(cellText(screen->model(), 1, Count), count);
        QCOMPARE(cellText(screen->model(), 1, Supply), supply);
    }

    void choosingChangesCaptionAndTitleButNotRows()
    {
        // One taxable and one exempt invoice with different partners, so the name in row 0 tells
        // which kind was loaded.
        addInvoice(
            {.date = day(u"02-01"_s), .supply = 10000, .partner = addPartner(u"과세처"_s), .issueType = u"종이"_s});
        addInvoice({.date = day(u"02-01"_s),
                    .supply = 20000,
                    .partner = addPartner(u"면세처"_s),
                    .type = u"면세"_s,
                    .issueType = u"종이"_s});

        QWidget host;
        QSignalSpy* spy = nullptr;
        auto* screen = openScreen(host, spy);
        QVERIFY(screen);
        QCOMPARE(cellText(screen->model(), 0, Name), u"과세처"_s);

        combo(screen, u"kindComboBox"_s)->setCurrentText(u"계산서"_s);
        QCOMPARE(screen->findChild<QLabel*>(u"periodCaptionLabel"_s)->text(),
                 caption(day(u"01-01"_s), day(u"03-31"_s), u"매출처별 계산서 합계표"_s));
        QCOMPARE(screen->findChild<QLabel*>(u"tableTitleLabel"_s)->text(),
                 year + u"년 1기예정  매출처별 계산서 합계표"_s);
        // The worker runs requests in order: once this one is through, a load started by the choice would be too.
        DbHelper::getPartners().waitForFinished();
        // A finished load reaches the screen through the event loop. Without this the count below
        // could still be 1 although a load had run.
        QCoreApplication::processEvents();
        // Only the load at opening.
        QCOMPARE(spy->count(), 1);
        // Caption and title already name the new kind here, while the rows and cards still belong
        // to the last search.
        QCOMPARE(cellText(screen->model(), 0, Name), u"과세처"_s);
        QCOMPARE(cardTexts(screen).first(), u"총 건수=1건"_s);

        // The same choice with a search now brings the exempt partner, so the rows above were kept
        // because nobody searched and not because the choice was lost.
        QVERIFY(search(screen, spy));
        QCOMPARE(cellText(screen->model(), 0, Name), u"면세처"_s);
        QCOMPARE(cellText(screen->model(), 0, Supply), u"20,000"_s);
    }

    void partnerlessCorrectionsAndNotIssued()
    {
        const qint64 partner = addPartner(u"가나상사"_s);
        addInvoice({.date = day(u"01-10"_s), .supply = 100000, .partner = partner, .issueType = u"종이"_s});
        addInvoice({.date = day(u"02-10"_s),
                    .supply = -40000,
                    .partner = partner,
                    .issueType = u"전자"_s}); // an issued correction
        // A correction that was not issued stays out; counted, it would turn the partner's 60,000
        // into -39,000.
        addInvoice({.date = day(u"02-11"_s), .supply = -99000, .partner = partner, .issueType = u"미발행"_s});
        addInvoice({.date = day(u"01-20"_s), .supply = 5000, .issueType = u"종이"_s});
        // Zero-rated, and grouped with the taxable invoice above because neither has a partner.
        addInvoice({.date = day(u"03-20"_s), .supply = 6000, .type = u"영세"_s, .issueType = u"종이"_s});

        QWidget host;
        QSignalSpy* spy = nullptr;
        auto* screen = openScreen(host, spy);
        QVERIFY(screen);
        DataTable* table = screen->table();
        QCOMPARE(table->model()->rowCount(), 3);
        // 5,000 + 6,000 supply, but tax on the first alone: 500. The group without a partner comes
        // before the named one.
        QCOMPARE(rowTexts(table->model(), 0),
                 QStringList({u"(거래처 없음)"_s, u"-"_s, u"2"_s, u"11,000"_s, u"500"_s, u"11,500"_s}));
        // The issued correction counts as an invoice of its own and lowers the amounts: 2
        // invoices, 100,000 - 40,000 supply and 10,000 - 4,000 tax.
        QCOMPARE(rowTexts(table->model(), 1),
                 QStringList({u"가나상사"_s, u"-"_s, u"2"_s, u"60,000"_s, u"6,000"_s, u"66,000"_s}));
        QCOMPARE(rowTexts(table->model(), 2),
                 QStringList({u"합계"_s, QString(), u"4"_s, u"71,000"_s, u"6,500"_s, u"77,500"_s}));
        QCOMPARE(cardTexts(screen), QStringList({u"총 건수=4건"_s, u"공급가액 합계=71,000"_s, u"세액 합계=6,500"_s,
                                                 u"합계금액=77,500"_s}));
    }

    void withoutRowsPlaceholderAndNoCards()
    {
        // The books are not empty, yet nothing in them counts, which must look the same as having
        // no invoices.
        addInvoice({.date = day(u"02-10"_s), .supply = 7000, .issueType = u"미발행"_s});
        QWidget host;
        QSignalSpy* spy = nullptr;
        auto* screen = openScreen(host, spy);
        QVERIFY(screen);
        DataTable* table = screen->table();
        // No row of totals either: a row of zeros would keep the placeholder from showing.
        QCOMPARE(table->model()->rowCount(), 0);
        QCOMPARE(shownPlaceholder(screen->model()), u"조회된 내역이 없습니다."_s);
        QVERIFY(!screen->findChild<SummaryCardRow*>()->isVisible());
        // The cards are gone and not merely hidden, so old figures cannot come back with the row.
        QVERIFY(screen->findChild<SummaryCardRow*>()->cards().isEmpty());
    }
};

// The screen is made of widgets, so this needs the full application object and not the guiless
// one.
QTEST_MAIN(TestSummaryScreen)
#include "test_summary_screen.moc"
