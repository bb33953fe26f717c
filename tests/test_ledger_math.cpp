// The ledger arithmetic: which receipt belongs to whom, the running balance, and the age of what is unpaid.
#include "core/ledger.h"

#include <QtTest>

#include <limits>

using namespace Qt::Literals::StringLiterals;
using Ledger::EntryKind;

namespace {
// Builds a complete invoice row from the few values a test varies; left alone, the defaults give a
// 청구 sales invoice. Only `id`, `date` and `total` must be passed.
Ledger::InvoiceLine invoice(qint64 id, const QString& date, qint64 total, const QString& bill = u"청구"_s,
                            const QString& direction = u"매출"_s, const QString& memo = {})
{
    Ledger::InvoiceLine line;
    line.id = id;
    line.date = date;
    line.direction = direction;
    line.billType = bill;
    line.issueType = u"전자"_s;
    line.total = total;
    // Splits a total that includes 10 % tax: 110000 gives supply 100000 and tax 10000. Dividing
    // before multiplying keeps the largest qint64 from overflowing in the overflow test, and
    // taking the tax as the remainder makes supply plus tax equal the total even when 11 does not
    // divide it.
    line.supply = total / 11 * 10;
    line.tax = total - line.supply;
    line.memo = memo;
    return line;
}

// Builds a receipt that carries its whole total as supply. Without a `bizNo` it can be matched by
// name alone, which most tests here rely on.
Ledger::Receipt receipt(qint64 id, const QString& date, qint64 total, const QString& name = u"가나상사"_s,
                        const QString& bizNo = {})
{
    Ledger::Receipt r;
    r.id = id;
    r.date = date;
    r.docNo = u"RCP-%1"_s.arg(id);
    r.customerName = name;
    r.customerBizNo = bizNo;
    r.total = r.supply = total;
    return r;
}

// Turns an absent amount, the ledger's mark for a sum that does not fit qint64, into text, so that
// an overflow shows up in the compared rows like any other value.
QString amount(const std::optional<qint64>& value)
{
    return value ? QString::number(*value) : u"범위 초과"_s;
}

// "kind charge/payment=balance" per row; an absent charge or payment reads "-".
QStringList describe(const Ledger::PartnerLedger& ledger)
{
    // The five texts are filled in by one `arg` call, so a percent sign inside a value is not
    // taken for a place marker. The date leads each row, which makes the row order part of what is
    // compared.
    QStringList out;
    for (const Ledger::Entry& e : ledger.entries) {
        out << u"%1 %2 %3/%4=%5"_s.arg(e.date, Ledger::kindText(e), e.hasCharge ? amount(e.charge) : u"-"_s,
                                       e.hasPayment ? amount(e.payment) : u"-"_s, amount(e.balance));
    }
    return out;
}
} // namespace

// Each test feeds small hand-made lists to the functions of `Ledger` and compares whole results.
// No state is kept between tests, so they can run in any order or alone.
class TestLedgerMath : public QObject {
    Q_OBJECT

private slots:
    void matchesReceipts_data()
    {
        QTest::addColumn<QString>("partnerName");
        QTest::addColumn<QString>("partnerNo");
        QTest::addColumn<QString>("receiptName");
        QTest::addColumn<QString>("receiptNo");
        QTest::addColumn<int>("expected");
        const int none = int(Ledger::Match::None), byName = int(Ledger::Match::ByName),
                  byNumber = int(Ledger::Match::ByNumber);
        // Only digits count in a business number: 123-45-67890 and 1234567890 are the same one,
        // and it outweighs the differing name.
        QTest::newRow("same digits, other name")
            << u"가나상사"_s << u"123-45-67890"_s << u"(주)가나"_s << u"1234567890"_s << byNumber;
        // When both sides have a number, the numbers decide. One differing digit means no match,
        // although the names are equal.
        QTest::newRow("other digits, same name")
            << u"가나상사"_s << u"123-45-67890"_s << u"가나상사"_s << u"123-45-67891"_s << none;
        // With a number missing on either side the name decides, here after the blanks around it
        // are dropped.
        QTest::newRow("receipt without number")
            << u"가나상사"_s << u"123-45-67890"_s << u"  가나상사 "_s << QString() << byName;
        QTest::newRow("partner without number")
            << u"가나상사"_s << QString() << u"가나상사"_s << u"999-99-99999"_s << byName;
        // 가나 is the beginning of 가나상사, so a comparison by prefix or by part would wrongly match
        // here.
        QTest::newRow("no number, other name") << u"가나상사"_s << QString() << u"가나"_s << QString() << none;
        // Trimmed, both names are empty and therefore equal; without a rule of its own for blanks,
        // a nameless receipt would go to any nameless partner.
        QTest::newRow("blank names never match") << u" "_s << QString() << u""_s << QString() << none;
    }
    void matchesReceipts()
    {
        QFETCH(QString, partnerName);
        QFETCH(QString, partnerNo);
        QFETCH(QString, receiptName);
        QFETCH(QString, receiptNo);
        QFETCH(int, expected);
        const Ledger::PartnerKey partner{1, partnerName, partnerNo};
        QCOMPARE(int(Ledger::match(partner, receipt(1, u"2026-01-01"_s, 1, receiptName, receiptNo))), expected);
    }

    // Each receipt goes to one partner: a number match first, else the first partner of that name.
    void assignsEachReceiptOnce()
    {
        const QList<Ledger::PartnerKey> partners{{1, u"가나상사"_s, {}},
                                                 {2, u"가나상사"_s, {}},
                                                 {3, u"다라상사"_s, u"111-22-33333"_s},
                                                 {4, u"다라상사"_s, {}}};
        const QList<Ledger::Receipt> receipts{
            receipt(1, {}, 1, u"가나상사"_s), receipt(2, {}, 1, u"다라상사"_s, u"1112233333"_s),
            receipt(3, {}, 1, u"다라상사"_s, u"999-99-99999"_s), receipt(4, {}, 1, u"마바상사"_s)};
        // The results are positions in `partners`, not ids. Receipt 1 takes the first of two equal
        // names (0), receipt 2 matches by number (2), receipt 3 is turned away by partner 3's
        // different number and falls to the numberless namesake (3), and receipt 4 finds nobody
        // (-1).
        QCOMPARE(Ledger::assignReceipts(partners, receipts), (QList<int>{0, 2, 3, -1}));
    }

    // The rules on one small history: an opening balance, a 청구 invoice paid in two receipts, a 영수 invoice, a
    // purchase, a correction, and rows after the period left out.
    void buildsRunningBalance()
    {
        const QList<Ledger::InvoiceLine> invoices{
            invoice(1, u"2026-01-20"_s, 50000),
            invoice(2, u"2026-02-03"_s, 110000),
            invoice(3, u"2026-02-05"_s, 33000, u"영수"_s),
            invoice(4, u"2026-02-06"_s, 22000, u"청구"_s, u"매입"_s),
            invoice(5, u"2026-02-10"_s, 220000, u"청구"_s, u"매출"_s, u"2월분"_s),
            invoice(6, u"2026-02-12"_s, -220000, u"청구"_s, u"매출"_s, u"[수정:환입] 2월분"_s),
            invoice(7, u"2026-03-01"_s, 5000),
        };
        const QList<Ledger::Receipt> receipts{receipt(10, u"2026-01-25"_s, 20000), receipt(11, u"2026-02-03"_s, 60000),
                                              receipt(12, u"2026-02-20"_s, 50000)};
        // Rows before 1 February fold into the opening balance: 50000 invoiced less 20000 received
        // is 30000. On 3 February the invoice comes before the receipt of the same day. The 영수
        // invoice counts as charge and payment at once, so the balance stays at 80000, and the
        // purchase counts as neither.
        const Ledger::PartnerLedger ledger = Ledger::build(invoices, receipts, u"2026-02-01"_s, u"2026-02-28"_s);
        QCOMPARE(describe(ledger), (QStringList{
                                       u"2026-02-01 전기이월 -/-=30000"_s,
                                       u"2026-02-03 매출 110000/-=140000"_s,
                                       u"2026-02-03 입금 -/60000=80000"_s,
                                       u"2026-02-05 매출 33000/33000=80000"_s,
                                       u"2026-02-06 매입 -/-=80000"_s,
                                       u"2026-02-10 매출 220000/-=300000"_s,
                                       u"2026-02-12 매출 -220000/-=80000"_s,
                                       u"2026-02-20 입금 -/50000=30000"_s,
                                       u"2026-02-28 합계 143000/143000=30000"_s,
                                   }));
        QCOMPARE(ledger.opening, std::optional<qint64>(30000));
        QCOMPARE(ledger.closing, std::optional<qint64>(30000));
    }

    // Once a sum leaves the range of qint64 it stays absent: the later payment of 5 must not bring
    // back a number that looks valid. The payment total is summed apart from the charges and still
    // reads 5.
    void showsOverflowInsteadOfANumber()
    {
        constexpr qint64 max = std::numeric_limits<qint64>::max();
        const QList<Ledger::InvoiceLine> invoices{invoice(1, u"2026-02-01"_s, max), invoice(2, u"2026-02-02"_s, 1)};
        const Ledger::PartnerLedger ledger =
            Ledger::build(invoices, {receipt(3, u"2026-02-03"_s, 5)}, u"2026-01-01"_s, u"2026-12-31"_s);
        QCOMPARE(describe(ledger).mid(1), (QStringList{
                                              u"2026-02-01 매출 %1/-=%1"_s.arg(max),
                                              u"2026-02-02 매출 1/-=범위 초과"_s,
                                              u"2026-02-03 입금 -/5=범위 초과"_s,
                                              u"2026-12-31 합계 범위 초과/5=범위 초과"_s,
                                          }));
        // On 1 March the invoices are 28 and 27 days old, so both fall into band 0 and overflow it
        // together.
        const Ledger::Aging aging = Ledger::age(invoices, {}, QDate(2026, 3, 1));
        QCOMPARE(aging.balance, std::nullopt);
        QCOMPARE(aging.bands[0], std::nullopt);
    }

    void bandsByAge_data()
    {
        QTest::addColumn<qint64>("days");
        QTest::addColumn<int>("band");
        // Both sides of each limit are tried: 30/31, 60/61 and 90/91. The first pair is spelled
        // out because the list's element type is deduced from it. The day count is converted for
        // its column, as test data must have the column's exact type.
        for (const auto& [days, band] : {std::pair{0, 0}, {30, 0}, {31, 1}, {60, 1}, {61, 2}, {90, 2}, {91, 3}})
            QTest::addRow("%d days", days) << qint64(days) << band;
    }
    void bandsByAge()
    {
        QFETCH(qint64, days);
        QFETCH(int, band);
        QCOMPARE(Ledger::bandOf(days), band);
    }

    // An invoice of 31 January is 30 days old on 2 March (February has 28 days), 31 on the 3rd.
    void agesAcrossMonthEnd_data()
    {
        QTest::addColumn<QDate>("asOf");
        QTest::addColumn<qint64>("ageDays");
        QTest::addColumn<int>("band");
        QTest::newRow("30 days") << QDate(2026, 3, 2) << qint64(30) << 0;
        QTest::newRow("31 days") << QDate(2026, 3, 3) << qint64(31) << 1;
        QTest::newRow("61 days") << QDate(2026, 4, 2) << qint64(61) << 2;
        QTest::newRow("91 days") << QDate(2026, 5, 2) << qint64(91) << 3;
        // An invoice dated later than `asOf` counts as 0 days old, not as a negative age.
        QTest::newRow("dated after asOf") << QDate(2026, 1, 1) << qint64(0) << 0;
    }
    void agesAcrossMonthEnd()
    {
        QFETCH(QDate, asOf);
        QFETCH(qint64, ageDays);
        QFETCH(int, band);
        const Ledger::Aging aging = Ledger::age({invoice(1, u"2026-01-31"_s, 70000)}, {}, asOf);
        QCOMPARE(aging.oldestUnpaidDate, u"2026-01-31"_s);
        QCOMPARE(aging.ageDays, ageDays);
        // Going through all bands also proves that the amount lands in one band and is not counted
        // in a second.
        for (int b = 0; b < Ledger::bandCount; ++b)
            QCOMPARE(aging.bands[b], std::optional<qint64>(b == band ? 70000 : 0));
    }

    // Receipts pay the oldest invoice first; a correction takes its own original out, not an older one; 영수
    // invoices and purchases are not aged.
    void paysOldestFirst()
    {
        const QList<Ledger::InvoiceLine> invoices{
            invoice(1, u"2026-01-05"_s, 100000),
            invoice(2, u"2026-02-10"_s, 200000, u"청구"_s, u"매출"_s, u"2월"_s),
            invoice(3, u"2026-03-20"_s, 300000),
            invoice(4, u"2026-03-25"_s, -200000, u"청구"_s, u"매출"_s, u"[수정:계약의 해제] 2월"_s),
            invoice(5, u"2026-03-26"_s, 44000, u"영수"_s),
            invoice(6, u"2026-01-02"_s, 999000, u"청구"_s, u"매입"_s),
        };
        // The purchase is the oldest row in the list, so if it were aged, the oldest unpaid date
        // would be 2 January. From 20 March to 10 April are 21 days, which puts the remaining
        // 250000 into band 0.
        const QList<Ledger::Receipt> receipts{receipt(1, u"2026-03-01"_s, 150000)};
        const Ledger::Aging aging = Ledger::age(invoices, receipts, QDate(2026, 4, 10));
        // 100,000 + 300,000 owed, 150,000 paid: the January invoice in full, 50,000 of March's.
        QCOMPARE(aging.balance, std::optional<qint64>(250000));
        QCOMPARE(aging.oldestUnpaidDate, u"2026-03-20"_s);
        QCOMPARE(aging.ageDays, qint64(21));
        QCOMPARE(aging.bands[0], std::optional<qint64>(250000));
        QCOMPARE(aging.bands[1], std::optional<qint64>(0));
        QCOMPARE(aging.bands[3], std::optional<qint64>(0));
    }

    void paidUpBalanceHasNoAge()
    {
        // 120000 received against 100000 leaves a credit of 20000. It shows as a negative balance,
        // while the bands stay at 0 and no unpaid date is given.
        const Ledger::Aging aging = Ledger::age({invoice(1, u"2026-01-05"_s, 100000)},
                                                {receipt(1, u"2026-01-06"_s, 120000)}, QDate(2026, 6, 1));
        QCOMPARE(aging.balance, std::optional<qint64>(-20000));
        QVERIFY(aging.oldestUnpaidDate.isEmpty());
        for (int b = 0; b < Ledger::bandCount; ++b)
            QCOMPARE(aging.bands[b], std::optional<qint64>(0));
    }

    void totalsAcrossPartners()
    {
        constexpr qint64 max = std::numeric_limits<qint64>::max();
        Ledger::Receivable a, b;
        a.aging.balance = 100;
        a.aging.bands = {100, 0, 0, 0};
        b.aging.balance = 250;
        b.aging.bands = {50, 0, 0, 200};
        Ledger::Receivable total = Ledger::totalOf({a, b});
        QVERIFY(total.isTotal);
        QCOMPARE(total.aging.balance, std::optional<qint64>(350));
        QCOMPARE(total.aging.bands[0], std::optional<qint64>(150));
        QCOMPARE(total.aging.bands[3], std::optional<qint64>(200));
        b.aging.bands[3] = max;
        // The largest qint64 plus two zeros still fits, so the band keeps its number. Adding 100
        // to that value in band 0 afterwards does not, and the band becomes absent.
        total = Ledger::totalOf({a, b, a});
        QCOMPARE(total.aging.bands[3], std::optional<qint64>(max));
        b.aging.bands[0] = max;
        QCOMPARE(Ledger::totalOf({a, b}).aging.bands[0], std::nullopt);
    }
};

// Runs on a core application without a GUI, so the test needs no display.
QTEST_GUILESS_MAIN(TestLedgerMath)
#include "test_ledger_math.moc"
