// Printed documents: the PDF is read back with pdftotext and checked for the texts that matter.
#include "core/errors.h"
#include "core/paths.h"
#include "core/utils.h"
#include "services/output/pdf_service.h"
#include "support/test_support.h"
#include "ui/common/print_document.h"

#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QImage>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {
// No logo or seal is set, so a page has no images unless a test adds them. The two addresses
// differ so that a test can tell which one was printed.
CompanyInfo company()
{
    CompanyInfo c;
    c.company_name = u"한빛상사"_s;
    c.rep_name = u"김대표"_s;
    c.business_no = u"123-45-67890"_s;
    c.address = u"서울시 중구 세종대로 1"_s;
    c.current_address = u"부산시 해운대구 2"_s;
    c.phone = u"02-123-4567"_s;
    c.biz_type = u"도소매"_s;
    c.biz_item = u"컴퓨터"_s;
    return c;
}

// The amounts are fixed and not summed from items: 1,500,000 + 150,000 = 1,650,000. Tests that
// need other amounts set them afterwards. The number keeps its EST prefix for every type, so the
// receipt tests see it too.
Document document(const QString& type, const QString& date = u"2025-01-05"_s)
{
    Document d;
    d.doc_type = type;
    d.doc_no = u"EST-20250105-001"_s;
    d.doc_date = date;
    d.customer_name = u"네오테크"_s;
    d.supply_amount = 1500000;
    d.tax_amount = 150000;
    d.total_amount = 1650000;
    return d;
}

// Tax is a tenth in whole numbers, cut toward zero. A quantity of -3 at 10,000 gives a supply
// amount of -30,000 and a tax of -3,000, which is how a return is made.
DocumentItem item(const QString& name, qint64 qty, qint64 price)
{
    DocumentItem i;
    i.item_name = name;
    i.quantity = qty;
    i.unit_price = price;
    i.supply_amount = qty * price;
    i.tax_amount = qty * price / 10;
    return i;
}

// As returned on a failure it is empty with 0 pages, so the callers' checks on pages or text fail
// by themselves.
struct PdfText {
    QString text;
    int pages = 0;
};

// The text of the PDF as pdftotext lays it out; pages are separated by form feeds.
PdfText readPdf(const QByteArray& pdf)
{
    // QUORVAN_PDF_DUMP_DIR keeps every rendered page for looking at.
    const QString dumpDir = qEnvironmentVariable("QUORVAN_PDF_DUMP_DIR");
    QTemporaryFile file((dumpDir.isEmpty() ? QDir::tempPath() : dumpDir) + u"/quorvan-XXXXXX.pdf"_s);
    // In the dump folder the file must outlive this function; in the temporary folder it is
    // deleted with the object.
    file.setAutoRemove(dumpDir.isEmpty());
    if (!file.open())
        return {};
    file.write(pdf);
    // Closing flushes the bytes for the other process. The file itself stays until the
    // QTemporaryFile is destroyed.
    file.close();
    QProcess p;
    p.start(u"pdftotext"_s, {u"-layout"_s, file.fileName(), u"-"_s});
    // waitForFinished also returns false when the program could not be started, so a missing tool
    // ends here as well.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    PdfText result;
    result.text = QString::fromUtf8(p.readAllStandardOutput());
    // pdftotext puts a form feed after the last page too, so the count equals the number of pages:
    // one page gives 1.
    result.pages = int(result.text.count(u'\f'));
    return result;
}

// Boxes have their origin at the top left of the page, with y growing downwards, so top() is less
// than bottom().
struct Word {
    QString text;
    QRectF box;
};

// The words of the first page with their boxes in points, as pdftotext finds them.
QList<Word> readWords(const QByteArray& pdf)
{
    QTemporaryFile file(QDir::tempPath() + u"/quorvan-XXXXXX.pdf"_s);
    if (!file.open())
        return {};
    file.write(pdf);
    file.close();
    QProcess p;
    // Limited to page 1, because the boxes are relative to their own page and would overlap if
    // pages were mixed.
    p.start(u"pdftotext"_s, {u"-bbox"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, file.fileName(), u"-"_s});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    QList<Word> words;
    QXmlStreamReader xml(p.readAllStandardOutput());
    while (!xml.atEnd()) {
        // The output is XHTML with page elements around the words; anything but the start of a
        // word element is passed over.
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"word"_s)
            continue;
        // The attributes are taken first, because readElementText moves the reader on to the end
        // tag.
        const auto a = xml.attributes();
        const QPointF topLeft(a.value(u"xMin"_s).toDouble(), a.value(u"yMin"_s).toDouble());
        const QPointF bottomRight(a.value(u"xMax"_s).toDouble(), a.value(u"yMax"_s).toDouble());
        words.append({xml.readElementText(), QRectF(topLeft, bottomRight)});
    }
    return words;
}

// The first page as an image at one pixel per point.
QImage pageImage(const QByteArray& pdf)
{
    // A folder instead of a single temporary file, since pdftoppm writes its picture beside the
    // PDF under a name of its own. Both go when the function returns.
    QTemporaryDir dir;
    QFile file(dir.filePath(u"page.pdf"_s));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(pdf);
    file.close();
    QProcess p;
    // 72 dpi makes one pixel one point. With -singlefile the name gets no page number, so the
    // result is exactly page.ppm.
    p.start(u"pdftoppm"_s, {u"-r"_s, u"72"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, u"-singlefile"_s, file.fileName(),
                            dir.filePath(u"page"_s)});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    // The image is read into memory here, before the folder is removed. A file that can't be read
    // gives a null image, which the caller checks.
    return QImage(dir.filePath(u"page.ppm"_s));
}

// Spaces inside the spaced-out Korean labels vary with the extraction; compare without them.
QString squeezed(const QString& text)
{
    // Line breaks go as well, so a value wrapped over two lines still matches. The text looked for
    // must be free of spaces too: "A/S 12개월" is found only as "A/S12개월".
    QString s = text;
    s.remove(QRegularExpression(u"\\s+"_s));
    return s;
}
} // namespace

class TestPdfService : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A failure here stops the whole run with a clear reason, where the tests would otherwise
        // fail on empty texts.
        QVERIFY2(!QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty(), "pdftotext (poppler-utils) is missing");
        QVERIFY(m_docs.use());
    }

    void generalLayout_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("withCompany");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        // The absent texts are the labels of the contact and the note, which this document doesn't
        // have: a label must not appear without its value.
        QTest::newRow("quotation with supplier") << u"견적서"_s << true
                                                 << QStringList{u"견적서"_s,
                                                                u"문서번호: EST-20250105-001"_s,
                                                                u"| 날짜: 2025-01-05"_s,
                                                                u"[ 공급자 ]"_s,
                                                                u"[ 공급받는자 ]"_s,
                                                                u"상호: 한빛상사"_s,
                                                                u"대표자: 김대표"_s,
                                                                u"주소: 서울시 중구 세종대로 1"_s,
                                                                u"상호: 네오테크"_s,
                                                                u"공급가액: 1,500,000원"_s,
                                                                u"세액: 150,000원"_s,
                                                                u"합계: 1,650,000원"_s}
                                                 << QStringList{u"연락처"_s, u"비고"_s};
        // The statement still prints the registered address, not the current one.
        QTest::newRow("statement keeps the registered address")
            << u"거래명세표"_s << true << QStringList{u"거래명세표"_s, u"서울시 중구 세종대로 1"_s}
            << QStringList{u"부산시"_s};
        // Without a profile the whole supplier block is missing, heading included, while the
        // customer block stays.
        QTest::newRow("no company profile")
            << u"견적서"_s << false << QStringList{u"[ 공급받는자 ]"_s, u"상호: 네오테크"_s}
            << QStringList{u"[ 공급자 ]"_s, u"한빛상사"_s};
    }

    void generalLayout()
    {
        QFETCH(QString, type);
        QFETCH(bool, withCompany);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        // A single item whose amounts equal the document's totals: 1 x 1,500,000 with a tax of
        // 150,000.
        const QList<DocumentItem> items{item(u"노트북"_s, 1, 1500000)};
        const PdfText pdf = readPdf(
            PdfService::renderPdf(withCompany ? std::optional(company()) : std::nullopt, document(type), items));
        QCOMPARE(pdf.pages, 1);
        // The -layout option pads columns with runs of spaces; simplified makes each run one
        // space, so a label and its value can be searched as one text.
        QString flat = pdf.text.simplified();
        for (const QString& text : present)
            QVERIFY2(flat.contains(text), qPrintable(text + u" missing in:\n"_s + pdf.text));
        for (const QString& text : absent)
            QVERIFY2(!flat.contains(text), qPrintable(text + u" should not be in:\n"_s + pdf.text));
        // The item row: name, quantity and the three amounts.
        QVERIFY2(flat.contains(QRegularExpression(u"노트북 +1 +1,500,000 +1,500,000 +150,000"_s)),
                 qPrintable(pdf.text));
    }

    void customerLinesOnlyWhenGivenAndNoteAndMinus()
    {
        Document d = document(u"견적서"_s);
        // The contact is given but the customer's business number is not, so one label has to
        // appear and the other has to be missing.
        d.customer_contact = u"010-1111-2222"_s;
        d.note = u"납기 1주"_s;
        d.supply_amount = -30000;
        d.tax_amount = -3000;
        d.total_amount = -33000;
        const PdfText pdf = readPdf(PdfService::renderPdf(std::nullopt, d, {item(u"반품"_s, -3, 10000)}));
        const QString flat = pdf.text.simplified();
        QVERIFY2(flat.contains(u"연락처: 010-1111-2222"_s), qPrintable(pdf.text));
        QVERIFY2(!flat.contains(u"사업자번호"_s), qPrintable(pdf.text));
        QVERIFY2(flat.contains(u"비고: 납기 1주"_s), qPrintable(pdf.text));
        QVERIFY2(flat.contains(u"합계: -33,000원"_s), qPrintable(pdf.text));
        // The minus must stand before quantity, supply amount and tax, while the unit price stays
        // positive.
        QVERIFY2(flat.contains(QRegularExpression(u"반품 +-3 +10,000 +-30,000 +-3,000"_s)), qPrintable(pdf.text));
    }

    void longDocumentContinuesOnMorePages()
    {
        // Sixty rows are meant to overflow one page; the page count is checked below, because the
        // repeated header would prove nothing on a single page.
        QList<DocumentItem> items;
        for (int i = 1; i <= 60; ++i)
            items.append(item(u"품목%1"_s.arg(i, 2, 10, QLatin1Char('0')), i, 1000));
        // The note gets a text of its own so that its place after the totals can be found.
        Document d = document(u"견적서"_s);
        d.note = u"마지막 비고"_s;
        const PdfText pdf = readPdf(PdfService::renderPdf(company(), d, items));
        QVERIFY2(pdf.pages > 1, qPrintable(pdf.text));
        for (int i = 1; i <= 60; ++i)
            QVERIFY2(pdf.text.contains(u"품목%1"_s.arg(i, 2, 10, QLatin1Char('0'))), qPrintable(QString::number(i)));
        // The header row is repeated on every page, and the totals come once, after the last row.
        QCOMPARE(pdf.text.count(u"품목명"_s), pdf.pages);
        // The colon is part of the search, so only the label of the total is counted.
        QCOMPARE(pdf.text.count(u"합계:"_s), 1);
        // The extracted text follows the page order, so positions in it stand for the order on
        // paper.
        QVERIFY(pdf.text.indexOf(u"합계:"_s) > pdf.text.indexOf(u"품목60"_s));
        QVERIFY(pdf.text.indexOf(u"마지막 비고"_s) > pdf.text.indexOf(u"합계:"_s));
    }

    void depositReceipt_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QStringList>("dateCells");
        QTest::newRow("full date") << u"2025-01-05"_s << QStringList{u"2025"_s, u"01"_s, u"05"_s};
        // A date without two-digit month and day is not split up. Nothing of it may be printed
        // then, not even the year.
        QTest::newRow("short date leaves the cells empty") << u"2025-1-5"_s << QStringList{};
    }

    void depositReceipt()
    {
        QFETCH(QString, date);
        QFETCH(QStringList, dateCells);
        Document d = document(u"입금표"_s, date);
        d.note = u"1월분 입금"_s;
        // A receipt is rendered without items; its amounts come from the document alone.
        const PdfText pdf = readPdf(PdfService::renderPdf(company(), d, {}));
        QCOMPARE(pdf.pages, 1);
        const QString flat = squeezed(pdf.text);
        // Two copies: for the customer above, for the supplier below.
        QCOMPARE(flat.count(u"입금표"_s), 2);
        QVERIFY(flat.indexOf(u"(공급받는자보관용)"_s) >= 0);
        // The opening bracket keeps the two captions apart: the supplier's text is not contained
        // in the customer's.
        QVERIFY(flat.indexOf(u"(공급자보관용)"_s) > flat.indexOf(u"(공급받는자보관용)"_s));
        // Each text must occur exactly once per copy. The representative's name runs into the seal
        // mark after it, because the spaces between them have been removed.
        for (const QString& text :
             {u"귀하"_s, u"등록번호"_s, u"123-45-67890"_s, u"한빛상사"_s, u"김대표인"_s, u"사업장주소"_s, u"도소매"_s,
              u"컴퓨터"_s, u"작성"_s, u"공급가액"_s, u"내용"_s, u"1월분입금"_s, u"영수자:"_s, u"(인)"_s})
            QVERIFY2(flat.count(text) == 2, qPrintable(text + u"\n"_s + pdf.text));
        QCOMPARE(flat.count(u"합계"_s), 2);
        // The amounts stand in the value row and again in the sum row of each copy.
        QCOMPARE(flat.count(u"1,500,000"_s), 4);
        // The two amounts can be counted apart, since "150,000" is not a part of "1,500,000".
        QCOMPARE(flat.count(u"150,000"_s), 4);
        // The receipt shows neither the document number nor the customer's name, although both are
        // set.
        QVERIFY(!flat.contains(u"EST-20250105-001"_s));
        QVERIFY(!flat.contains(u"네오테크"_s));
        // At least two and not exactly two, because short parts such as "01" can also turn up
        // inside other numbers.
        for (const QString& cell : dateCells)
            QVERIFY2(flat.count(cell) >= 2, qPrintable(cell + u"\n"_s + pdf.text));
        if (dateCells.isEmpty())
            QVERIFY2(!flat.contains(u"2025"_s), qPrintable(pdf.text));
    }

    // Every character typed comes back from the PDF's text: digits after Latin letters, ligature pairs ("fi"),
    // punctuation, in every field of both layouts.
    void everyPrintedCharacterComesBack_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("quotation") << u"견적서"_s;
        QTest::newRow("statement") << u"거래명세표"_s;
        QTest::newRow("deposit receipt") << u"입금표"_s;
    }

    void everyPrintedCharacterComesBack()
    {
        QFETCH(QString, type);
        // The values mix Hangul, Latin letters, digits and punctuation, so that changes between
        // scripts happen inside a single field.
        CompanyInfo c = company();
        c.company_name = u"(주)Office24 솔루션"_s;
        c.business_no = u"220-81-62517"_s;
        c.address = u"서울시 강남구 테헤란로 152, 7층 (Tower B)"_s;
        c.phone = u"TEL 02-3456-7890"_s;
        c.biz_type = u"도소매 B2B"_s;
        c.biz_item = u"PC/IT-99"_s;
        Document d = document(type, u"2026-07-29"_s);
        d.doc_no = u"EST-20260729-017"_s;
        d.customer_name = u"Neo Tech 3사"_s;
        d.customer_biz_no = u"124-81-00998"_s;
        d.customer_contact = u"010-1234-5678"_s;
        d.customer_address = u"부산시 해운대구 센텀로 45 #1203"_s;
        d.note = u"Office fi ffi fl 납기 2026-08-15, 계좌 110-123-456789 (A/S 12개월)"_s;
        d.supply_amount = 2468000;
        d.tax_amount = 246800;
        d.total_amount = 2714800;
        // The item names bring the same mixture into the table, whose cells are laid out apart
        // from the text lines.
        const QList<DocumentItem> items{item(u"USB-C 허브 7in1 (v2.0)"_s, 12, 89000),
                                        item(u"Office 365 fi 라이선스"_s, 3, 466000)};
        const PdfText pdf = readPdf(PdfService::renderPdf(c, d, items));
        const QString flat = squeezed(pdf.text);

        // Starts with the values that every layout prints; the branches add those that only one
        // kind has.
        QStringList typed{c.business_no, c.company_name, c.address, d.note};
        if (type == u"입금표"_s) {
            // The receipt splits the date into three cells, so its parts are looked for one by
            // one. It also shows the business type and item.
            typed << c.biz_type << c.biz_item << u"2026"_s << u"07"_s << u"29"_s << fmtNum(d.supply_amount)
                  << fmtNum(d.tax_amount);
        } else {
            // The other two layouts print the date in one piece, along with the representative,
            // the customer's details and the item rows.
            typed << d.doc_no << d.doc_date << c.rep_name << c.phone << d.customer_name << d.customer_biz_no
                  << d.customer_contact << d.customer_address << fmtNum(d.total_amount);
            for (const DocumentItem& i : items)
                typed << i.item_name << QString::number(i.quantity) << fmtNum(i.unit_price) << fmtNum(i.supply_amount)
                      << fmtNum(i.tax_amount);
        }
        // as_const keeps the range loop from detaching the list. The expected text is squeezed
        // like the page's text, or values with spaces would never match.
        for (const QString& text : std::as_const(typed))
            QVERIFY2(flat.contains(squeezed(text)), qPrintable(text + u" missing in:\n"_s + pdf.text));
    }

    // A value too long for its receipt cell is drawn smaller (not below 6 pt) inside the cell, and cut with "…" only
    // when even that does not fit; it never spills over the cell.
    void longReceiptCellsShrinkThenElide_data()
    {
        QTest::addColumn<QString>("bizItem");
        QTest::addColumn<QString>("shown");  // squeezed, as pdftotext gives it
        QTest::addColumn<QString>("cutOff"); // the end that does not fit even at 6 pt; empty when all fits
        QTest::newRow("fits at 8.5 pt") << u"컴퓨터"_s << u"컴퓨터"_s << QString();
        QTest::newRow("two words shrink") << u"컴퓨터 및 주변기기"_s << u"컴퓨터및주변기기"_s << QString();
        // When the value is cut, only its beginning is expected in the text, and its end must be
        // missing.
        QTest::newRow("too long even at 6 pt")
            << u"컴퓨터 및 주변기기, 소프트웨어 개발 및 공급, 전자상거래 소매업"_s << u"컴퓨터및"_s << u"소매업"_s;
        // Without a space there is nowhere to break the line, so the cut has to fall inside the
        // word.
        QTest::newRow("one long word") << u"PCIT0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789XYZEND"_s << u"PCIT0123"_s
                                       << u"XYZEND"_s;
    }

    void longReceiptCellsShrinkThenElide()
    {
        QFETCH(QString, bizItem);
        QFETCH(QString, shown);
        QFETCH(QString, cutOff);
        // An empty cutOff means that the whole value fits. The ellipsis is then expected 0 times,
        // otherwise once in each of the two copies.
        const bool elided = !cutOff.isEmpty();
        CompanyInfo c = company();
        c.biz_item = bizItem;
        const QByteArray bytes = PdfService::renderPdf(c, document(u"입금표"_s), {});
        const QString flat = squeezed(readPdf(bytes).text);
        QCOMPARE(flat.count(shown), 2);
        QCOMPARE(flat.count(u"…"_s), elided ? 2 : 0);
        if (elided)
            QVERIFY(!flat.contains(cutOff));

        // The label "종  목" sits centred in the same 18 pt row, and the value's cell starts to its right.
        const QList<Word> words = readWords(bytes);
        // The wide gap in the label makes pdftotext return its two syllables as separate words.
        // The second one is nearer to the value, so its right edge marks where the search begins.
        QList<QRectF> labels;
        for (const Word& w : words)
            if (w.text == u"목"_s)
                labels.append(w.box);
        QCOMPARE(labels.size(), 2);
        // A value with spaces comes back as several words, so each part is recognised on its own.
        const QStringList valueWords = QString(bizItem).split(u' ');
        for (const QRectF& label : std::as_const(labels)) {
            // The row is rebuilt from the label: 9 pt above and below its centre, and 80 pt wide.
            // With the label's right edge at x = 100 and its centre at y = 200 it covers x 100 to
            // 180 and y 191 to 209.
            const QRectF row(label.right(), label.center().y() - 9, 80, 18);
            int inRow = 0;
            for (const Word& w : words) {
                // The window reaches 12 pt beyond the row on both sides, so a value that spilled
                // upwards or downwards is still looked at and fails below instead of being
                // skipped.
                if (w.box.left() < label.right() || w.box.top() > row.bottom() + 12 || w.box.bottom() < row.top() - 12)
                    continue;
                // Words of neighbouring cells are left out. A shortened word is no longer in the
                // value's list, so it is recognised by its ellipsis.
                if (!valueWords.contains(w.text) && !w.text.endsWith(u"…"_s))
                    continue;
                ++inRow;
                QVERIFY2(row.contains(w.box), qPrintable(w.text));
                // The measured box can be a little lower than the type size, so a tenth is
                // allowed: 6 x 0.9 = 5.4 pt.
                QVERIFY2(w.box.height() >= 6 * 0.9, qPrintable(w.text)); // not below 6 pt
            }
            // Without this the checks above would pass when no word of the value was found at all.
            QVERIFY(inRow > 0);
        }
    }

    // The seal at the receipt's marks stays inside each copy's frame, also at the frame's right and bottom edges.
    void sealStaysInsideTheReceiptFrame()
    {
        CompanyInfo c = company();
        // A plain opaque green, so that the seal's pixels can be told from the rest of the page by
        // colour alone.
        QImage seal(80, 80, QImage::Format_RGB32);
        seal.fill(QColor(0, 255, 0));
        c.seal_path = m_images.filePath(u"green-seal.png"_s);
        QVERIFY(seal.save(c.seal_path));
        const QImage page = pageImage(PdfService::renderPdf(c, document(u"입금표"_s), {}));
        QVERIFY(!page.isNull());
        // A4 at 72 dpi; the copies lie within the 24/18 pt margins, 4 + 1 + 4 pt apart.
        const double each = (841.89 - 36 - 9) / 2;
        // Each copy is (841.89 - 36 - 9) / 2 = 398.445 pt high. The upper one runs from 18 to
        // 416.445 and the lower one from 425.445 to 823.89, which is 18 pt above the page's end.
        const QList<QRectF> frames{QRectF(24, 18, 595.28 - 48, each), QRectF(24, 18 + each + 9, 595.28 - 48, each)};
        int green = 0;
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                const QColor px = page.pixelColor(x, y);
                // Limits instead of the exact colour, because scaling and smoothing change the
                // seal's pixels slightly.
                if (px.green() < 200 || px.red() > 80 || px.blue() > 80)
                    continue;
                ++green;
                // The middle of the pixel is tested, so a pixel on the frame's edge counts to the
                // side where most of it lies.
                const QPointF centre(x + 0.5, y + 0.5);
                QVERIFY2(frames.at(0).contains(centre) || frames.at(1).contains(centre),
                         qPrintable(u"%1,%2"_s.arg(x).arg(y)));
            }
        }
        // A page without seals would pass the loop above. More than 400 green pixels means an
        // average of over 100 for each of the four.
        QVERIFY(green > 4 * 100); // four seals were stamped
    }

    // The printer gets the same page at its own resolution: the same words in the same places.
    void printerPageMatchesThePdf_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("quotation") << u"견적서"_s;
        QTest::newRow("deposit receipt") << u"입금표"_s;
    }

    void printerPageMatchesThePdf()
    {
        QFETCH(QString, type);
        Document d = document(type);
        d.note = u"Office fi 2026-08-15"_s;
        const QList<DocumentItem> items{item(u"노트북 15인치"_s, 2, 750000)};
        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        // Output goes to a PDF file, so no real printer is needed and the result can be read by
        // the same helper.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(u"printed.pdf"_s));
        // A4 without margins, together with setFullPage, puts the origin at the paper's corner.
        // With printer margins every word would be shifted against the rendered PDF.
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        printer.setFullPage(true);
        PdfService::printOn(&printer, company(), d, items);
        // The printer object still exists here, so printOn must have finished painting for the
        // file to be complete.
        QFile printed(dir.filePath(u"printed.pdf"_s));
        QVERIFY(printed.open(QIODevice::ReadOnly));
        const QList<Word> onPrinter = readWords(printed.readAll());
        const QList<Word> inPdf = readWords(PdfService::renderPdf(company(), d, items));
        QVERIFY(!inPdf.isEmpty());
        // Has to come before the loop, which indexes both lists by the size of one. Words are
        // compared pair by pair, so their order has to agree too.
        QCOMPARE(onPrinter.size(), inPdf.size());
        for (qsizetype i = 0; i < inPdf.size(); ++i) {
            QCOMPARE(onPrinter.at(i).text, inPdf.at(i).text);
            // Centres may differ by less than 1 pt each way, which leaves room for rounding at the
            // two resolutions.
            const QPointF shift = onPrinter.at(i).box.center() - inPdf.at(i).box.center();
            QVERIFY2(qAbs(shift.x()) < 1 && qAbs(shift.y()) < 1, qPrintable(inPdf.at(i).text));
        }
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << u"견적서"_s << u"EST-20250105-001"_s
                               << u"견적서_EST-20250105-001_20250105_093005.pdf"_s;
        // A dot at the very start becomes "_", the second dot stays and the slash becomes "_", so
        // "../x" turns into "_._x". The backslash is replaced as well, whatever the platform.
        QTest::newRow("path escape") << u"../x"_s << u"a/b\\c"_s << u"_._x_a_b_c_20250105_093005.pdf"_s;
        // Eight characters are replaced one for one, the tab included, so the letters keep their
        // places and none is lost.
        QTest::newRow("reserved") << u"견적서"_s << u"a:b*c?d\"e<f>g|h\ti"_s
                                  << u"견적서_a_b_c_d_e_f_g_h_i_20250105_093005.pdf"_s;
    }

    void fileNames()
    {
        QFETCH(QString, type);
        QFETCH(QString, number);
        QFETCH(QString, expected);
        Document d = document(type);
        d.doc_no = number;
        // The time is passed in, which makes the last part predictable: 5 January 2025, 9:30:05
        // gives 20250105_093005.
        QCOMPARE(PdfService::fileName(d, QDateTime(QDate(2025, 1, 5), QTime(9, 30, 5))), expected);
    }

    void writesIntoTheDocumentsFolderOnly()
    {
        // Both parts of the name that come from the document try to climb out of the folder.
        Document d = document(u"../x"_s);
        d.doc_no = u"../../escape"_s;
        const QString path = PdfService::writePdf(std::nullopt, d, {});
        const QFileInfo written(path);
        QVERIFY(written.exists());
        QCOMPARE(written.absolutePath(), QFileInfo(Paths::documentsDir()).absoluteFilePath());
        // Only the dot at the start of the whole name is replaced. Those from the number stay,
        // since without slashes they no longer name a folder.
        QVERIFY(written.fileName().startsWith(u"_._x_.._.._escape_"_s));
        // The lambda gives empty bytes when the file can't be opened, which leads to an empty text
        // and fails the check.
        QVERIFY(!readPdf([&] {
                     QFile f(path);
                     return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
                 }())
                     .text.isEmpty());
    }

    // The seal and logo of the profile are drawn on the page; without them the page has no image at all.
    void companyImagesArePrinted_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("withImages");
        QTest::addColumn<int>("images");
        QTest::newRow("quotation: logo and seal") << u"견적서"_s << true << 2;
        // The receipt draws the seal at two marks in each of its two copies, and no logo.
        QTest::newRow("receipt: seal on both marks of both copies") << u"입금표"_s << true << 4;
        QTest::newRow("no images") << u"견적서"_s << false << 0;
        QTest::newRow("receipt without images") << u"입금표"_s << false << 0;
    }

    void companyImagesArePrinted()
    {
        QFETCH(QString, type);
        QFETCH(bool, withImages);
        QFETCH(int, images);
        CompanyInfo c = company();
        if (withImages) {
            QImage logo(120, 40, QImage::Format_ARGB32);
            logo.fill(Qt::blue);
            // Even a fully transparent seal has to count as drawn, so the test relies on the
            // images embedded in the PDF and not on visible colour.
            QImage seal(60, 60, QImage::Format_ARGB32);
            seal.fill(Qt::transparent);
            c.logo_path = m_images.filePath(u"logo.png"_s);
            c.seal_path = m_images.filePath(u"seal.png"_s);
            QVERIFY(logo.save(c.logo_path));
            QVERIFY(seal.save(c.seal_path));
        }
        QTemporaryFile file(QDir::tempPath() + u"/quorvan-XXXXXX.pdf"_s);
        QVERIFY(file.open());
        file.write(PdfService::renderPdf(c, document(type), {item(u"노트북"_s, 1, 1000)}));
        // The tool opens the file by name, so the bytes have to be flushed first.
        file.close();
        QProcess p;
        p.start(u"pdfimages"_s, {u"-list"_s, file.fileName()});
        QVERIFY(p.waitForFinished(30000));
        // One "image" line per image drawn (a transparent one adds an "smask" line of its own).
        const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        // The third column of the list is the kind of entry. Taking only "image" leaves out the
        // heading, the dashed line and the "smask" entries.
        const auto drawn = std::count_if(lines.cbegin(), lines.cend(), [](const QString& line) {
            return line.simplified().section(u' ', 2, 2) == u"image"_s;
        });
        QCOMPARE(int(drawn), images);
    }

    // Printing writes the file first, then asks the system's print dialog; cancelling prints nothing.
    void printOpensTheDialogAfterWritingTheFile()
    {
        // The folder is shared with the other tests, so files are counted before and after instead
        // of expecting exactly one.
        const QDir folder(Paths::documentsDir());
        const auto before = folder.entryList({u"입금표_*.pdf"_s}).size();
        bool finished = false;
        // The flag is passed as a parameter and not captured: captures live in the lambda object,
        // which is gone after this statement, while the coroutine keeps its parameters until it
        // ends.
        auto task = [](bool& done) -> QCoro::Task<> {
            co_await DocumentPrint::print(company(), document(u"입금표"_s), {});
            done = true;
        }(finished);
        QPrintDialog* dialog = nullptr;
        // qWaitFor runs the event loop, which the coroutine needs to get as far as the dialog. The
        // dialog is searched among the top-level windows because print() doesn't hand it out.
        QVERIFY(QTest::qWaitFor([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QPrintDialog*>(w); d && d->isVisible())
                    dialog = d;
            return dialog != nullptr;
        }));
        // Title and job name are type and number alone, without the time that the file name
        // carries.
        QCOMPARE(dialog->windowTitle(), u"입금표_EST-20250105-001"_s);
        QCOMPARE(dialog->printer()->docName(), u"입금표_EST-20250105-001"_s);
        // Counted while the dialog is still open, which proves that the file was written before
        // the question.
        QCOMPARE(folder.entryList({u"입금표_*.pdf"_s}).size(), before + 1);
        dialog->reject();
        // Cancelling must still let the coroutine run to its end. It refers to a local variable of
        // this test, so the test waits for it.
        QTRY_VERIFY(finished);
    }

    // A full disk, as a limit on the size of any file the writing process makes: the write fails, says so, and
    // leaves neither the PDF nor its partial file. With room, the same process writes the whole file.
    void aFullDiskLeavesNoFile_data()
    {
        QTest::addColumn<bool>("diskFull");
        QTest::newRow("room on the disk") << false;
        QTest::newRow("disk full") << true;
    }
    void aFullDiskLeavesNoFile()
    {
        QFETCH(bool, diskFull);
        if (QStandardPaths::findExecutable(u"sh"_s).isEmpty())
            QSKIP("no POSIX shell to set the file-size limit with");
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child writes into a folder of its own, so whatever lies there afterwards was left by
        // this one run.
        env.insert(u"QUORVAN_DOCUMENTS_DIR"_s, folder.path());
        // The child creates a QApplication too; the offscreen platform lets it do so without a
        // display.
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        child.setProcessEnvironment(env);
        // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of ending the process; "ulimit -f"
        // counts 512-byte blocks in sh, so 8 blocks allow 4 KB, well below any page with its typeface.
        const QString limit = diskFull ? u"ulimit -f 8; "_s : QString();
        // The limit is set in the child's shell, so this process is not affected. The program's
        // path arrives as $0, which avoids quoting it in the script, and exec replaces the shell,
        // so the exit code is the program's own.
        child.start(u"sh"_s, {u"-c"_s, u"trap '' XFSZ; "_s + limit + u"exec \"$0\" --write-one-pdf"_s,
                              QCoreApplication::applicationFilePath()});
        QVERIFY(child.waitForFinished(60000));
        const QString errors = QString::fromUtf8(child.readAllStandardError());
        const QFileInfoList written = QDir(folder.path()).entryInfoList(QDir::Files);
        if (!diskFull) {
            QCOMPARE(child.exitCode(), 0);
            QCOMPARE(written.size(), 1);
            QVERIFY(written.first().fileName().endsWith(u".pdf"_s));
            // More than 4096 bytes, which shows that the limit of the other row really stands in
            // the way of this file.
            QVERIFY(written.first().size() > 8 * 512);
            return;
        }
        // A process ended by a signal would report a crash here, so this also proves that the
        // signal was ignored.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        // The code that main returns for an AppError, which sets a reported failure apart from
        // success and from other exit codes.
        QCOMPARE(child.exitCode(), 3);
        QVERIFY2(errors.contains(u"PDF 파일을 저장할 수 없습니다"_s), qPrintable(errors));
        QCOMPARE(written, QFileInfoList());
    }

private:
    TestSupport::FreshDocumentsDir m_docs;
    // Holds the seal and logo files. The profile only carries their paths, so they have to exist
    // while a page is rendered.
    QTemporaryDir m_images;
};

int main(int argc, char** argv)
{
    // Created before the child's branch as well, since rendering a page needs fonts, and those
    // need the application object.
    QApplication app(argc, argv);
    // The child of aFullDiskLeavesNoFile: one PDF written into the documents folder, the failure on stderr.
    if (argc == 2 && qstrcmp(argv[1], "--write-one-pdf") == 0) {
        try {
            PdfService::writePdf(company(), document(u"견적서"_s), {item(u"노트북"_s, 2, 1200000)});
            return 0;
        } catch (const AppError& e) {
            // The message goes to stderr because the parent test reads that channel and looks for
            // the text of the failure.
            std::fputs(e.message().toUtf8().constData(), stderr);
            return 3;
        }
    }
    // From here on this does what QTEST_MAIN would do. It is written out because the macro leaves
    // no place for the child's branch. The fixed 96 dpi keeps font sizes independent of the
    // screen.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestPdfService test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_pdf_service.moc"
