// "거래처원장": a small fixture of invoices and receipts, built by hand, read back from the screen, the workbook and
// the PDF line by line, and the receivables' bands on the days around a boundary.
#include "core/paths.h"
#include "db/db_helper.h"
#include "services/output/ledger_pdf.h"
#include "support/test_support.h"
#include "ui/common/excel_export.h"
#include "ui/partners/ledger_receipt_table_model.h"
#include "ui/partners/ledger_table_model.h"
#include "ui/partners/partner_ledger_screen.h"
#include "ui/partners/receivable_table_model.h"
#include "ui/shell/menu.h"
#include "widgets/data_table.h"
#include "widgets/date_box.h"
#include "widgets/filter_combo_box.h"
#include "widgets/period_filter.h"

#include <QAbstractItemModelTester>
#include <QDialog>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <limits>

using namespace Qt::Literals::StringLiterals;
using namespace TestSupport;

namespace {
// The ledger tests use this month. January's invoice lies before it and has to appear as the
// opening balance.
const QString periodFrom = u"2026-02-01"_s;
const QString periodTo = u"2026-02-28"_s;

// Stores the invoice through the same calls as the application, first inserting and then issuing
// it. The amounts are set on the item and not on the invoice, yet the ledger shows them, so they
// are taken from the items. A supply of 30,000 gives a tax of 3,000 and a total of 33,000.
qint64 storeInvoice(qint64 partner, const QString& date, qint64 supply, const QString& bill,
                    const QString& direction = u"매출"_s, const QString& memo = {})
{
    Invoice invoice;
    invoice.invoice_date = date;
    invoice.direction = direction;
    invoice.partner_id = partner;
    invoice.bill_type = bill;
    invoice.memo = memo;
    InvoiceItem item;
    item.item_name = u"품목"_s;
    item.unit_price = item.supply_amount = supply;
    item.tax_amount = supply / 10;
    const qint64 id = wait(DbHelper::insertInvoice(invoice, {item}));
    // Issuing is what makes the ledger show 전자. The correction made in initTestCase does not pass
    // through here and shows 미발행.
    wait(DbHelper::issueInvoice(id, u"전자"_s, u"2026-APPROVAL"_s));
    return id;
}

// A receipt carries no partner id, just a name and perhaps a business number, and the ledger has
// to find its partner from those.
void storeReceipt(const QString& date, qint64 total, const QString& name, const QString& bizNo = {})
{
    Document d;
    d.doc_type = u"입금표"_s;
    // The number follows from the date: 2026-02-10 gives RCP-20260210-001. Two receipts on one day
    // would get the same number, so the fixture uses a different day for each.
    d.doc_no = u"RCP-"_s + QString(date).remove(u'-') + u"-001"_s;
    d.doc_date = date;
    d.customer_name = name;
    d.customer_biz_no = bizNo;
    DocumentItem item;
    item.item_name = u"입금"_s;
    // No tax is set, which is why receipts show 0 in the tax column.
    item.unit_price = item.supply_amount = total;
    wait(DbHelper::insertDocument(d, {item}));
}

// The texts of every row, cells joined by "|".
QStringList shownRows(const QAbstractItemModel* model)
{
    QStringList out;
    for (int row = 0; row < model->rowCount(); ++row)
        out << rowTexts(model, row).join(u'|');
    return out;
}

// Prints one member of the archive to standard output, so the unzip program must be installed. A
// timeout or an error gives empty bytes, which parse to no rows and so fail the caller's
// comparison.
QByteArray zipMember(const QString& file, const QString& name)
{
    QProcess unzip;
    unzip.start(u"unzip"_s, {u"-p"_s, file, name});
    if (!unzip.waitForFinished(30000) || unzip.exitCode() != 0)
        return {};
    return unzip.readAllStandardOutput();
}

// Each row of the first sheet, cells joined by "|"; numbers are marked with a leading "#".
QStringList workbookRows(const QString& file)
{
    // Workbooks keep texts in one list and cells refer to them by position. One entry is added for
    // each text element, in order, so the positions agree as long as a string consists of a single
    // element.
    QStringList shared;
    QXmlStreamReader strings(zipMember(file, u"xl/sharedStrings.xml"_s));
    while (!strings.atEnd()) {
        if (strings.readNext() == QXmlStreamReader::StartElement && strings.name() == u"t"_s)
            shared << strings.readElementText();
    }
    QList<QStringList> rows;
    QXmlStreamReader sheet(zipMember(file, u"xl/worksheets/sheet1.xml"_s));
    QString type;
    int column = 0;
    while (!sheet.atEnd()) {
        if (sheet.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (sheet.name() == u"row"_s) {
            rows.append(QStringList());
        } else if (sheet.name() == u"c"_s) {
            type = sheet.attributes().value(u"t"_s).toString();
            const QStringView ref = sheet.attributes().value(u"r"_s);
            // Turns the first letter of the cell reference into a column: K5 gives 10. One letter
            // is enough for the ledger's eleven columns, A to K; a sheet going past Z would need
            // more.
            column = ref.isEmpty() ? 0 : ref.at(0).unicode() - u'A';
            // Cells without a value may be left out of the sheet. If K follows B, the row is
            // filled from two to ten entries first, so that K's value lands at position 10.
            while (rows.last().size() < column)
                rows.last().append(QString());
        } else if (sheet.name() == u"v"_s) {
            const QString v = sheet.readElementText();
            // Type "s" means the value is a position in the shared list; other values are taken as
            // numbers and marked. A number exported as text would lack the mark and fail the test.
            rows.last().append(type == u"s"_s ? shared.value(v.toInt()) : u"#"_s + v);
        } else if (sheet.name() == u"t"_s) {
            rows.last().append(sheet.readElementText()); // an inline string
        }
    }
    QStringList out;
    for (QStringList& row : rows) {
        // Trailing empty cells may be missing as well. Without this the joined line would have too
        // few separators.
        while (row.size() < LedgerTableModel::ColumnCount)
            row.append(QString());
        out << row.join(u'|');
    }
    return out;
}

// Needs the pdftotext program. On failure the text is empty and pages is left as it was, so
// callers set it to 0 first.
QString pdfText(const QByteArray& pdf, int* pages = nullptr)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"ledger.pdf"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(pdf);
    // Closed before the program starts, so that the whole PDF has reached the disk when it is
    // read.
    file.close();
    QProcess p;
    // The layout option keeps the cells of a table row on one line, which the search for printed
    // rows relies on.
    p.start(u"pdftotext"_s, {u"-layout"_s, path, u"-"_s});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // pdftotext ends each page with a form feed, so their number is the number of pages.
    if (pages)
        *pages = int(text.count(u'\f'));
    return text;
}

// The words of a PDF line, blanks of the layout removed.
QStringList pdfWords(const QString& line)
{
    return line.split(u' ', Qt::SkipEmptyParts);
}
} // namespace

// The tests share one database, filled once in initTestCase. They open a new screen on it each
// time and store no further invoices or receipts, so the expected figures hold in whatever order
// they run. A test that adds some would change the balances the others expect.
class TestPartnerLedgerScreen : public QObject {
    Q_OBJECT
    FreshDocumentsDir m_documents;
    qint64 m_gana = 0, m_dara = 0;

    // Returns the screen after its first load, or null if none came within five seconds. The
    // window owns the screen, so it must outlive every use of the pointer.
    PartnerLedgerScreen* open(QWidget& window, const QDate& asOf = QDate(2026, 3, 5))
    {
        auto* screen = new PartnerLedgerScreen(&window);
        // Set before the screen is shown, as the first load works out the ages. A fixed day keeps
        // them independent of the date of the run.
        screen->setAsOf(asOf);
        QSignalSpy loaded(screen, &PartnerLedgerScreen::loaded);
        showInWindow(window, screen, QSize(1024, 640));
        // wait() notices signals that arrive after it starts. The count covers a load that
        // finished while the window was still being shown.
        return loaded.wait(5000) || loaded.count() == 1 ? screen : nullptr;
    }

    // Chooses the partner in the picker and waits for its ledger.
    static bool choose(PartnerLedgerScreen* screen, const QString& name)
    {
        // Connected before the choice is made, so that a quick answer is not missed.
        QSignalSpy ledger(screen, &PartnerLedgerScreen::ledgerLoaded);
        // Matches the beginning, so the entry may carry more than the name. A name that begins
        // another partner's name would find whichever comes first.
        const int index = screen->partnerPicker()->findText(name, Qt::MatchStartsWith);
        if (index < 0)
            return false;
        screen->partnerPicker()->setCurrentIndex(index);
        // The signal alone is not enough, since it could belong to an earlier load; the partner
        // shown must also be the one asked for.
        return QTest::qWaitFor(
            [&] { return ledger.count() > 0 && screen->shownPartner() && screen->shownPartner()->name == name; });
    }

    // The fixture's February, then the partner.
    static bool chooseInPeriod(PartnerLedgerScreen* screen, const QString& name)
    {
        // The dates go in before the partner, so that the load started by the choice already
        // covers February.
        screen->periodFilter()->fromBox()->setText(periodFrom);
        screen->periodFilter()->toBox()->setText(periodTo);
        return choose(screen, name);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_documents.use());
        CompanyInfo company;
        company.company_name = u"한빛상사"_s;
        wait(DbHelper::saveCompanyInfo(company));
        m_gana = addPartner(u"가나상사"_s, u"123-45-67890"_s);
        // Has no business number, so its row must show "-" in the receivables.
        m_dara = addPartner(u"다라상회"_s);
        const qint64 settled = addPartner(u"마바유통"_s, u"222-33-44444"_s);

        // 가나상사: 110,000 owed from January (the opening balance); a 청구 invoice of 220,000 paid in two receipts,
        // one by number under another name, one by name without a number; a 영수 invoice; a purchase; an invoice
        // corrected (수정발행) three days later.
        storeInvoice(m_gana, u"2026-01-10"_s, 100000, u"청구"_s);
        storeInvoice(m_gana, u"2026-02-03"_s, 200000, u"청구"_s);
        // A 영수 invoice counts as charged and paid at once: 33,000 appears on both sides and the
        // balance does not move.
        storeInvoice(m_gana, u"2026-02-05"_s, 30000, u"영수"_s);
        // A purchase is listed in the ledger but adds nothing to what the partner owes.
        storeInvoice(m_gana, u"2026-02-06"_s, 50000, u"청구"_s, u"매입"_s);
        const qint64 corrected = storeInvoice(m_gana, u"2026-02-12"_s, 100000, u"청구"_s, u"매출"_s, u"2월 추가"_s);
        // Fetches the stored invoice by its id, because the correction works from the full record
        // and storeInvoice returns just the number.
        const Invoice original = [&] {
            for (const Invoice& i : storedInvoices(u"매출"_s))
                if (i.id == corrected)
                    return i;
            return Invoice{};
        }();
        wait(DbHelper::modifyIssue(original, u"착오에 의한 이중발급"_s));
        // The correction is found by its negative total, which no other invoice here has. It gets
        // a fixed day so that it falls within February whatever date it was given.
        execSql(u"UPDATE invoices SET invoice_date='2026-02-15' WHERE total_amount<0"_s);
        // The name is different and the number is written without dashes; it must still match
        // 123-45-67890.
        storeReceipt(u"2026-02-10"_s, 120000, u"(주)가나"_s, u"1234567890"_s);
        // With no number the name decides, and the blanks around it must not matter.
        storeReceipt(u"2026-02-20"_s, 100000, u" 가나상사 "_s);
        // 다라상회 (no number): 44,000 unpaid since October, and nothing paid.
        storeInvoice(m_dara, u"2025-10-31"_s, 40000, u"청구"_s);
        // 마바유통: paid up.
        storeInvoice(settled, u"2026-01-15"_s, 10000, u"청구"_s);
        // Pays the 10,000 and its tax of 1,000 exactly, so this partner must be missing from the
        // receivables.
        storeReceipt(u"2026-01-20"_s, 11000, u"마바"_s, u"222-33-44444"_s);
        // Nobody's.
        storeReceipt(u"2026-02-25"_s, 77000, u"모르는상사"_s, u"999-99-99999"_s);
    }

    void menuEntryFollowsPartners()
    {
        const QList<MenuEntry>& customers = Menu::items(3);
        QCOMPARE(customers.size(), 2);
        QCOMPARE(customers.at(0).screenName, u"거래처관리"_s);
        QCOMPARE(customers.at(1).label, u"거래처원장"_s);
        QVERIFY(!Menu::iconGlyph(customers.at(1).icon).isEmpty());
        QCOMPARE(Menu::currentScreenName(3, 1), u"고객관리 > 거래처원장"_s);
        // There is no entry at position 7, and the name falls back to the first entry of the menu.
        QCOMPARE(Menu::currentScreenName(3, 7), u"고객관리 > 거래처관리"_s);
        QWidget host;
        // The widget has two owners, this pointer and its parent. The pointer is declared after
        // the host and so goes first, and the widget then leaves the host's children; the other
        // order would delete it twice.
        std::unique_ptr<QWidget> made(customers.at(1).make(customers.at(1), &host));
        QVERIFY(qobject_cast<PartnerLedgerScreen*>(made.get()));
    }

    void modelsPassTheTester()
    {
        LedgerTableModel ledger;
        ReceivableTableModel receivables;
        LedgerReceiptTableModel receipts;
        // Attached while the models are still empty, so that the change signals sent during
        // filling are checked too.
        QAbstractItemModelTester t1(&ledger), t2(&receivables), t3(&receipts);
        const Ledger::PartnerLedger built = Ledger::build({}, {}, periodFrom, periodTo);
        ledger.setEntries(built.entries);
        receivables.setReceivables({Ledger::Receivable{1, u"가"_s, {}, {}, false}});
        receipts.setReceipts({Ledger::Receipt{}});
        // With no invoices or receipts there is still an opening and a closing row. The
        // receivables likewise add a total row to their single entry, while the receipts have
        // none.
        QCOMPARE(ledger.rowCount(), 2);
        QCOMPARE(receivables.rowCount(), 2);
        QCOMPARE(receipts.rowCount(), 1);
    }

    // A sum past 64 bits reads "범위 초과" and carries no number for the export.
    void overflowShowsAsText()
    {
        constexpr qint64 max = std::numeric_limits<qint64>::max();
        Ledger::InvoiceLine big;
        big.date = u"2026-02-02"_s;
        big.direction = u"매출"_s;
        big.billType = u"청구"_s;
        big.total = max;
        Ledger::InvoiceLine more = big;
        more.total = 1;
        LedgerTableModel ledger;
        // The rows are the opening, the largest value, the one more, and the closing. The balance
        // still fits in row 1 and passes the limit in row 2.
        ledger.setEntries(Ledger::build({big, more}, {}, periodFrom, periodTo).entries);
        const int closing = ledger.rowCount() - 1;
        QCOMPARE(cellText(&ledger, 1, LedgerTableModel::Balance), fmtNum(max));
        QCOMPARE(cellText(&ledger, 2, LedgerTableModel::Balance), u"범위 초과"_s);
        QCOMPARE(cellText(&ledger, closing, LedgerTableModel::Charge), u"범위 초과"_s);
        QVERIFY(!ledger.index(closing, LedgerTableModel::Charge).data(DataTableModel::RawValueRole).isValid());
        // The value just at the limit keeps its number, so the text appears when the limit is
        // passed and not when it is reached.
        QCOMPARE(ledger.index(1, LedgerTableModel::Balance).data(DataTableModel::RawValueRole), QVariant(max));

        Ledger::Receivable row{1, u"가"_s, {}, Ledger::age({big, more}, {}, QDate(2026, 3, 1)), false};
        ReceivableTableModel receivables;
        receivables.setReceivables({row});
        QCOMPARE(cellText(&receivables, 0, ReceivableTableModel::Balance), u"범위 초과"_s);
        // Row 1 is the total. It must report the overflow as well instead of adding up the parts
        // that do fit.
        QCOMPARE(cellText(&receivables, 1, ReceivableTableModel::Balance), u"범위 초과"_s);
    }

    // The whole ledger as built by hand from the fixture.
    void ledgerFollowsTheRules()
    {
        QWidget window;
        PartnerLedgerScreen* screen = open(window);
        QVERIFY(screen);
        QCOMPARE(shownPlaceholder(screen->ledgerModel()), u"거래처를 선택하세요."_s);
        QVERIFY(chooseInPeriod(screen, u"가나상사"_s));
        // The balance runs 110,000 + 220,000 = 330,000, stays there over the 영수 invoice and the
        // purchase, falls by 120,000 to 210,000, goes up and down by 110,000 for the invoice and
        // its correction, and ends at 110,000 after the last receipt. The charges are 220,000 +
        // 33,000 + 110,000 - 110,000 = 253,000, and the payments 33,000 + 120,000 + 100,000 give
        // the same.
        QCOMPARE(
            shownRows(screen->ledgerModel()),
            (QStringList{
                u"2026-02-01|전기이월|||||||||110,000"_s,
                u"2026-02-03|매출||200,000|20,000|220,000|청구|전자|220,000||330,000"_s,
                u"2026-02-05|매출||30,000|3,000|33,000|영수|전자|33,000|33,000|330,000"_s,
                u"2026-02-06|매입||50,000|5,000|55,000|청구|전자|||330,000"_s,
                u"2026-02-10|입금|RCP-20260210-001|120,000|0|120,000||||120,000|210,000"_s,
                u"2026-02-12|매출|2월 추가|100,000|10,000|110,000|청구|전자|110,000||320,000"_s,
                u"2026-02-15|매출|[수정:착오에 의한 이중발급] 2월 추가|-100,000|-10,000|-110,000|청구|미발행|-110,000||210,000"_s,
                u"2026-02-20|입금|RCP-20260220-001|100,000|0|100,000||||100,000|110,000"_s,
                u"2026-02-28|합계|||||||253,000|253,000|110,000"_s,
            }));
        auto* rule = screen->findChild<QLabel*>(u"ledgerRuleLabel"_s);
        QVERIFY(rule && rule->isVisible());
        QCOMPARE(rule->text(), PartnerLedgerScreen::ruleText);
    }

    void unmatchedReceiptsHaveTheirOwnList()
    {
        QWidget window;
        PartnerLedgerScreen* screen = open(window);
        QVERIFY(screen);
        screen->periodFilter()->fromBox()->setText(u"2026-01-01"_s);
        QVERIFY(choose(screen, u"다라상회"_s));
        auto* button = screen->findChild<QPushButton*>(u"unassignedReceiptsButton"_s);
        // The count does not depend on the partner shown: the receipt belongs to nobody and is
        // offered beside 다라상회 too.
        QCOMPARE(button->text(), u"거래처 미지정 입금 1건"_s);
        QTest::mouseClick(button, Qt::LeftButton);
        auto* dialog = waitForChild<QDialog>(screen, u"unassignedReceiptsDialog"_s);
        QVERIFY(dialog);
        auto* table = dialog->findChild<DataTable*>(u"unassignedDataTable"_s);
        QCOMPARE(shownRows(table->model()),
                 QStringList{u"2026-02-25|RCP-20260225-001|모르는상사|999-99-99999|77,000|"_s});
        dialog->reject();
        // A receipt dated before the period is not listed for it.
        screen->periodFilter()->fromBox()->setText(u"2026-02-26"_s);
        // Created after the first ledger has loaded, so that it counts just the reload with the
        // new date.
        QSignalSpy reloaded(screen, &PartnerLedgerScreen::ledgerLoaded);
        // Pressed directly: a synthetic mouse click right after the window-modal list closed was lost once under
        // load, and what is tested here is the period, not the click.
        screen->periodFilter()->searchButton()->click();
        // Accepts a reload that finished during the click as well as one that comes later.
        QVERIFY(reloaded.count() > 0 || reloaded.wait(5000));
        QCOMPARE(button->text(), u"거래처 미지정 입금 0건"_s);
        QVERIFY(!button->isEnabled());
    }

    // 가나상사's 110,000 left is what remains of the 3 February invoice once January's is paid; 30 days old on
    // 5 March, 31 on the 6th.
    void receivablesAgeAroundABoundary_data()
    {
        QTest::addColumn<QDate>("asOf");
        QTest::addColumn<QStringList>("rows");
        // From 3 February to 5 March is 25 + 5 = 30 days, still in the first band; one day more
        // moves the amount to the second. The partner who has paid up is not listed.
        QTest::newRow("30 days") << QDate(2026, 3, 5)
                                 << QStringList{
                                        u"가나상사|123-45-67890|110,000|2026-02-03|30|110,000|0|0|0|원장 보기"_s,
                                        u"다라상회|-|44,000|2025-10-31|125|0|0|0|44,000|원장 보기"_s,
                                        u"합계||154,000|||110,000|0|0|44,000|"_s,
                                    };
        QTest::newRow("31 days") << QDate(2026, 3, 6)
                                 << QStringList{
                                        u"가나상사|123-45-67890|110,000|2026-02-03|31|0|110,000|0|0|원장 보기"_s,
                                        u"다라상회|-|44,000|2025-10-31|126|0|0|0|44,000|원장 보기"_s,
                                        u"합계||154,000|||0|110,000|0|44,000|"_s,
                                    };
        // From 31 October to 29 January is 30 + 31 + 29 = 90 days, the last day of the third band;
        // 125 days fall in the fourth. The February invoice lies after this day: it is still
        // counted in the balance, and its age reads 0 rather than a negative number.
        QTest::newRow("90 days of 다라상회")
            << QDate(2026, 1, 29)
            << QStringList{
                   u"가나상사|123-45-67890|110,000|2026-02-03|0|110,000|0|0|0|원장 보기"_s,
                   u"다라상회|-|44,000|2025-10-31|90|0|0|44,000|0|원장 보기"_s,
                   u"합계||154,000|||110,000|0|44,000|0|"_s,
               };
    }
    void receivablesAgeAroundABoundary()
    {
        QFETCH(QDate, asOf);
        QWidget window;
        PartnerLedgerScreen* screen = open(window, asOf);
        QVERIFY(screen);
        // The receivables are filled by the first load, without a partner being chosen.
        QTEST(shownRows(screen->receivableModel()), "rows");
    }

    void clickingAReceivableOpensItsLedger()
    {
        QWidget window;
        PartnerLedgerScreen* screen = open(window);
        QVERIFY(screen);
        // The tab is switched first, so that the table is visible and its cells have a place to
        // click on.
        screen->tabBar()->setCurrentIndex(PartnerLedgerScreen::ReceivablesTab);
        DataTable* table = screen->receivableTable();
        QSignalSpy ledger(screen, &PartnerLedgerScreen::ledgerLoaded);
        const QRect cell = table->visualRect(table->model()->index(1, ReceivableTableModel::Name));
        // Sent to the viewport, because visualRect gives positions within it. The cell clicked is
        // the name, not 원장 보기, so the name has to open the ledger too.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(ledger.wait(5000));
        QCOMPARE(screen->tabBar()->currentIndex(), int(PartnerLedgerScreen::LedgerTab));
        QCOMPARE(screen->currentPartner()->name, u"다라상회"_s);
        const QStringList rows = shownRows(screen->ledgerModel());
        // From the first of the year: October's invoice is carried over.
        QCOMPARE(rows.first().section(u'|', 1), u"전기이월|||||||||44,000"_s);
        QCOMPARE(rows.last().section(u'|', 1), u"합계|||||||0|0|44,000"_s);
    }

    // By keyboard: Enter on a row runs its 원장 보기.
    void enterOnAReceivableOpensItsLedger()
    {
        QWidget window;
        PartnerLedgerScreen* screen = open(window);
        QVERIFY(screen);
        screen->tabBar()->setCurrentIndex(PartnerLedgerScreen::ReceivablesTab);
        DataTable* table = screen->receivableTable();
        table->setFocus();
        // Enter acts on the current row, so one has to be set before the key is pressed; row 0 is
        // 가나상사.
        table->setCurrentIndex(table->model()->index(0, ReceivableTableModel::Name));
        QSignalSpy ledger(screen, &PartnerLedgerScreen::ledgerLoaded);
        QTest::keyClick(table, Qt::Key_Return);
        QVERIFY(ledger.wait(5000));
        QCOMPARE(screen->tabBar()->currentIndex(), int(PartnerLedgerScreen::LedgerTab));
        QCOMPARE(screen->shownPartner()->name, u"가나상사"_s);
    }

    void exportsNumbersAsNumbers()
    {
        QWidget window;
        PartnerLedgerScreen* screen = open(window);
        QVERIFY(screen);
        QVERIFY(chooseInPeriod(screen, u"가나상사"_s));
        QTemporaryDir dir;
        const QString path = dir.filePath(u"ledger.xlsx"_s);
        // Answers the question for a file name without a dialog. The answer applies to every later
        // export, so it is taken back below.
        ExcelExport::setSaveAnswerForTests([path](const QString&) { return path; });
        clickButton(screen, u"ledgerExcelExportButton"_s);
        // Waits for the file instead of expecting it as soon as the click returns.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), 10000);
        ExcelExport::setSaveAnswerForTests({});
        const QStringList rows = workbookRows(path);
        // One row more than on the screen, for the headings; the screen's row n is therefore the
        // workbook's row n + 1.
        QCOMPARE(rows.size(), screen->ledgerModel()->rowCount() + 1);
        QCOMPARE(rows.at(0), u"일자|구분|적요|공급가액|세액|합계|영수/청구|발행상태|청구액|입금액|잔액"_s);
        QCOMPARE(rows.at(1), u"2026-02-01|전기이월|||||||||#110000"_s);
        QCOMPARE(rows.at(3), u"2026-02-05|매출||#30000|#3000|#33000|영수|전자|#33000|#33000|#330000"_s);
        QCOMPARE(rows.at(7), u"2026-02-15|매출|[수정:착오에 의한 이중발급] 2월 추가|#-100000|#-10000|#-110000|청구|"
                             "미발행|#-110000||#210000"_s);
        QCOMPARE(rows.last(), u"2026-02-28|합계|||||||#253000|#253000|#110000"_s);
    }

    // The printed ledger carries the same rows as the screen, under the company, the partner and the period.
    void printsTheLedgerRows()
    {
        QWidget window;
        PartnerLedgerScreen* screen = open(window);
        QVERIFY(screen);
        QVERIFY(chooseInPeriod(screen, u"가나상사"_s));
        const LedgerPdf::Sheet sheet = screen->pdfSheet();
        int pages = 0;
        const QString text = pdfText(LedgerPdf::render(sheet), &pages);
        QCOMPARE(pages, 1);
        QVERIFY(text.contains(u"한빛상사"_s));
        QVERIFY(text.contains(u"거래처: 가나상사 (123-45-67890)"_s));
        QVERIFY(text.contains(u"기간: 2026-02-01 ~ 2026-02-28"_s));
        const QStringList lines = text.split(u'\n');
        for (int row = 0; row < screen->ledgerModel()->rowCount(); ++row) {
            // The description may wrap inside its cell; every other cell is on the row's line, in order.
            QStringList cells = rowTexts(screen->ledgerModel(), row);
            // Must come before the empty cells are dropped, since that shifts the positions and
            // another cell would be removed.
            cells.removeAt(LedgerTableModel::Description);
            // Empty cells leave no trace in the PDF's text and could not be found there.
            cells.removeAll(QString());
            const QStringList expected = pdfWords(cells.join(u' '));
            const bool found = std::any_of(lines.cbegin(), lines.cend(), [&](const QString& line) {
                const QStringList words = pdfWords(line);
                // Counts how many expected words have been met in order. Words in between, such as
                // parts of the description, are passed over, so a row matches once the count
                // reaches the end.
                qsizetype at = 0;
                for (const QString& word : words) {
                    if (at < expected.size() && word == expected.at(at))
                        ++at;
                }
                // The line must also begin with the row's date, so that a match cannot start in
                // the middle of another line.
                return !words.isEmpty() && words.first() == expected.first() && at == expected.size();
            });
            QVERIFY2(found, qPrintable(cells.join(u' ')));
        }
    }

    // 인쇄 writes the PDF into the documents folder, then offers the system's print dialog.
    void printWritesTheFileThenAsks()
    {
        QWidget window;
        PartnerLedgerScreen* screen = open(window);
        QVERIFY(screen);
        auto* print = screen->findChild<QPushButton*>(u"printLedgerButton"_s);
        QVERIFY(!print->isEnabled());
        QVERIFY(choose(screen, u"가나상사"_s));
        QVERIFY(print->isEnabled());
        const QDir folder(Paths::documentsDir());
        // Counted beforehand, because the folder may already hold such files; the test looks for
        // one more.
        const qsizetype before = folder.entryList({u"거래처원장_가나상사_*.pdf"_s}).size();
        QTest::mouseClick(print, Qt::LeftButton);
        auto* dialog = waitForChild<QPrintDialog>(screen);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), u"거래처원장_가나상사"_s);
        QCOMPARE(dialog->printer()->pageLayout().orientation(), QPageLayout::Landscape);
        // Checked while the dialog is still open: the file has to exist before the user answers,
        // and cancelling comes afterwards.
        QCOMPARE(folder.entryList({u"거래처원장_가나상사_*.pdf"_s}).size(), before + 1);
        dialog->reject();
        // Gives the event loop time to finish closing the dialog before the window is destroyed.
        QTest::qWait(50);
    }

    void longLedgerRepeatsTheHeadingOnEveryPage()
    {
        LedgerPdf::Sheet sheet;
        sheet.companyName = u"한빛상사"_s;
        sheet.partnerName = u"가나상사"_s;
        sheet.from = periodFrom;
        sheet.to = periodTo;
        // Headings, widths and alignments are parallel lists with one entry for each column, so
        // they are filled together.
        for (int column = 0; column < LedgerTableModel::ColumnCount; ++column) {
            sheet.headings << LedgerTableModel::headingText(column);
            sheet.widths << 1;
            sheet.rightAligned << LedgerTableModel::isAmountColumn(column);
        }
        constexpr int marker = 700000; // each row's own number in its description
        for (int i = 0; i < 120; ++i) {
            // The days run from 01 to 28 and start again, so each date is valid in February. The
            // rows hold just three cells, and the remaining columns stay empty.
            sheet.rows << QStringList{u"2026-02-%1"_s.arg(i % 28 + 1, 2, 10, QChar(u'0')), u"입금"_s,
                                      QString::number(marker + i)};
            sheet.emphasised << false;
        }
        const QList<QList<int>> pages = LedgerPdf::pages(sheet);
        QVERIFY(pages.size() > 1);
        int printed = 0;
        const QString all = pdfText(LedgerPdf::render(sheet), &printed);
        // The form feed after the last page would leave an empty part, which is skipped so that
        // the parts line up with the pages.
        const QStringList text = all.split(u'\f', Qt::SkipEmptyParts);
        // Checked before the loop, which uses the planned page number to pick the printed page.
        QCOMPARE(printed, pages.size());
        QList<int> seen;
        for (int page = 0; page < pages.size(); ++page) {
            const QString& pageText = text.at(page);
            QVERIFY(pageText.contains(u"거래처원장"_s));
            QVERIFY(pageText.contains(u"기간: 2026-02-01 ~ 2026-02-28"_s));
            QVERIFY(pageText.contains(u"잔액"_s) && pageText.contains(u"입금액"_s));
            // The page number is matched as a whole word, so that "1 / 3" is not found inside "11
            // / 3".
            QVERIFY(pageText.contains(QRegularExpression(u"\\b%1\\s*/\\s*%2\\b"_s.arg(page + 1).arg(pages.size()))));
            for (int row : pages.at(page)) {
                // The planned row must be on this very page. The six-digit numbers differ from row
                // to row, so one cannot be mistaken for another.
                QVERIFY(pageText.contains(QString::number(marker + row)));
                seen << row;
            }
        }
        // With the last index below, this shows that the plan covers the 120 rows through to the
        // end.
        QCOMPARE(seen.size(), 120);
        QCOMPARE(seen.last(), 119);
    }
};

// The screens are widgets, so this needs the full QApplication, unlike the tests of the plain
// records.
QTEST_MAIN(TestPartnerLedgerScreen)
#include "test_partner_ledger_screen.moc"
