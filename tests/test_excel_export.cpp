// "엑셀 저장" on the list screens: the written workbook is read back (unzip) and compared with the screen's model.
#include "core/errors.h"
#include "db/db_helper.h"
#include "services/output/xlsx_export.h"
#include "support/test_support.h"
#include "ui/common/excel_export.h"
#include "ui/documents/documents_screen.h"
#include "ui/inventory/inbound_screen.h"
#include "ui/inventory/inventory_items_screen.h"
#include "ui/inventory/inventory_status_screen.h"
#include "ui/inventory/outbound_screen.h"
#include "ui/inventory/warehouse_settings_screen.h"
#include "ui/inventory/warehouse_transfer_screen.h"
#include "ui/invoices/invoices_screen.h"
#include "ui/invoices/purchases_screen.h"
#include "ui/invoices/sales_screen.h"
#include "ui/invoices/summary_screen.h"
#include "ui/partners/partners_screen.h"
#include "widgets/data_table.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using namespace Qt::Literals::StringLiterals;
using namespace TestSupport;

namespace {
// One cell as the workbook holds it.
struct ReadCell {
    // Set only when the cell has a stored value of numeric type, so a styled but blank cell stays
    // false.
    bool number = false;
    // Shared strings are already resolved here, so a test never sees the index the sheet stores. A
    // number keeps its raw text, such as 1234567 without separators.
    QString value; // the number's text or the string
    // The format code behind the cell's style. It is empty for the general format and for a format
    // id that the style sheet does not define.
    QString format;
    bool bold = false;
};

// The tests read rows[0] as the headings and rows[1] as the first record.
struct Workbook {
    QString sheetName;
    QList<QList<ReadCell>> rows; // from row 1, cells from column A, gaps left as empty cells
    QList<double> widths;
};

// Prints one entry of the zip archive through the external unzip program, which must be on the
// path. Any failure gives an empty array, so the XML readers find no elements and the workbook
// comes out without rows.
QByteArray member(const QString& file, const QString& name)
{
    QProcess unzip;
    unzip.start(u"unzip"_s, {u"-p"_s, file, name});
    // QProcess buffers the output while it waits, so a large entry does not block the child. A
    // program that cannot start or runs past 30 seconds ends here as well as one that reports an
    // error.
    if (!unzip.waitForFinished(30000) || unzip.exitCode() != 0)
        return {};
    return unzip.readAllStandardOutput();
}

// Turns the letters of a cell reference into a column index counted from 0. "A1" gives 0; "AA10"
// goes 1, then 1 * 26 + 1 = 27, and returns 26.
int columnOf(QStringView ref)
{
    int column = 0;
    for (QChar c : ref) {
        if (!c.isLetter())
            break;
        // Letters count from 1, not 0, because there is no zero digit: that keeps "A" and "AA"
        // apart. The final subtraction moves the result to a zero-based index.
        column = column * 26 + (c.unicode() - u'A' + 1);
    }
    return column - 1;
}

// Just enough of SpreadsheetML to read back what the exporter writes.
Workbook readWorkbook(const QString& file)
{
    // The order of the reads below matters: cells refer to strings and styles by index, so both
    // tables must be complete before the sheet is read.
    Workbook book;
    QXmlStreamReader workbook(member(file, u"xl/workbook.xml"_s));
    while (workbook.readNextStartElement() || !workbook.atEnd()) {
        // The first name found is kept, and cells are later read from sheet1.xml alone.
        if (workbook.isStartElement() && workbook.name() == u"sheet"_s && book.sheetName.isEmpty())
            book.sheetName = workbook.attributes().value(u"name"_s).toString();
        if (workbook.isStartElement())
            continue;
        workbook.readNext();
    }

    // A cell's string index is the position in this list. That holds as long as each shared string
    // is a single text element; one split into several runs would shift those after it.
    QStringList shared;
    QXmlStreamReader strings(member(file, u"xl/sharedStrings.xml"_s));
    while (!strings.atEnd()) {
        if (strings.readNext() == QXmlStreamReader::StartElement && strings.name() == u"t"_s)
            shared << strings.readElementText();
    }

    // Styles: custom number formats, fonts (bold or not), and the cell formats combining them.
    QHash<int, QString> formats{{0, QString()}, {3, u"#,##0"_s}};
    // Indexed by fontId, in the order the fonts appear. A font starts as not bold and is changed
    // when a bold element follows inside it.
    QList<bool> fontBold;
    // Indexed by the style number that a cell carries in its s attribute.
    QList<std::pair<int, int>> cellFormats; // numFmtId, fontId
    QXmlStreamReader styles(member(file, u"xl/styles.xml"_s));
    // The same xf element is also used for the named base styles. Counting those too would shift
    // the indexes the cells use, so entries are taken only inside cellXfs.
    bool inCellXfs = false;
    while (!styles.atEnd()) {
        const auto token = styles.readNext();
        // The end of the section has to be handled before the next check, which drops everything
        // but start elements.
        if (token == QXmlStreamReader::EndElement && styles.name() == u"cellXfs"_s)
            inCellXfs = false;
        if (token != QXmlStreamReader::StartElement)
            continue;
        const auto attrs = styles.attributes();
        if (styles.name() == u"numFmt"_s)
            formats.insert(attrs.value(u"numFmtId"_s).toInt(), attrs.value(u"formatCode"_s).toString());
        else if (styles.name() == u"font"_s)
            fontBold << false;
        else if (styles.name() == u"b"_s && !fontBold.isEmpty())
            fontBold.last() = true;
        else if (styles.name() == u"cellXfs"_s)
            inCellXfs = true;
        else if (styles.name() == u"xf"_s && inCellXfs)
            cellFormats.append({attrs.value(u"numFmtId"_s).toInt(), attrs.value(u"fontId"_s).toInt()});
    }

    QXmlStreamReader sheet(member(file, u"xl/worksheets/sheet1.xml"_s));
    // Points into book.rows at the cell whose value is expected next. It is set again for each
    // cell element, after the row has grown, since resizing can move the cells in memory.
    ReadCell* current = nullptr;
    QString currentType;
    while (!sheet.atEnd()) {
        if (sheet.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto attrs = sheet.attributes();
        if (sheet.name() == u"col"_s) {
            // One element can describe a range of columns: min 2 and max 4 store the same width at
            // indexes 1, 2 and 3. Ranges must come in ascending order, because resize would cut
            // off widths already stored further right.
            for (int c = attrs.value(u"min"_s).toInt(); c <= attrs.value(u"max"_s).toInt(); ++c) {
                book.widths.resize(c);
                book.widths[c - 1] = attrs.value(u"width"_s).toDouble();
            }
        } else if (sheet.name() == u"row"_s) {
            // Growing to the row's own number keeps positions right if a row is left out: rows 1
            // and 3 alone give three entries, the middle one empty. The cells that follow go into
            // the last entry.
            book.rows.resize(attrs.value(u"r"_s).toInt());
        } else if (sheet.name() == u"c"_s) {
            auto& row = book.rows.last();
            const int column = columnOf(attrs.value(u"r"_s));
            // A row grows only as far as its last written cell. Cells in A and D give four entries
            // with B and C blank, while blanks after D leave the row shorter than the headings.
            if (row.size() <= column)
                row.resize(column + 1);
            current = &row[column];
            const QString type = attrs.value(u"t"_s).toString();
            current->number = false;
            current->value.clear();
            // A cell without a style attribute uses style 0. Lookups past the end of a table give
            // defaults instead of failing, so an unknown style reads as general format and not
            // bold.
            const auto [numFmt, font] = cellFormats.value(attrs.value(u"s"_s).toInt());
            current->format = formats.value(numFmt);
            current->bold = fontBold.value(font);
            currentType = type;
        } else if (sheet.name() == u"v"_s && current) {
            const QString v = sheet.readElementText();
            // A blank cell has no value, and so is neither number nor text.
            current->number = currentType.isEmpty() || currentType == u"n"_s;
            // Only type "s" holds an index into the shared strings; for other types the text of
            // the element is the value itself.
            current->value = currentType == u"s"_s ? shared.value(v.toInt()) : v;
        } else if (sheet.name() == u"t"_s && current) {
            // Text stored inside the cell itself comes without a value element, so number stays
            // false from the reset above.
            current->value = sheet.readElementText();
        }
    }
    return book;
}

// Keeps the values and drops type and format, so "2" looks the same whether it was a number or
// text. Tests that care about the difference check ReadCell::number as well.
QStringList texts(const QList<ReadCell>& row)
{
    QStringList out;
    for (const ReadCell& c : row)
        out << c.value;
    return out;
}

// Lets the data table name a screen without building it; makeScreen creates it inside the test,
// under that test's own host widget.
enum class ScreenKind {
    Issue,
    Sales,
    Purchases,
    Summary,
    Quotations,
    Statements,
    Receipts,
    Warehouses,
    Items,
    Inbound,
    Outbound,
    Transfers,
    Stock,
    Partners
};

// The parent owns the new screen. Quotations, statements and receipts share one class and differ
// only in the document type passed in.
QWidget* makeScreen(ScreenKind kind, QWidget* parent)
{
    switch (kind) {
    case ScreenKind::Issue:
        return new InvoicesScreen(parent);
    case ScreenKind::Sales:
        return new SalesScreen(parent);
    case ScreenKind::Purchases:
        return new PurchasesScreen(parent);
    case ScreenKind::Summary:
        return new SummaryScreen(parent);
    case ScreenKind::Quotations:
        return new DocumentsScreen(u"견적서"_s, parent);
    case ScreenKind::Statements:
        return new DocumentsScreen(u"거래명세표"_s, parent);
    case ScreenKind::Receipts:
        return new DocumentsScreen(u"입금표"_s, parent);
    case ScreenKind::Warehouses:
        return new WarehouseSettingsScreen(parent);
    case ScreenKind::Items:
        return new InventoryItemsScreen(parent);
    case ScreenKind::Inbound:
        return new InboundScreen(parent);
    case ScreenKind::Outbound:
        return new OutboundScreen(parent);
    case ScreenKind::Transfers:
        return new WarehouseTransferScreen(parent);
    case ScreenKind::Stock:
        return new InventoryStatusScreen(parent);
    case ScreenKind::Partners:
        return new PartnersScreen(parent);
    }
    // Reached only by a value outside the enum. With no default case, compilers can warn when a
    // new kind is not handled.
    return nullptr;
}
} // namespace

// The macro has to stand at global scope, and it lets QFETCH take the enum out of a data row.
Q_DECLARE_METATYPE(ScreenKind)

class TestExcelExport : public QObject {
    Q_OBJECT
    FreshDocumentsDir m_documents;
    // Receives the exported files. The tests share it, so each one uses its own file names or
    // compares the listing before and after.
    QTemporaryDir m_out;
    // The path the screen last suggested to the save dialog, stored by the hook in exportFrom.
    QString m_proposed;

    // Shows the screen at the window's smallest size and waits for its first load.
    QWidget* open(QWidget& host, ScreenKind kind)
    {
        // The signal is connected by name because the static type is just QWidget. The spy must
        // exist before the screen is shown, or a quick first load could be missed. Null is
        // returned when no load arrives in time.
        QWidget* screen = makeScreen(kind, &host);
        QSignalSpy loaded(screen, SIGNAL(loaded()));
        showInWindow(host, screen, {1024, 640});
        return QTest::qWaitFor([&] { return loaded.count() >= 1; }) ? screen : nullptr;
    }

    // Presses "엑셀 저장" from the keyboard, answers the save dialog with a file of our own and waits for it.
    QString exportFrom(QWidget* screen, const QString& fileName)
    {
        const QString path = m_out.filePath(fileName);
        // The wait below takes the file's existence as a sign of success, so one left from an
        // earlier run must go first.
        QFile::remove(path);
        // The path is captured by value because the hook stays installed after this method
        // returns, until cleanup removes it.
        ExcelExport::setSaveAnswerForTests([this, path](const QString& proposed) {
            m_proposed = proposed;
            return path;
        });
        auto* button = screen->findChild<QPushButton*>(u"excelExportButton"_s);
        // A missing button, a different label or a button that Tab cannot reach gives an empty
        // path, which the caller sees as a failed export.
        if (!button || button->text() != u"엑셀 저장"_s || !(button->focusPolicy() & Qt::TabFocus))
            return {};
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
        // The file has to be there and the button usable again, so the caller does not go on while
        // the screen is still busy.
        const bool done = QTest::qWaitFor([&] { return QFile::exists(path) && button->isEnabled(); }, 30000);
        return done ? path : QString();
    }

private slots:
    void initTestCase()
    {
        // The tests share the records made here and add none of their own, so their expected row
        // counts depend on exactly this set. A new record can change several of them.
        QVERIFY(m_documents.use());
        QVERIFY(m_out.isValid());
        const qint64 neo = addPartner(u"네오상사"_s, u"124-81-00998"_s);
        const qint64 abc = addPartner(u"ABC"_s);
        // The one issued sales invoice lies in the period the summary opens with.
        const QString summaryDay = SummaryScreen().rangeFrom();
        addInvoice(
            {.date = summaryDay, .supply = 1000000, .partner = neo, .issueType = u"전자"_s, .memo = u"모니터"_s});
        // It has no issue type and so counts as unissued. That makes it the one row on the issue
        // screen and keeps it out of the summary.
        addInvoice({.date = today(), .supply = 2500, .partner = abc});
        addInvoice({.date = today(), .supply = 30000, .partner = abc, .direction = u"매입"_s, .issueType = u"종이"_s});
        InventoryItem item;
        item.code = u"A-1"_s;
        item.name = u"모니터"_s;
        item.cost_price = 150000;
        item.sell_price = 1234567;
        item.is_active = true;
        const qint64 itemId = wait(DbHelper::insertInventoryItem(item));
        Warehouse warehouse;
        warehouse.name = u"본사 창고"_s;
        warehouse.is_active = true;
        const qint64 head = wait(DbHelper::insertWarehouse(warehouse));
        warehouse.name = u"지점 창고"_s;
        const qint64 branch = wait(DbHelper::insertWarehouse(warehouse));
        // Five in and two out at the head office, two of what is left moved to the branch.
        InventoryInbound in;
        // No supplier is set, which is why the supplier cell is expected to be blank in
        // inventorySheetsAreNumbers.
        in.inbound_no = u"IN-1"_s;
        in.inbound_date = today();
        in.warehouse_id = head;
        in.item_id = itemId;
        in.quantity = 5;
        in.unit_price = 150000;
        wait(DbHelper::insertInbound(in));
        InventoryOutbound out;
        out.outbound_no = u"OUT-1"_s;
        out.outbound_date = today();
        out.warehouse_id = head;
        out.item_id = itemId;
        out.quantity = 2;
        wait(DbHelper::insertOutbound(out));
        InventoryTransfer move;
        move.transfer_no = u"TR-1"_s;
        move.transfer_date = today();
        move.from_warehouse_id = head;
        move.to_warehouse_id = branch;
        move.item_id = itemId;
        // Leaves 5 - 2 - 2 = 1 at the head office and 2 at the branch. The stock sheet must show
        // this move as -2 for the one and 2 for the other.
        move.quantity = 2;
        wait(DbHelper::insertTransfer(move));
    }
    // Runs after each test, also a failed one. The hook may hold references to a test's local
    // variables, so it must not outlive that test.
    void cleanup() { ExcelExport::setSaveAnswerForTests({}); }

    // Every list screen exports what it shows: its columns without the buttons, its rows, numbers as numbers.
    void everyListMatchesItsModel_data()
    {
        QTest::addColumn<ScreenKind>("kind");
        // Expected both as the sheet name and as the start of the suggested file name.
        QTest::addColumn<QString>("name");
        QTest::newRow("발행") << ScreenKind::Issue << u"발행"_s;
        QTest::newRow("매출조회") << ScreenKind::Sales << u"매출조회"_s;
        QTest::newRow("매입조회") << ScreenKind::Purchases << u"매입조회"_s;
        QTest::newRow("합계표") << ScreenKind::Summary << u"합계표"_s;
        QTest::newRow("견적서") << ScreenKind::Quotations << u"견적서"_s;
        QTest::newRow("거래명세표") << ScreenKind::Statements << u"거래명세표"_s;
        QTest::newRow("입금표") << ScreenKind::Receipts << u"입금표"_s;
        QTest::newRow("창고설정") << ScreenKind::Warehouses << u"창고설정"_s;
        QTest::newRow("품목관리") << ScreenKind::Items << u"품목관리"_s;
        QTest::newRow("입고") << ScreenKind::Inbound << u"입고"_s;
        QTest::newRow("출고") << ScreenKind::Outbound << u"출고"_s;
        QTest::newRow("창고간이동") << ScreenKind::Transfers << u"창고간이동"_s;
        QTest::newRow("재고현황") << ScreenKind::Stock << u"재고현황"_s;
        QTest::newRow("거래처관리") << ScreenKind::Partners << u"거래처관리"_s;
    }
    void everyListMatchesItsModel()
    {
        QFETCH(ScreenKind, kind);
        QFETCH(QString, name);
        QWidget host;
        QWidget* screen = open(host, kind);
        QVERIFY(screen);
        auto* table = screen->findChild<DataTable*>();
        QVERIFY(table);
        const QString path = exportFrom(screen, name + u".xlsx"_s);
        QVERIFY(!path.isEmpty());
        // The hook answers with another path, so the suggestion has to be checked apart from the
        // file that was written.
        QCOMPARE(m_proposed, QDir(m_documents.filePath(QString()))
                                 .filePath(u"Quorvan/exports/"_s + name + u"_"_s +
                                           QDate::currentDate().toString(u"yyyyMMdd"_s) + u".xlsx"_s));

        const Workbook book = readWorkbook(path);
        QCOMPARE(book.sheetName, name);
        QVERIFY(!book.rows.isEmpty());
        const DataTableModel* model = table->tableModel();
        // Maps sheet columns to model columns. If model column 0 is hidden, entry 0 holds 1, and
        // sheet column A is compared with model column 1.
        QList<int> columns;
        QStringList headings;
        for (int c = 0; c < model->columnCount(); ++c) {
            if (table->isColumnHidden(c) ||
                !model->headerData(c, Qt::Horizontal, DataTableModel::ColumnExportedRole).toBool())
                continue;
            QVERIFY(!model->headerData(c, Qt::Horizontal, DataTableModel::ColumnActionsRole).toBool());
            columns << c;
            headings << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        }
        QCOMPARE(texts(book.rows.first()), headings);
        QCOMPARE(book.widths.size(), headings.size());
        for (const ReadCell& heading : book.rows.first())
            QVERIFY(heading.bold && !heading.number && !heading.value.isEmpty());
        // Text that a spreadsheet cannot sum although it reads as a figure: "5 개", "+2", "-", "1,000".
        static const QRegularExpression figureText(u"^[+-]?[0-9,]*( \\S+)?$"_s);

        const int records = model->rowCount();
        // One row is taken off for the headings. The summary's totals row is counted among the
        // model's rows too.
        QCOMPARE(book.rows.size() - 1, records);
        for (int row = 0; row < records; ++row) {
            const QList<ReadCell>& cells = book.rows.at(row + 1);
            for (int i = 0; i < columns.size(); ++i) {
                const QModelIndex index = model->index(row, columns.at(i));
                const QString shown = index.data().toString();
                // Blank cells at the end of a row may be absent from the file, so value() supplies
                // an empty cell where at() would go out of range.
                const ReadCell cell = cells.value(i);
                const QByteArray where = u"row %1 column %2: %3"_s.arg(row).arg(i).arg(shown).toUtf8();
                // The pattern also matches an empty string, so blank cells are let through first.
                // "5 개" as text would fail here, while "A-1" or a date such as 2026-01-05 does not
                // match and passes.
                QVERIFY2(cell.number || cell.value.isEmpty() || !figureText.match(cell.value).hasMatch(),
                         where.constData());
                // An export value takes precedence over the shown text. A 64-bit integer must
                // arrive as a number, so 5 is expected even where the screen reads "5 개"; other
                // types must arrive as text.
                if (const QVariant exported = index.data(DataTableModel::ExportValueRole); exported.isValid()) {
                    QVERIFY2(cell.number == (exported.typeId() == QMetaType::LongLong), where.constData());
                    QVERIFY2(cell.value == exported.toString(), where.constData());
                } else if (shown == u"-"_s) {
                    // A dash on screen stands for no value, and as text it would get in the way of
                    // calculations, so the cell must be blank.
                    QVERIFY2(!cell.number && cell.value.isEmpty(), where.constData());
                } else if (cell.number) {
                    QVERIFY2(cell.format == u"#,##0"_s, where.constData());
                    QVERIFY2(cell.value.toLongLong() == index.data(DataTableModel::RawValueRole).toLongLong(),
                             where.constData());
                    // The stored number has to lead back to what the user saw, either grouped by
                    // fmtNum or as plain digits.
                    QVERIFY2(fmtNum(cell.value.toLongLong()) == shown || cell.value == shown, where.constData());
                } else {
                    QVERIFY2(cell.value == shown, where.constData());
                }
            }
        }
    }

    // The inventory sheets sum: quantities are numbers with the unit in the format, moves are signed numbers,
    // nothing moved is an empty cell, and the transfer sheet has no unheaded arrow column.
    void inventorySheetsAreNumbers()
    {
        QWidget host;
        const Workbook inbound = readWorkbook(exportFrom(open(host, ScreenKind::Inbound), u"in.xlsx"_s));
        QCOMPARE(inbound.rows.size(), 2);
        // Looked up by heading, so the test does not depend on where the column stands.
        const int quantity = int(texts(inbound.rows.first()).indexOf(u"수량"_s));
        const ReadCell five = inbound.rows.at(1).value(quantity);
        QVERIFY(five.number);
        QCOMPARE(five.value, u"5"_s);
        // The unit is quoted text in the format, so the cell shows "5 개" while its value stays 5.
        QCOMPARE(five.format, u"#,##0\" 개\""_s);
        const int party = int(texts(inbound.rows.first()).indexOf(u"공급처"_s));
        QVERIFY(party > 0);
        QVERIFY(inbound.rows.at(1).value(party).value.isEmpty());

        QWidget transferHost;
        const Workbook transfers = readWorkbook(exportFrom(open(transferHost, ScreenKind::Transfers), u"tr.xlsx"_s));
        QCOMPARE(texts(transfers.rows.first()), (QStringList{u"이동번호"_s, u"이동일"_s, u"출발 창고"_s, u"도착 창고"_s,
                                                             u"품목"_s, u"수량"_s, u"비고"_s}));
        // Takes four cells from index 2: source, destination, item and quantity.
        QCOMPARE(texts(transfers.rows.at(1)).mid(2, 4),
                 (QStringList{u"본사 창고"_s, u"지점 창고"_s, u"모니터"_s, u"2"_s}));
        QVERIFY(transfers.rows.at(1).at(5).number);

        QWidget stockHost;
        const Workbook stock = readWorkbook(exportFrom(open(stockHost, ScreenKind::Stock), u"stock.xlsx"_s));
        const QStringList heads = texts(stock.rows.first());
        const int in = int(heads.indexOf(u"이동(+)"_s)), out = int(heads.indexOf(u"이동(-)"_s));
        QVERIFY(in > 0 && out > 0);
        // Keyed by the warehouse name in the first column, so the order of the rows does not
        // matter.
        QHash<QString, std::pair<ReadCell, ReadCell>> moves;
        for (qsizetype r = 1; r < stock.rows.size(); ++r)
            moves.insert(stock.rows.at(r).at(0).value, {stock.rows.at(r).value(in), stock.rows.at(r).value(out)});
        QCOMPARE(moves.size(), 2);
        const auto [headIn, headOut] = moves.value(u"본사 창고"_s);
        // Nothing was moved into the head office, and that must be blank, not a zero.
        QVERIFY(!headIn.number && headIn.value.isEmpty());
        QVERIFY(headOut.number);
        QCOMPARE(headOut.value, u"-2"_s);
        QCOMPARE(headOut.format, XlsxExport::signedFormat());
        const auto [branchIn, branchOut] = moves.value(u"지점 창고"_s);
        QVERIFY(branchIn.number);
        QCOMPARE(branchIn.value, u"2"_s);
        QVERIFY(branchOut.value.isEmpty());
    }

    // Concrete values: the period's rows, amounts as numbers, the bold totals row.
    void summaryWithItsTotals()
    {
        QWidget host;
        // The cast also gives null when open timed out, so one check covers both cases.
        auto* screen = qobject_cast<SummaryScreen*>(open(host, ScreenKind::Summary));
        QVERIFY(screen);
        const Workbook book = readWorkbook(exportFrom(screen, u"summary.xlsx"_s));
        // The headings, one partner and the totals.
        QCOMPARE(book.rows.size(), 3);
        QCOMPARE(texts(book.rows.at(0)), (QStringList{u"거래처명"_s, u"사업자번호"_s, u"매수"_s, u"공급가액 합계"_s,
                                                      u"세액 합계"_s, u"합계금액"_s}));
        // Only the issued sales invoice counts in the summary.
        QCOMPARE(texts(book.rows.at(1)),
                 (QStringList{u"네오상사"_s, u"124-81-00998"_s, u"1"_s, u"1000000"_s, u"100000"_s, u"1100000"_s}));
        const ReadCell supply = book.rows.at(1).at(3);
        QVERIFY(supply.number);
        QCOMPARE(supply.format, u"#,##0"_s);
        // The business number must stay text, although it consists of digits and hyphens.
        QVERIFY(!book.rows.at(1).at(1).number);
        QCOMPARE(texts(book.rows.at(2)).first(), u"합계"_s);
        QCOMPARE(book.rows.at(2).at(5).value, u"1100000"_s);
        QVERIFY(book.rows.at(2).at(0).bold);
        QVERIFY(book.rows.at(2).at(5).bold);
        // Wide enough for the Hangul heading.
        QVERIFY(book.widths.at(3) >= 14);
    }

    // The filters decide the rows: the issue screen opens on unissued sales of this month, and only that invoice
    // of the three is written.
    void rowsFollowTheFilter()
    {
        QWidget host;
        QWidget* screen = open(host, ScreenKind::Issue);
        QVERIFY(screen);
        const Workbook book = readWorkbook(exportFrom(screen, u"issue.xlsx"_s));
        QCOMPARE(book.rows.size(), 2);
        const QStringList row = texts(book.rows.at(1));
        QCOMPARE(row.at(0), today()); // the date as text yyyy-MM-dd
        QVERIFY(!book.rows.at(1).at(0).number);
        QCOMPARE(row.at(2), u"ABC"_s);
        QVERIFY(row.contains(u"2500"_s));
        // The nine data columns shown; the buttons stay behind. The empty memo leaves its cell out.
        QCOMPARE(book.rows.at(0).size(), 9);
        // readWorkbook ends a row at its last written cell, so the blank memo in the final column
        // makes this one shorter than the headings.
        QCOMPARE(row.size(), 8);
    }

    void cancelledSaveWritesNothing()
    {
        QWidget host;
        QWidget* screen = open(host, ScreenKind::Partners);
        QVERIFY(screen);
        int asked = 0;
        // Returning an empty path is the cancel answer. exportFrom cannot be used here because it
        // waits for a file to appear.
        ExcelExport::setSaveAnswerForTests([&](const QString&) {
            ++asked;
            return QString();
        });
        // Other tests may have left files in the folder, so the listing is compared with itself,
        // not with an empty one.
        const QStringList before = QDir(m_out.path()).entryList(QDir::Files);
        QTest::mouseClick(screen->findChild<QPushButton*>(u"excelExportButton"_s), Qt::LeftButton);
        // Checked straight after the click without waiting, so the button has to ask for the path
        // within its click handling.
        QCOMPARE(asked, 1);
        QVERIFY(!screen->findChild<QWidget*>(u"excelExportProgressDialog"_s));
        QCOMPARE(QDir(m_out.path()).entryList(QDir::Files), before);
    }

    void writerEdgeCases()
    {
        XlsxExport::Sheet sheet;
        // Excel does not allow slashes or square brackets in a sheet name. Each of the three is
        // expected back as an underscore, while the space stays.
        sheet.name = u"매출/매입 [2026]"_s;
        sheet.headings = {u"금액"_s};
        // The first amount is the largest 64-bit value, with 19 digits; the second is a small
        // negative one that must remain a number.
        sheet.rows = {{{QVariant(qint64(9'223'372'036'854'775'807)), false, {}}},
                      {{QVariant(qint64(-1500)), false, {}}}};
        const QString path = m_out.filePath(u"edge.xlsx"_s);
        XlsxExport::write(sheet, path);
        const Workbook book = readWorkbook(path);
        QCOMPARE(book.sheetName, u"매출_매입 _2026_"_s);
        // Beyond Excel's 15 digits the amount goes in as its text, not rounded.
        QVERIFY(!book.rows.at(1).at(0).number);
        QCOMPARE(book.rows.at(1).at(0).value, u"9,223,372,036,854,775,807"_s);
        QVERIFY(book.rows.at(2).at(0).number);
        QCOMPARE(book.rows.at(2).at(0).value, u"-1500"_s);

        // Stopped half-way: neither the file nor its partial copy stays.
        const QString stopped = m_out.filePath(u"stopped.xlsx"_s);
        sheet.rows = QList<QList<XlsxExport::Cell>>(2500, {{QVariant(u"x"_s), false, {}}});
        // The callback returns false once 1000 rows are reported, which stops the writer. The
        // sheet has 2500 rows, so the stop comes well before the end.
        XlsxExport::write(sheet, stopped, [](qsizetype written) { return written < 1000; });
        QVERIFY(!QFile::exists(stopped));
        QVERIFY(!QFile::exists(stopped + u".part"_s));

        // A folder that cannot be made is reported.
        QFile blocker(m_out.filePath(u"blocker"_s));
        // A plain file now has the name that the next path needs as a folder, so creating that
        // folder must fail.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY_THROWS_EXCEPTION(AppError, XlsxExport::write(sheet, m_out.filePath(u"blocker/x.xlsx"_s)));
    }
};

// Supplies main() with the application object the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestExcelExport)
#include "test_excel_export.moc"
