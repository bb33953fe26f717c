/*
 * Drives the inventory screens the way a user does and checks the result in the widgets, the table
 * models and the database. A test first stores warehouses, items and movements through the
 * helpers, then opens a screen, which loads them, and then types and clicks. Storing and loading
 * are asynchronous: the helpers wait for their own writes, while the tests count finished loads on
 * a signal spy before they read a model. What is stored behind an open screen shows only after its
 * next load. The inventory tables are emptied before each test, so the row counts are exact.
 */
#include "core/stock_math.h"
#include "db/db_helper.h"
#include "support/test_support.h"
#include "ui/inventory/inbound_screen.h"
#include "ui/inventory/inventory_dialogs.h"
#include "ui/inventory/inventory_item_table_model.h"
#include "ui/inventory/inventory_items_screen.h"
#include "ui/inventory/inventory_status_screen.h"
#include "ui/inventory/outbound_screen.h"
#include "ui/inventory/stock_table_model.h"
#include "ui/inventory/transfer_table_model.h"
#include "ui/inventory/warehouse_settings_screen.h"
#include "ui/inventory/warehouse_table_model.h"
#include "ui/inventory/warehouse_transfer_screen.h"
#include "widgets/card.h"
#include "widgets/data_table.h"
#include "widgets/date_box.h"
#include "widgets/period_filter.h"
#include "widgets/snackbar.h"
#include "widgets/theme.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <limits>

using namespace Qt::Literals::StringLiterals;
using namespace TestSupport;

namespace {
const QSize screenSize(1200, 760);

// Waits for the insert and returns its result, which the tests use as the warehouse id of
// movements.
qint64 addWarehouse(const QString& name, bool active = true)
{
    Warehouse w;
    w.name = name;
    w.is_active = active;
    return wait(DbHelper::insertWarehouse(w));
}

// By default an item has no safety stock, is active and has no code; the stock tests change just
// what they need.
qint64 addItem(const QString& name, qint64 safety = 0, bool active = true, const QString& code = {})
{
    InventoryItem item;
    item.name = name;
    item.code = code;
    item.safety_stock = safety;
    item.is_active = active;
    return wait(DbHelper::insertInventoryItem(item));
}

// Stores the receipt directly, without the dialog and its checks. The default date is worked out
// at each call, not once.
void addInbound(qint64 warehouse, qint64 item, qint64 quantity, qint64 unitPrice = 0, const QString& date = today())
{
    InventoryInbound in;
    in.inbound_date = date;
    in.warehouse_id = warehouse;
    in.item_id = item;
    in.quantity = quantity;
    in.unit_price = unitPrice;
    wait(DbHelper::insertInbound(in));
}

// No stock check stands in the way here; stockRow uses that to issue 4 pieces where only 1 came
// in.
void addOutbound(qint64 warehouse, qint64 item, qint64 quantity)
{
    InventoryOutbound out;
    out.outbound_date = today();
    out.warehouse_id = warehouse;
    out.item_id = item;
    out.quantity = quantity;
    wait(DbHelper::insertOutbound(out));
}

// Movements are deleted along with warehouses and items, because stock rows come from movements
// and would outlive the items they refer to.
void clearInventory()
{
    for (const QString& table : {u"warehouses"_s, u"inventory_items"_s, u"inventory_inbound"_s, u"inventory_outbound"_s,
                                 u"inventory_transfer"_s})
        execSql(u"DELETE FROM "_s + table);
}

// Gives an empty string while no message is visible, so that QTRY_COMPARE can poll it until the
// expected text appears.
QString snackbarText(QWidget* widget)
{
    Snackbar* bar = Snackbar::current(widget);
    return bar && bar->isVisible() ? bar->text() : QString();
}

// Finds the field by object name and gives null if the dialog has no line edit of that name.
QLineEdit* edit(QWidget* dialog, const QString& name)
{
    return dialog->findChild<QLineEdit*>(name);
}

// Sends real press and release events, so unlike click() it goes through the button's mouse
// handling.
void press(QWidget* dialog, const QString& name)
{
    QTest::mouseClick(dialog->findChild<QPushButton*>(name), Qt::LeftButton);
}

// The text of the message dialog that a precondition opened, after closing it with "확인".
QString takeMessage(QWidget* screen)
{
    auto* dialog = waitForChild<QDialog>(screen, u"messageDialog"_s);
    // Without a dialog the result is a null string, which makes the caller's comparison fail with
    // a readable difference instead of a crash.
    if (!dialog)
        return {};
    // Read before the button is pressed, since the label may go away with the closed dialog.
    const QString text = dialog->findChild<QLabel*>(u"messageTextLabel"_s)->text();
    press(dialog, u"okButton"_s);
    return text;
}

// Gives an invalid colour when the model has none for the role, and that does not equal a theme
// colour.
QColor colorOf(const QAbstractItemModel* model, int row, int column, int role)
{
    return model->index(row, column).data(role).value<QColor>();
}
} // namespace

// The members above "private slots" are not run as tests. The documents folder belongs to the
// object, so it outlasts the single tests and their screens.
class TestInventoryScreens : public QObject {
    Q_OBJECT
    FreshDocumentsDir m_documents;

    // Opens the screen for one direction and returns it as the common base class, so one test body
    // serves receipts and issues. The spy comes back through the reference and counts the finished
    // loads, the first one included.
    StockMovementScreen* openMovementScreen(QWidget& host, QSignalSpy*& spy, bool inbound)
    {
        if (inbound)
            return openScreenAndWaitForLoad<InboundScreen>(host, spy, screenSize);
        return openScreenAndWaitForLoad<OutboundScreen>(host, spy, screenSize);
    }

private slots:
    void initTestCase() { QVERIFY(m_documents.use()); }
    // Qt Test calls this before each test function and again before each data row, so a row does
    // not see what the previous one stored.
    void init() { clearInventory(); }

    // --- receipts and issues: one family ---

    void movementFamily_data()
    {
        QTest::addColumn<bool>("inbound");
        // Read by index: 0 to 3 are checked on the screen and its table, 4 to 6 in the dialog,
        // where 4 is both the window title and the text of the confirm button.
        QTest::addColumn<QStringList>("texts"); // title, button, cards, party heading, dialog title, party label
        QTest::addColumn<QList<Theme::Role>>("cardColors");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("deleteTitle");
        // Starts with a space because the stored movement number is put in front of it.
        QTest::addColumn<QString>("deleteQuestion");
        QTest::addColumn<QString>("numberPrefix");
        QTest::newRow("receipt") << true << QStringList{u"입고 관리"_s, u"+  입고 등록"_s, u"총 입고건"_s, u"공급처"_s,
                                                        u"입고 등록"_s, u"공급처"_s,       u"입고일 *"_s}
                                 << QList{Theme::Role::Success, Theme::Role::Primary, Theme::Role::Purple}
                                 << u"입고가 등록되었습니다."_s << u"입고 삭제"_s
                                 << u" 입고 내역을 삭제하시겠습니까?\n재고 수량에 반영됩니다."_s << u"IN-"_s;
        QTest::newRow("issue") << false << QStringList{u"출고 관리"_s, u"⊖  출고 등록"_s,  u"총 출고건"_s, u"출고처"_s,
                                                       u"출고 등록"_s, u"출고처/거래처"_s, u"출고일 *"_s}
                               << QList{Theme::Role::Danger, Theme::Role::Note, Theme::Role::DeepPurple}
                               << u"출고가 등록되었습니다."_s << u"출고 삭제"_s << u" 출고 내역을 삭제하시겠습니까?"_s
                               << u"OUT-"_s;
    }

    // Takes one movement through its whole life: empty list, refused input, stored row, deletion.
    // The two data rows differ in texts, colours and table, not in behaviour.
    void movementFamily()
    {
        QFETCH(bool, inbound);
        QFETCH(QStringList, texts);
        QFETCH(QList<Theme::Role>, cardColors);
        QFETCH(QString, notice);
        QFETCH(QString, deleteTitle);
        QFETCH(QString, deleteQuestion);
        QFETCH(QString, numberPrefix);
        addWarehouse(u"본사창고"_s);
        addItem(u"볼펜"_s);

        QWidget host;
        QSignalSpy* loaded = nullptr;
        auto* screen = openMovementScreen(host, loaded, inbound);
        QVERIFY(screen);
        // Listens to the model from the empty list onwards and fails the test when row signals and
        // contents disagree. It is declared after the host, so it is destroyed before the screen
        // and its model.
        QAbstractItemModelTester tester(screen->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(screen->findChild<QLabel*>(u"titleLabel"_s)->text(), texts[0]);
        QCOMPARE(screen->findChild<QPushButton*>(u"recordButton"_s)->text(), texts[1]);
        QCOMPARE(screen->cards()->card(0)->label(), texts[2]);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(screen->cards()->card(i)->valueColor(), Theme::color(cardColors[i]));
        QCOMPARE(
            screen->model()->headerData(MovementTableModel::Counterparty, Qt::Horizontal, Qt::DisplayRole).toString(),
            texts[3]);
        QCOMPARE(shownPlaceholder(screen->model()), inbound ? u"입고 내역이 없습니다."_s : u"출고 내역이 없습니다."_s);

        // Gives null when a precondition is missing; here one warehouse and one active item have
        // been stored.
        MovementDialog* dialog = screen->startRecording();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), texts[4]);
        QCOMPARE(dialog->findChild<QPushButton*>(u"confirmButton"_s)->text(), texts[4]);
        QCOMPARE(dialog->findChild<DateBox*>(u"dateBox"_s)->text(), today());
        QCOMPARE(edit(dialog, u"quantityLineEdit"_s)->text(), u"1"_s);
        QCOMPARE(edit(dialog, u"unitPriceLineEdit"_s)->text(), u"0"_s);
        // Gathers the texts of the labels in the dialog, so a caption can be checked without an
        // object name or a position.
        const QStringList captions = [&] {
            QStringList all;
            for (auto* label : dialog->findChildren<QLabel*>())
                all << label->text();
            return all;
        }();
        QVERIFY(captions.contains(texts[5]));
        QVERIFY(captions.contains(texts[6]));

        // An empty quantity is refused under the field and nothing is stored.
        edit(dialog, u"quantityLineEdit"_s)->clear();
        press(dialog, u"confirmButton"_s);
        QVERIFY(dialog->findChild<QLabel*>(u"quantityErrorLabel"_s)->isVisible());
        // A refusal keeps the dialog open, so the same dialog is filled in properly next.
        QVERIFY(dialog->isVisible());

        typeInto(edit(dialog, u"quantityLineEdit"_s), u"7"_s);
        // The spaces around the name must be gone in the stored row, which is compared with the
        // bare name below.
        typeInto(edit(dialog, u"counterpartyLineEdit"_s), u"  한빛상사  "_s);
        press(dialog, u"confirmButton"_s);
        // The store runs in the background. The row count is read straight after, so the notice
        // must not come before the list has been reloaded.
        QTRY_COMPARE(snackbarText(screen), notice);
        QCOMPARE(screen->model()->rowCount(), 1);
        // A copy, so the number stays usable whatever happens to the model's rows.
        const StockMovement stored = *screen->model()->movementAt(0);
        // The number begins with "IN-" or "OUT-" and today's date without separators; what follows
        // is left open.
        QVERIFY(stored.number.startsWith(numberPrefix + todayCompact()));
        QCOMPARE(stored.counterparty, u"한빛상사"_s);
        QCOMPARE(stored.quantity, 7);
        QCOMPARE(cellText(screen->model(), 0, MovementTableModel::Quantity), u"7 개"_s);
        // The unit price was left at 0, which the table shows as a dash.
        QCOMPARE(cellText(screen->model(), 0, MovementTableModel::UnitPrice), u"-"_s);

        // Taken just before the deletion, because storing the movement has already caused a load
        // of its own.
        const int loadsBefore = int(loaded->count());
        QVERIFY(clickAction(screen->table(), 0, MovementTableModel::Actions, MovementTableModel::Delete));
        auto* confirm = waitForChild<QDialog>(screen, u"confirmDialog"_s);
        QVERIFY(confirm);
        QCOMPARE(confirm->windowTitle(), deleteTitle);
        QCOMPARE(confirm->findChild<QLabel*>(u"confirmTextLabel"_s)->text(), stored.number + deleteQuestion);
        press(confirm, u"deleteButton"_s);
        // The row leaves the list through a reload, so the model is read only after one more
        // finished load.
        QTRY_COMPARE(loaded->count(), loadsBefore + 1);
        QCOMPARE(screen->model()->rowCount(), 0);
        // Checks the table itself, since a row that is merely hidden would also give an empty
        // list.
        QCOMPARE(countRows(inbound ? u"inventory_inbound"_s : u"inventory_outbound"_s), 0);
    }

    void totalsOfReceipts()
    {
        const qint64 w = addWarehouse(u"본사창고"_s);
        const qint64 item = addItem(u"볼펜"_s);
        addInbound(w, item, 1000, 1500);
        // A receipt without a price counts towards the quantity but adds nothing to the amount.
        addInbound(w, item, 2, 0);

        QWidget host;
        QSignalSpy* loaded = nullptr;
        auto* screen = openMovementScreen(host, loaded, true);
        QVERIFY(screen);
        QCOMPARE(screen->cards()->card(0)->value(), u"2건"_s);
        // The sums behind the cards: 1000 + 2 = 1,002 pieces and 1000 × 1500 + 2 × 0 = 1,500,000
        // won.
        QCOMPARE(screen->cards()->card(1)->value(), u"1,002"_s);
        QCOMPARE(screen->cards()->card(2)->value(), u"1,500,000원"_s);
        // Both receipts have the same date, and the one stored later comes first: row 0 is the
        // receipt without a price, whose amount is a dash.
        QCOMPARE(cellText(screen->model(), 0, MovementTableModel::Amount), u"-"_s);
        QCOMPARE(cellText(screen->model(), 1, MovementTableModel::Amount), u"1,500,000"_s);
        QCOMPARE(cellText(screen->model(), 1, MovementTableModel::Quantity), u"1,000 개"_s);
    }

    // A changed warehouse or date has no effect until the search button is pressed. The four
    // receipts differ in quantity, so the one that is left can be recognised by it.
    void filtersWaitForSearch()
    {
        const qint64 a = addWarehouse(u"A창고"_s);
        const qint64 b = addWarehouse(u"B창고"_s);
        const qint64 item = addItem(u"볼펜"_s);
        addInbound(a, item, 1);
        addInbound(b, item, 2);
        // Dated on the first day of the month, the lower bound of the default period, which must
        // count as inside.
        addInbound(a, item, 3, 0, monthStart(QDate::currentDate()));
        addInbound(a, item, 4, 0,
                   fmtDate(QDate::fromString(monthStart(QDate::currentDate()), u"yyyy-MM-dd"_s).addDays(-1)));

        QWidget host;
        QSignalSpy* loaded = nullptr;
        auto* screen = openMovementScreen(host, loaded, true);
        QVERIFY(screen);
        QCOMPARE(screen->filter()->from(), monthStart(QDate::currentDate()));
        QCOMPARE(screen->filter()->to(), today());
        // Both bounds included, the day before the month left out.
        QCOMPARE(screen->model()->rowCount(), 3);

        QComboBox* combo = screen->warehouseFilter();
        QCOMPARE(combo->itemText(0), u"전체 창고"_s);
        combo->setCurrentIndex(combo->findText(u"B창고"_s));
        DateBox* from = screen->filter()->fromBox();
        from->setText(today());
        // The test emits the signal itself, to act as a pick in the calendar; setting the text
        // alone stands for no such pick.
        emit from->datePicked(today());
        // Neither change may start a load, and the list keeps its three rows.
        QVERIFY(!screen->isLoading());
        QCOMPARE(screen->model()->rowCount(), 3);

        QTest::mouseClick(screen->filter()->searchButton(), Qt::LeftButton);
        // The first load came from opening the screen, the second from the search.
        QTRY_COMPARE(loaded->count(), 2);
        QCOMPARE(screen->model()->rowCount(), 1);
        QCOMPARE(screen->model()->movementAt(0)->quantity, 2);
        // The chosen warehouse must survive the reload; falling back to the entry for all
        // warehouses would no longer match the list.
        QCOMPARE(combo->currentText(), u"B창고"_s);
    }

    // Warehouses are checked before items: with neither stored, the message asks for a warehouse.
    // No dialog is opened while something is missing.
    void preconditionsOfRecording()
    {
        QWidget host;
        QSignalSpy* loaded = nullptr;
        auto* screen = openMovementScreen(host, loaded, false);
        QVERIFY(screen);
        QVERIFY(!screen->startRecording());
        QCOMPARE(takeMessage(screen), u"창고를 먼저 등록해 주세요."_s);

        addWarehouse(u"A창고"_s);
        // An inactive item does not count, so the item message is still due although the table has
        // a row.
        addItem(u"단종품"_s, 0, false);
        // The open screen has to load again before it knows the new warehouse.
        QTest::mouseClick(screen->filter()->searchButton(), Qt::LeftButton);
        QTRY_COMPARE(loaded->count(), 2);
        QVERIFY(!screen->startRecording());
        QCOMPARE(takeMessage(screen), u"품목을 먼저 등록해 주세요."_s);

        QSignalSpy* transferLoaded = nullptr;
        QWidget transferHost;
        // One warehouse exists by now, and a transfer needs two. No active item exists either, so
        // this also shows that the warehouse message comes first.
        auto* transfers = openScreenAndWaitForLoad<WarehouseTransferScreen>(transferHost, transferLoaded, screenSize);
        QVERIFY(transfers);
        QVERIFY(!transfers->startRecording());
        QCOMPARE(takeMessage(transfers), u"창고가 2개 이상 등록되어야 이동이 가능합니다."_s);
    }

    void transferDialog()
    {
        const qint64 a = addWarehouse(u"A창고"_s);
        const qint64 b = addWarehouse(u"B창고"_s);
        addWarehouse(u"C창고"_s);
        const qint64 item = addItem(u"볼펜"_s);
        // Fewer than the 15 pieces moved below, to show that a transfer is not limited by the
        // stock.
        addInbound(a, item, 10);

        QWidget host;
        QSignalSpy* loaded = nullptr;
        auto* screen = openScreenAndWaitForLoad<WarehouseTransferScreen>(host, loaded, screenSize);
        QVERIFY(screen);
        QAbstractItemModelTester tester(screen->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(shownPlaceholder(screen->model()), u"이동 내역이 없습니다."_s);
        TransferDialog* dialog = screen->startRecording();
        QVERIFY(dialog);
        auto* from = dialog->findChild<QComboBox*>(u"fromWarehouseComboBox"_s);
        auto* to = dialog->findChild<QComboBox*>(u"toWarehouseComboBox"_s);
        // The dialog starts with the first two warehouses, so source and destination differ from
        // the outset.
        QCOMPARE(from->currentData().toLongLong(), a);
        QCOMPARE(to->currentData().toLongLong(), b);

        // The same warehouse wins over an invalid quantity.
        to->setCurrentIndex(0);
        edit(dialog, u"quantityLineEdit"_s)->clear();
        press(dialog, u"confirmButton"_s);
        // This message appears in the dialog, which stays open, and not on the screen behind it.
        QCOMPARE(snackbarText(dialog), u"출발과 도착 창고가 같습니다."_s);
        QVERIFY(!dialog->findChild<QLabel*>(u"quantityErrorLabel"_s)->isVisible());
        QVERIFY(dialog->isVisible());

        // With two different warehouses again, the quantity that is still empty becomes the reason
        // for the refusal.
        to->setCurrentIndex(1);
        press(dialog, u"confirmButton"_s);
        QVERIFY(dialog->findChild<QLabel*>(u"quantityErrorLabel"_s)->isVisible());
        typeInto(edit(dialog, u"quantityLineEdit"_s), u"15"_s);
        press(dialog, u"confirmButton"_s);
        QTRY_COMPARE(snackbarText(screen), u"이동이 등록되었습니다."_s);
        QCOMPARE(screen->model()->rowCount(), 1);
        // Compares six cells from column 2 on. The two columns before them are left out; the
        // number is checked through the delete question.
        QCOMPARE(rowTexts(screen->model(), 0).mid(2, 6),
                 (QStringList{u"A창고"_s, u"→"_s, u"B창고"_s, u"볼펜"_s, u"15 개"_s, u"-"_s}));
        // The source is red and the destination green, as stock leaves the one and reaches the
        // other.
        QCOMPARE(colorOf(screen->model(), 0, TransferTableModel::From, Qt::ForegroundRole),
                 Theme::color(Theme::Role::Danger));
        QCOMPARE(colorOf(screen->model(), 0, TransferTableModel::To, Qt::ForegroundRole),
                 Theme::color(Theme::Role::Success));

        QVERIFY(clickAction(screen->table(), 0, TransferTableModel::Actions, TransferTableModel::Delete));
        auto* confirm = waitForChild<QDialog>(screen, u"confirmDialog"_s);
        QVERIFY(confirm);
        QCOMPARE(confirm->windowTitle(), u"이동 삭제"_s);
        QCOMPARE(confirm->findChild<QLabel*>(u"confirmTextLabel"_s)->text(),
                 screen->model()->transferAt(0)->transfer_no + u" 이동 내역을 삭제하시겠습니까?"_s);
        // Cancelled, and the screen goes away at the end of this test before the event loop runs again: the
        // question must not resume its caller a second time when its dialog is destroyed with the screen.
        press(confirm, u"cancelButton"_s);

        // More than the source held: accepted, the source goes negative.
        const QList<StockRow> rows = wait(DbHelper::getStockStatus(a));
        // The receipt and the transfer of the same item in the same warehouse are merged into one
        // stock row.
        QCOMPARE(rows.size(), 1);
        // 10 received less 15 moved out gives -5.
        QCOMPARE(StockMath::currentStock(rows[0]), -5);
    }

    // When the database refuses the insert, the dialog must stay open with what was typed, so that
    // the user can try again.
    void failedStoreKeepsInput()
    {
        addWarehouse(u"본사창고"_s);
        addItem(u"볼펜"_s);
        QWidget host;
        QSignalSpy* loaded = nullptr;
        auto* screen = openMovementScreen(host, loaded, true);
        QVERIFY(screen);
        MovementDialog* dialog = screen->startRecording();
        QVERIFY(dialog);
        typeInto(edit(dialog, u"quantityLineEdit"_s), u"12"_s);
        // Set after the preparing inserts and just before the button is pressed, so that only the
        // dialog's own store is refused.
        refuseWrites(u"BEFORE INSERT ON inventory_inbound"_s);
        press(dialog, u"confirmButton"_s);
        QTRY_VERIFY(Snackbar::current(dialog) && Snackbar::current(dialog)->isVisible());
        // Lifted as soon as the failure shows: a comparison that fails below returns at once and
        // would leave writes refused for the tests that follow.
        allowWrites();
        QCOMPARE(Snackbar::current(dialog)->kind(), Snackbar::Kind::Failure);
        // Polled, because the fields may become usable again only after the message has appeared.
        QTRY_VERIFY(edit(dialog, u"quantityLineEdit"_s)->isEnabled());
        QVERIFY(dialog->isVisible());
        QCOMPARE(edit(dialog, u"quantityLineEdit"_s)->text(), u"12"_s);
        QCOMPARE(countRows(u"inventory_inbound"_s), 0);
    }

    // --- stock status ---

    // A model over the rows: a long history filters in memory, the low rows counted once.
    void stockModelOverManyRows()
    {
        QList<StockRow> rows;
        for (int i = 0; i < 100'000; ++i) {
            StockRow r;
            r.warehouseName = u"창고"_s;
            r.itemName = u"품목%1"_s.arg(i);
            r.safetyStock = 10;
            // The quantities run from 0 to 19 over and over. The ten values 0 to 9 lie below the
            // safety stock of 10, so 50,000 of the 100,000 rows are low.
            r.inboundQty = i % 20; // half below 10
            rows.append(r);
        }
        StockRow huge;
        // The largest 64-bit number plus 1 transferred in cannot be held in 64 bits, so this row
        // has no current stock to compare with its safety stock.
        huge.inboundQty = std::numeric_limits<qint64>::max();
        huge.transferInQty = 1;
        huge.safetyStock = 5;
        rows.append(huge);
        StockTableModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRows(rows);
        QCOMPARE(model.rowCount(), 100'001);
        QCOMPARE(model.lowCount(), 50'000);
        // A stock that does not fit is shown as such and never counts as low.
        QCOMPARE(cellText(&model, 100'000, StockTableModel::Current), u"범위 초과"_s);
        // The row out of range is filtered out as well: exactly the 50,000 low rows remain.
        model.setLowOnly(true);
        QCOMPARE(model.rowCount(), 50'000);
        // Rows keep their order under the filter. Items 0 to 9 come first, then 20 to 29, so row 1
        // is item 1 and the last row, 49,999, is item 99,989.
        QCOMPARE(cellText(&model, 1, StockTableModel::ItemName), u"품목1"_s);
        QCOMPARE(cellText(&model, 49'999, StockTableModel::Status), u"미달"_s);
        model.setLowOnly(false);
        QCOMPARE(model.rowCount(), 100'001);
    }

    // A stock is low only when it is below a safety stock of at least 1. The badge on the number
    // follows another rule: 0 or less is grey even in a low row, other low stocks are red.
    void stockRow_data()
    {
        QTest::addColumn<qint64>("safety");
        QTest::addColumn<qint64>("stock");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("current");
        QTest::addColumn<Theme::Role>("badge");
        QTest::addColumn<bool>("lightRedRow");
        // Equal is still enough: 10 against 10 is normal, and 9 is the first low value.
        QTest::newRow("equal to safety") << 10LL << 10LL << u"정상"_s << u"10"_s << Theme::Role::PrimaryTint << false;
        QTest::newRow("one below safety") << 10LL << 9LL << u"미달"_s << u"9"_s << Theme::Role::DangerTint << true;
        QTest::newRow("empty and low") << 5LL << 0LL << u"미달"_s << u"0"_s << Theme::Role::SecondaryTint << true;
        // -3 is below 0, yet the status stays normal, because a safety stock of 0 means that none
        // is set.
        QTest::newRow("negative, no safety")
            << 0LL << -3LL << u"정상"_s << u"-3"_s << Theme::Role::SecondaryTint << false;
        QTest::newRow("thousands") << 2000LL << 1234LL << u"미달"_s << u"1,234"_s << Theme::Role::DangerTint << true;
    }

    void stockRow()
    {
        QFETCH(qint64, safety);
        QFETCH(qint64, stock);
        QFETCH(QString, status);
        QFETCH(QString, current);
        QFETCH(Theme::Role, badge);
        QFETCH(bool, lightRedRow);
        const qint64 w = addWarehouse(u"본사창고"_s);
        const qint64 item = addItem(u"볼펜"_s, safety);
        // At least one piece is received, so that the item has a movement and gets a stock row. A
        // stock of 0 becomes 1 in and 1 out, -3 becomes 1 in and 4 out, and 10 needs no issue.
        const qint64 in = std::max<qint64>(stock, 1);
        addInbound(w, item, in);
        if (in != stock)
            addOutbound(w, item, in - stock);

        QWidget host;
        QSignalSpy* loaded = nullptr;
        auto* screen = openScreenAndWaitForLoad<InventoryStatusScreen>(host, loaded, screenSize);
        QVERIFY(screen);
        const StockTableModel* model = screen->model();
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(cellText(model, 0, StockTableModel::Status), status);
        QCOMPARE(cellText(model, 0, StockTableModel::Current), current);
        QCOMPARE(colorOf(model, 0, StockTableModel::Current, DataTableModel::BadgeRole), Theme::color(badge));
        // The status badge has just two colours and follows low or not low, unlike the badge on
        // the number above.
        QCOMPARE(colorOf(model, 0, StockTableModel::Status, DataTableModel::BadgeRole),
                 Theme::color(lightRedRow ? Theme::Role::Danger : Theme::Role::Success));
        // The row tint must reach each column, and a row that is not low must have no background
        // at all.
        for (int c = 0; c < StockTableModel::ColumnCount; ++c)
            QCOMPARE(model->index(0, c).data(Qt::BackgroundRole).isValid(), lightRedRow);
        QCOMPARE(screen->lowBadge()->isVisible(), lightRedRow);
        // A safety stock below 1 is shown as a dash, in line with counting as not set.
        QCOMPARE(cellText(model, 0, StockTableModel::Safety), safety < 1 ? u"-"_s : fmtNum(safety));
    }

    // An item that is switched off looks the same in the stock list as one that is deleted: its
    // movements remain, but its code, name, unit and safety stock are no longer used.
    void stockOfInactiveOrDeletedMasters()
    {
        const qint64 w = addWarehouse(u"본사창고"_s);
        const qint64 inactive = addItem(u"단종품"_s, 50, false, u"P-1"_s);
        const qint64 deleted = addItem(u"삭제품"_s, 50, true, u"P-2"_s);
        addInbound(w, inactive, 1);
        addInbound(w, deleted, 2);
        // Deleted after its receipt was stored, so the movement is left without its item.
        wait(DbHelper::deleteInventoryItem(deleted));

        QWidget host;
        QSignalSpy* loaded = nullptr;
        auto* screen = openScreenAndWaitForLoad<InventoryStatusScreen>(host, loaded, screenSize);
        QVERIFY(screen);
        QAbstractItemModelTester tester(screen->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(screen->model()->rowCount(), 2);
        for (int row = 0; row < 2; ++row) {
            // Neither code "P-1" nor "P-2" shows: both rows have a dash, the name for a deleted
            // item and the default unit.
            QCOMPARE(rowTexts(screen->model(), row).mid(1, 3), (QStringList{u"-"_s, u"(삭제됨)"_s, u"개"_s}));
            QCOMPARE(cellText(screen->model(), row, StockTableModel::Safety), u"-"_s);
            // Stocks of 1 and 2 would be low against the 50 that was entered; that limit no longer
            // counts.
            QCOMPARE(cellText(screen->model(), row, StockTableModel::Status), u"정상"_s);
        }
    }

    void stockChipAndCards()
    {
        const qint64 a = addWarehouse(u"A창고"_s);
        const qint64 b = addWarehouse(u"B창고"_s);
        // Inactive, so it must be missing both from the warehouse count and from the warehouse
        // filter.
        addWarehouse(u"닫은창고"_s, false);
        const qint64 pen = addItem(u"볼펜"_s, 10);
        const qint64 pad = addItem(u"노트"_s, 0);
        addInbound(a, pen, 3);
        addInbound(a, pad, 5);
        addInbound(b, pad, 7);
        // Moves one pen from A to B, which gives B a pen row without any receipt of its own.
        wait(DbHelper::insertTransfer([&] {
            InventoryTransfer t;
            t.transfer_date = today();
            t.from_warehouse_id = a;
            t.to_warehouse_id = b;
            t.item_id = pen;
            t.quantity = 1;
            return t;
        }()));

        QWidget host;
        QSignalSpy* loaded = nullptr;
        auto* screen = openScreenAndWaitForLoad<InventoryStatusScreen>(host, loaded, screenSize);
        QVERIFY(screen);
        // Reads the cards afresh at each call, so the same check can follow each step.
        auto cards = [&] {
            QStringList values;
            for (SummaryCard* card : screen->cards()->cards())
                values << card->value();
            return values;
        };
        // The four rows are pens 3 - 1 = 2 and pads 5 in A, pads 7 and pens 1 in B. Two warehouses
        // are active, and both pen rows are below 10.
        QCOMPARE(cards(), (QStringList{u"4건"_s, u"2개"_s, u"2건"_s}));
        // The badge counts rows and not different items: the pen is low in two warehouses and
        // counts twice.
        QCOMPARE(screen->lowBadge()->text(), u"⚠ 2개 품목 안전재고 미달"_s);
        QCOMPARE(rowTexts(screen->model(), 1).mid(0, 3), (QStringList{u"A창고"_s, u"-"_s, u"볼펜"_s}));
        QCOMPARE(cellText(screen->model(), 1, StockTableModel::TransferOut), u"-1"_s);

        // The chip filters the loaded rows without a reload.
        screen->lowOnlyChip()->click();
        QVERIFY(!screen->isLoading());
        QCOMPARE(screen->model()->rowCount(), 2);
        // The cards describe the loaded rows and do not follow the chip.
        QCOMPARE(cards(), (QStringList{u"4건"_s, u"2개"_s, u"2건"_s}));

        // A warehouse reloads; "창고수" still counts every active warehouse.
        QComboBox* combo = screen->warehouseFilter();
        // The two active warehouses and one more entry; the closed one is not offered.
        QCOMPARE(combo->count(), 3);
        combo->setCurrentIndex(combo->findText(u"B창고"_s));
        // Changing the index from code does not emit activated(), which Qt sends only for a choice
        // by the user, so the test sends it.
        emit combo->activated(combo->currentIndex());
        QTRY_COMPARE(loaded->count(), 2);
        // B alone has two rows, pads 7 and pens 1, of which only the pens are low.
        QCOMPARE(cards(), (QStringList{u"2건"_s, u"2개"_s, u"1건"_s}));
        // The chip is still on after the reload, so just the pen row is shown.
        QCOMPARE(screen->model()->rowCount(), 1);
        QCOMPARE(cellText(screen->model(), 0, StockTableModel::TransferIn), u"+1"_s);

        // Rows exist but none is low.
        execSql(u"DELETE FROM inventory_transfer"_s);
        // Without the transfer B is left with its 7 pads, which have no safety stock: one row is
        // loaded and none passes the chip.
        QTest::mouseClick(screen->findChild<QPushButton*>(u"refreshButton"_s), Qt::LeftButton);
        QTRY_COMPARE(loaded->count(), 3);
        QCOMPARE(screen->model()->rowCount(), 0);
        // This text must differ from the one for no movements at all, which stockWithoutMovements
        // checks.
        QCOMPARE(screen->emptyText()->text(), u"안전재고 미달 품목이 없습니다."_s);
        QVERIFY(screen->emptyText()->isVisible());
        QCOMPARE(cards(), (QStringList{u"1건"_s, u"2개"_s, u"0건"_s}));
    }

    // A warehouse alone gives no stock row: rows come from movements. It is still counted on the
    // second card.
    void stockWithoutMovements()
    {
        addWarehouse(u"A창고"_s);
        QWidget host;
        QSignalSpy* loaded = nullptr;
        auto* screen = openScreenAndWaitForLoad<InventoryStatusScreen>(host, loaded, screenSize);
        QVERIFY(screen);
        QCOMPARE(screen->emptyText()->text(), u"입출고 내역이 없습니다."_s);
        QVERIFY(screen->emptyText()->isVisible());
        QCOMPARE(screen->cards()->card(0)->value(), u"0건"_s);
        QCOMPARE(screen->cards()->card(1)->value(), u"1개"_s);
        QVERIFY(!screen->lowBadge()->isVisible());
    }

    // --- master data ---

    void warehouseSettings()
    {
        QWidget host;
        QSignalSpy* loaded = nullptr;
        auto* screen = openScreenAndWaitForLoad<WarehouseSettingsScreen>(host, loaded, screenSize);
        QVERIFY(screen);
        QAbstractItemModelTester tester(screen->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The button for the first warehouse is there while the list is empty; it returns at the
        // end, after the deletion.
        QVERIFY(screen->findChild<QPushButton*>(u"firstWarehouseButton"_s)->isVisible());

        screen->findChild<QPushButton*>(u"firstWarehouseButton"_s)->click();
        auto* dialog = waitForChild<WarehouseFormDialog>(screen);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), u"창고 등록"_s);
        // Spaces alone count as no name, so the check must look at the trimmed text.
        typeInto(edit(dialog, u"nameLineEdit"_s), u"   "_s);
        press(dialog, u"saveButton"_s);
        QCOMPARE(dialog->findChild<QLabel*>(u"nameErrorLabel"_s)->text(), u"창고명을 입력하세요"_s);
        QVERIFY(dialog->findChild<QLabel*>(u"nameErrorLabel"_s)->isVisible());
        typeInto(edit(dialog, u"nameLineEdit"_s), u"  본사창고 "_s);
        press(dialog, u"saveButton"_s);
        // Each stored change brings one more load: 2 after creating, 3 after editing, 4 after
        // deleting.
        QTRY_COMPARE(loaded->count(), 2);
        // The name has lost its surrounding spaces, the fields left empty show as dashes, and a
        // new warehouse is active.
        QCOMPARE(rowTexts(screen->model(), 0, 5), (QStringList{u"본사창고"_s, u"-"_s, u"-"_s, u"-"_s, u"사용"_s}));
        QCOMPARE(colorOf(screen->model(), 0, WarehouseTableModel::Status, DataTableModel::BadgeRole),
                 Theme::color(Theme::Role::SuccessTint));

        // Edit: switched off, kept in the list as "미사용".
        QVERIFY(clickAction(screen->table(), 0, WarehouseTableModel::Actions, WarehouseTableModel::Edit));
        auto* editing = waitForChild<WarehouseFormDialog>(screen);
        QVERIFY(editing);
        QCOMPARE(editing->windowTitle(), u"창고 수정"_s);
        editing->findChild<QAbstractButton*>(u"activeSwitch"_s)->click();
        press(editing, u"saveButton"_s);
        QTRY_COMPARE(loaded->count(), 3);
        QCOMPARE(cellText(screen->model(), 0, WarehouseTableModel::Status), u"미사용"_s);
        // Asking for active warehouses only now gives none, while the row is still in the screen's
        // list.
        QCOMPARE(wait(DbHelper::getWarehouses(true)).size(), 0);

        QVERIFY(clickAction(screen->table(), 0, WarehouseTableModel::Actions, WarehouseTableModel::Delete));
        auto* confirm = waitForChild<QDialog>(screen, u"confirmDialog"_s);
        QVERIFY(confirm);
        QCOMPARE(confirm->findChild<QLabel*>(u"confirmTextLabel"_s)->text(),
                 u"\"본사창고\" 창고를 삭제하시겠습니까?\n입출고 이력이 있으면 재고 현황에 영향을 줍니다."_s);
        press(confirm, u"deleteButton"_s);
        QTRY_COMPARE(loaded->count(), 4);
        // A deletion removes the row from the table, whereas switching off keeps it.
        QCOMPARE(countRows(u"warehouses"_s), 0);
        QVERIFY(screen->findChild<QPushButton*>(u"firstWarehouseButton"_s)->isVisible());
    }

    void itemForm()
    {
        QWidget host;
        QSignalSpy* loaded = nullptr;
        auto* screen = openScreenAndWaitForLoad<InventoryItemsScreen>(host, loaded, screenSize);
        QVERIFY(screen);
        QAbstractItemModelTester tester(screen->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        screen->findChild<QPushButton*>(u"createItemButton"_s)->click();
        auto* dialog = waitForChild<ItemFormDialog>(screen);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), u"품목 등록"_s);
        QCOMPARE(edit(dialog, u"unitLineEdit"_s)->text(), u"개"_s);
        // The number fields start with "0" instead of being empty.
        for (const QString& name : {u"costPriceLineEdit"_s, u"sellPriceLineEdit"_s, u"safetyStockLineEdit"_s})
            QCOMPARE(edit(dialog, name)->text(), u"0"_s);
        QVERIFY(dialog->findChild<QAbstractButton*>(u"activeSwitch"_s)->isChecked());

        // The name has not been touched yet, so this shows that it is the one required field
        // without a default.
        press(dialog, u"saveButton"_s);
        QCOMPARE(dialog->findChild<QLabel*>(u"nameErrorLabel"_s)->text(), u"품목명 필수"_s);
        QVERIFY(dialog->findChild<QLabel*>(u"nameErrorLabel"_s)->isVisible());

        // Digits only; a number too large for 64 bits is refused in the field.
        QLineEdit* cost = edit(dialog, u"costPriceLineEdit"_s);
        cost->clear();
        // Typed key by key, because the field filters each key as it arrives: the letter and the
        // hyphen are dropped and 1500 remains.
        QTest::keyClicks(cost, u"1a5-00"_s);
        QCOMPARE(cost->text(), u"1500"_s);
        QLineEdit* sell = edit(dialog, u"sellPriceLineEdit"_s);
        sell->clear();
        QTest::keyClicks(sell, QString(20, u'9'));
        // The field stops at 18 digits. The largest 64-bit number has 19 digits but is smaller
        // than nineteen nines, so 18 is the longest length that fits whatever the digits are.
        QCOMPARE(sell->text(), QString(18, u'9'));
        // Left empty on purpose: an empty price must be stored as 0.
        sell->clear();
        typeInto(edit(dialog, u"safetyStockLineEdit"_s), u"1500"_s);
        // An empty unit is not refused either; the default unit is stored in its place.
        edit(dialog, u"unitLineEdit"_s)->clear();
        typeInto(edit(dialog, u"nameLineEdit"_s), u" 볼펜 "_s);
        press(dialog, u"saveButton"_s);
        QTRY_COMPARE(loaded->count(), 2);

        // value(0) gives a default item when the list is empty, so a missing row fails at the name
        // comparison and not on an index out of range.
        const InventoryItem stored = wait(DbHelper::getInventoryItems()).value(0);
        QCOMPARE(stored.name, u"볼펜"_s);
        QCOMPARE(stored.unit, u"개"_s);
        QCOMPARE(stored.sell_price, 0);
        // Both numbers were entered as 1500, but just one column groups the thousands; the empty
        // selling price is shown as a dash.
        QCOMPARE(rowTexts(screen->model(), 0, 8),
                 (QStringList{u"-"_s, u"볼펜"_s, u"-"_s, u"개"_s, u"1,500"_s, u"-"_s, u"1500"_s, u"사용"_s}));
        QCOMPARE(colorOf(screen->model(), 0, InventoryItemTableModel::SafetyStock, DataTableModel::BadgeRole),
                 Theme::color(Theme::Role::NoteTint));

        // The question is checked but not answered, so the item stays stored and the dialog goes
        // away with the screen.
        QVERIFY(clickAction(screen->table(), 0, InventoryItemTableModel::Actions, InventoryItemTableModel::Delete));
        auto* confirm = waitForChild<QDialog>(screen, u"confirmDialog"_s);
        QVERIFY(confirm);
        QCOMPARE(confirm->windowTitle(), u"품목 삭제"_s);
        QCOMPARE(confirm->findChild<QLabel*>(u"confirmTextLabel"_s)->text(),
                 u"\"볼펜\" 품목을 삭제하시겠습니까?\n입출고 이력이 남아 있으면 재고현황에 영향이 있습니다."_s);
    }
};

// Starts a full QApplication, which the widgets of these screens need.
QTEST_MAIN(TestInventoryScreens)
#include "test_inventory_screens.moc"
