/*
 * Drives the invoices screen and its entry and issue dialogs as a user would, by clicks and keys,
 * and checks both what is shown and what the database then holds. Tests that need invoices store
 * them first, then open the screen, wait for its list and act on a row or button. Loading and
 * saving answer later, so results on the screen are mostly awaited with the QTRY macros, while
 * direct database reads block through result(). Later tests build the entry dialog alone, from
 * item lists made in memory, to check arithmetic, rows and suggestions without a screen.
 */
#include "core/utils.h"
#include "db/db_helper.h"
#include "support/test_support.h"
#include "ui/invoices/invoice_entry_dialog.h"
#include "ui/invoices/invoice_table_model.h"
#include "ui/invoices/invoices_screen.h"
#include "ui/invoices/issue_dialog.h"
#include "widgets/data_table.h"
#include "widgets/suggestion_field.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;
using namespace TestSupport;

namespace {
using M = InvoiceTableModel;
} // namespace

// The tests share one documents directory, so a test can rely only on the invoices it adds itself.
// The slots ending in _data feed rows to the slot of the same name without that suffix.
class TestInvoicesScreen : public QObject {
    Q_OBJECT
    FreshDocumentsDir m_documents;

    // The host becomes the screen's parent and destroys it. Callers keep the host on the stack for
    // the whole test and must not delete the returned pointer. The list may still be loading on
    // return, so wait before reading rows.
    InvoicesScreen* openScreen(QWidget& host)
    {
        auto* screen = new InvoicesScreen(&host);
        showInWindow(host, screen, {1200, 700});
        return screen;
    }

private slots:
    // A failure here makes Qt Test skip the test functions, so none of them runs without the fresh
    // directory.
    void initTestCase() { QVERIFY(m_documents.use()); }
    // Qt Test calls this before each test function and each data row, which lets the tests expect
    // exact list sizes.
    void init() { deleteAllInvoices(); }

    void freshScreenListsThisMonthsUnissuedSales()
    {
        // The last day of the previous month: just outside the default period.
        const QString lastMonth = fmtDate(QDate::currentDate().addDays(-QDate::currentDate().day()));
        const qint64 partner = addPartner(u"네오상사"_s, u"123-45-67890"_s);
        addInvoice({.date = today(), .supply = 1000000, .partner = partner, .direction = u"매출"_s});
        addInvoice({.date = monthStart(), .supply = 500000, .direction = u"매출"_s});
        // Subtracting the day of the month lands on the last day of the month before: 15 March
        // minus 15 days is the end of February. This sale must be left out for its date, the next
        // invoice for its direction, which leaves two.
        addInvoice({.date = lastMonth, .supply = 700, .direction = u"매출"_s});
        addInvoice({.date = today(), .supply = 300, .direction = u"매입"_s});

        QWidget host;
        auto* screen = openScreen(host);
        // Attached before the list has been awaited, so the tester also checks the signals the
        // model sends while it fills. In QtTest mode a broken model rule fails this test.
        QAbstractItemModelTester tester(screen->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTRY_COMPARE(screen->invoices().size(), 2);
        QCOMPARE(screen->direction(), u"매출"_s);
        QCOMPARE(screen->currentTab(), 0);
        DataTable* table = screen->table();
        QCOMPARE(shownHeadings(table),
                 QStringList({u"작성일자"_s, u"유형"_s, u"거래처"_s, u"사업자번호"_s, u"공급가액"_s, u"세액"_s,
                              u"합계"_s, u"형식"_s, u"상태"_s, u"액션"_s}));
        QCOMPARE(cellText(table->model(), 0, M::PartnerName), u"네오상사"_s);
        QCOMPARE(cellText(table->model(), 0, M::BusinessNo), u"123-45-67890"_s);
        QCOMPARE(cellText(table->model(), 0, M::Total), u"1,100,000"_s);
        QCOMPARE(cellText(table->model(), 0, M::TxStatus), u"-"_s);
        // An invoice stored without a partner shows a dash rather than an empty cell.
        QCOMPARE(cellText(table->model(), 1, M::PartnerName), u"-"_s);
        QCOMPARE(actionsOf(table->model(), 0, M::Actions), QStringList({u"발행"_s, u"삭제"_s}));
        auto* totals = screen->findChild<QLabel*>(u"totalsLabel"_s);
        QVERIFY(totals->isVisible());
        // Only the two listed sales count: 1,000,000 + 500,000 gives 1,500,000, a tenth of that is
        // 150,000 tax, and together they make 1,650,000.
        QCOMPARE(totals->text(), u"2건  |  공급가액 1,500,000  |  세액 150,000  |  합계 1,650,000"_s);
    }

    void emptyListShowsPlaceholderAndNoTotals()
    {
        QWidget host;
        auto* screen = openScreen(host);
        QTRY_VERIFY(screen->model()->isPlaceholderShown());
        // The empty-list text is not a model row, so code that walks the rows never meets it.
        QCOMPARE(screen->model()->rowCount(), 0);
        QCOMPARE(shownPlaceholder(screen->model()), u"조회된 내역이 없습니다."_s);
        QVERIFY(!screen->findChild<QLabel*>(u"totalsLabel"_s)->isVisible());
    }

    void entryDialogOpenedAtOnceOffersTheItems()
    {
        InventoryItem item;
        item.name = u"Quick 모니터"_s;
        item.unit = u"대"_s;
        item.is_active = true;
        QVERIFY(wait(DbHelper::insertInventoryItem(item)) > 0);

        // Asked for before the screen's own reads (list, then partners and items) have answered.
        QWidget host;
        auto* screen = new InvoicesScreen(&host);
        // The screen has not been shown or given time to load, so the request has to survive until
        // the dialog can be built with its items.
        screen->showCreateDialog(u"매출"_s);
        InvoiceEntryDialog* dialog = nullptr;
        // The dialog does not exist yet when this starts. The lambda looks again on each pass of
        // the event loop and leaves the pointer in dialog once it is found.
        QVERIFY(QTest::qWaitFor([&] { return (dialog = screen->findChild<InvoiceEntryDialog*>()) != nullptr; }));
        auto* field = dialog->findChild<SuggestionField*>(u"nameLineEdit0"_s);
        QVERIFY(field);
        field->setFocus();
        QTest::keyClicks(field, u"quick"_s);
        QStringList shown;
        for (const Suggestion& s : field->currentSuggestions())
            shown << s.title;
        // The lower-case "quick" must find "Quick 모니터". An empty list here would mean the dialog
        // was built before the items had arrived.
        QCOMPARE(shown, QStringList{u"Quick 모니터"_s});
        dialog->reject();
    }

    // The tab column says where the issued invoice must turn up: 1 for paper, 2 for electronic.
    // The status column is the text expected there, and storedNumber is what the database must
    // hold, which can differ from what was typed.
    void issuing_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("switchBackToPaper");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("storedNumber");
        QTest::newRow("paper") << u"종이"_s << QString() << false << 1 << u"종이발행"_s << QString();
        QTest::newRow("electronic without number") << u"전자"_s << QString() << false << 2 << u"임시"_s << QString();
        // The spaces around the number are dropped before storing. Having a number is also what
        // turns the status from "임시" into "완료".
        QTest::newRow("electronic with number")
            << u"전자"_s << u"  2025-ABC  "_s << false << 2 << u"완료"_s << u"2025-ABC"_s;
        // Going back to paper hides the number field but does not clear it, so 777 is stored with
        // a paper invoice.
        QTest::newRow("number kept when back to paper")
            << u"전자"_s << u"777"_s << true << 1 << u"종이발행"_s << u"777"_s;
    }
    // Runs once per data row: issues one sale through the dialog, sees it leave the unissued list,
    // then looks for it under the tab the row names.
    void issuing()
    {
        QFETCH(QString, choice);
        QFETCH(QString, typed);
        QFETCH(bool, switchBackToPaper);
        QFETCH(int, tab);
        QFETCH(QString, status);
        QFETCH(QString, storedNumber);
        addInvoice({.date = today(), .supply = 1000, .direction = u"매출"_s});

        QWidget host;
        auto* screen = openScreen(host);
        QTRY_COMPARE(screen->invoices().size(), 1);
        QVERIFY(clickAction(screen->table(), 0, M::Actions, M::Issue));
        auto* dialog = waitForChild<IssueDialog>(screen);
        QVERIFY(dialog);
        auto* combo = dialog->findChild<QComboBox*>(u"issueTypeComboBox"_s);
        auto* number = dialog->findChild<QLineEdit*>(u"approvalNoLineEdit"_s);
        // The dialog starts on paper with the number field hidden, so the paper row needs no input
        // before the issue button.
        QCOMPARE(combo->currentData().toString(), u"종이"_s);
        QVERIFY(!number->isVisible());
        if (choice == u"전자"_s) {
            // Index 1 is the electronic choice, and it has to be selected before typing because
            // the number field is visible only then.
            combo->setCurrentIndex(1);
            QVERIFY(number->isVisible());
            QTest::keyClicks(number, typed);
        }
        if (switchBackToPaper) {
            combo->setCurrentIndex(0);
            QVERIFY(!number->isVisible());
        }
        clickButton(dialog, u"issueButton"_s);
        QTRY_VERIFY(screen->invoices().isEmpty()); // gone from 미발행
        // The closed dialog may still exist as a hidden child, so both a missing and an invisible
        // one are accepted.
        QVERIFY(!screen->findChild<IssueDialog*>() || !screen->findChild<IssueDialog*>()->isVisible());

        screen->findChild<QTabBar*>()->setCurrentIndex(tab);
        // The list was seen empty before the tab changed, so one entry here can only come from the
        // new tab's own load.
        QTRY_COMPARE(screen->invoices().size(), 1);
        QCOMPARE(cellText(screen->model(), 0, M::TxStatus), status);
        // Once issued, an invoice can no longer be issued again from the list. Only deleting is
        // left.
        QCOMPARE(actionsOf(screen->model(), 0, M::Actions), QStringList{u"삭제"_s});
        const Invoice stored = screen->invoices().first();
        // The type in force when the button is pressed decides. Choosing electronic and then
        // switching back must store paper.
        QCOMPARE(stored.issue_type, choice == u"전자"_s && !switchBackToPaper ? u"전자"_s : u"종이"_s);
        QCOMPARE(stored.approval_no, storedNumber);
    }

    void cancellingIssueChangesNothing()
    {
        addInvoice({.date = today(), .supply = 1000, .direction = u"매출"_s});
        QWidget host;
        auto* screen = openScreen(host);
        QTRY_COMPARE(screen->invoices().size(), 1);
        QVERIFY(clickAction(screen->table(), 0, M::Actions, M::Issue));
        auto* dialog = waitForChild<IssueDialog>(screen);
        QVERIFY(dialog);
        clickButton(dialog, u"cancelButton"_s);
        QTRY_VERIFY(!screen->findChild<IssueDialog*>());
        // Asks the database rather than the screen, so an invoice issued behind an unchanged list
        // would still be noticed.
        QCOMPARE(DbHelper::getInvoices(u"매출"_s, u"미발행"_s, today(), today()).result().size(), 1);
    }

    void deletingAsksFirst()
    {
        addInvoice({.date = today(), .supply = 1000, .direction = u"매출"_s});
        QWidget host;
        auto* screen = openScreen(host);
        QTRY_COMPARE(screen->invoices().size(), 1);

        QVERIFY(clickAction(screen->table(), 0, M::Actions, M::Delete));
        auto* confirm = waitForChild<QDialog>(screen, u"confirmDialog"_s);
        QVERIFY(confirm);
        clickButton(confirm, u"cancelButton"_s);
        // Waits until the first question is gone. Otherwise the search after the second click
        // could return the old dialog, which has the same name.
        QTRY_VERIFY(!screen->findChild<QDialog*>(u"confirmDialog"_s));
        QCOMPARE(DbHelper::getInvoices(u"매출"_s, u"전체"_s, today(), today()).result().size(), 1);

        QVERIFY(clickAction(screen->table(), 0, M::Actions, M::Delete));
        confirm = waitForChild<QDialog>(screen, u"confirmDialog"_s);
        QVERIFY(confirm);
        clickButton(confirm, u"deleteButton"_s);
        QTRY_VERIFY(screen->invoices().isEmpty());
        // "전체" covers issued and unissued invoices, so a result of 0 shows the sale was removed
        // and not just moved to another tab.
        QCOMPARE(DbHelper::getInvoices(u"매출"_s, u"전체"_s, today(), today()).result().size(), 0);
    }

    void keyboardWalksTheListAndRunsItsActions()
    {
        const qint64 older = addInvoice({.date = today(), .supply = 1000, .direction = u"매출"_s});
        // Both sales have the same date, and the one added last is listed first. Row 0 is
        // therefore newer and row 1 older, which the steps below depend on.
        const qint64 newer = addInvoice({.date = today(), .supply = 2000, .direction = u"매출"_s});
        QWidget host;
        auto* screen = openScreen(host);
        // A widget only has keyboard focus in an active window, so the focus check below would
        // fail without this wait.
        QVERIFY(QTest::qWaitForWindowActive(&host));
        QTRY_COMPARE(screen->invoices().size(), 2);
        DataTable* table = screen->table();
        table->setFocus(Qt::TabFocusReason);
        QVERIFY(table->hasFocus());
        // Gaining focus by Tab already makes the first row current, so a single Down reaches row
        // 1.
        QCOMPARE(table->currentIndex().row(), 0);

        // Down walks to the older invoice; Enter runs its main action, "발행".
        QTest::keyClick(table, Qt::Key_Down);
        QCOMPARE(table->currentIndex().row(), 1);
        QVERIFY(table->selectionModel()->isRowSelected(1, {}));
        QTest::keyClick(table, Qt::Key_Return);
        auto* dialog = waitForChild<IssueDialog>(screen);
        QVERIFY(dialog);
        clickButton(dialog, u"issueButton"_s);
        QTRY_COMPARE(screen->invoices().size(), 1);
        QCOMPARE(*screen->invoices().first().id, newer);
        // Issuing without touching the dialog uses its paper default. Checking both ids shows that
        // Enter acted on the current row and not on the first one.
        QCOMPARE(storedInvoices(u"매출"_s, u"종이"_s).first().id, std::optional<qint64>(older));

        // The context menu offers the row's actions by their labels.
        table->setFocus(Qt::TabFocusReason);
        const QPoint at = table->visualRect(table->currentIndex()).center();
        // The keyboard reason imitates the menu key. The cell's rectangle is in viewport
        // coordinates, so the global position is mapped through the viewport.
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, at, table->viewport()->mapToGlobal(at));
        QApplication::sendEvent(table, &menuKey);
        // The event is delivered at once, so the menu must already be open here. This also
        // requires that the table does not block while showing it.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QStringList offered;
        for (QAction* action : menu->actions())
            offered << action->text();
        QCOMPARE(offered, QStringList({u"발행"_s, u"삭제"_s}));
        menu->close();

        // Delete runs "삭제" after the usual question.
        QTest::keyClick(table, Qt::Key_Delete);
        auto* confirm = waitForChild<QDialog>(screen, u"confirmDialog"_s);
        QVERIFY(confirm);
        clickButton(confirm, u"deleteButton"_s);
        QTRY_VERIFY(screen->invoices().isEmpty());
        QVERIFY(screen->model()->isPlaceholderShown());
        QCOMPARE(storedInvoices(u"매출"_s, u"미발행"_s).size(), 0);

        // With only the empty-list text shown the keys do nothing.
        QTest::keyClick(table, Qt::Key_Delete);
        QTest::keyClick(table, Qt::Key_Return);
        // Neither key may open a dialog: there is no invoice to delete or issue.
        QVERIFY(!QApplication::activeModalWidget());
    }

    void switchingDirectionKeepsTabAndDates()
    {
        const qint64 purchase = addInvoice({.date = today(), .supply = 2000, .direction = u"매입"_s});
        // Waits for the write to end before the screen opens, so the purchase is already a paper
        // invoice when the lists are read.
        DbHelper::issueInvoice(purchase, u"종이"_s, {}).waitForFinished();
        addInvoice({.date = today(), .supply = 1000, .direction = u"매출"_s});
        QWidget host;
        auto* screen = openScreen(host);
        QTRY_COMPARE(screen->invoices().size(), 1);
        screen->findChild<QTabBar*>()->setCurrentIndex(1);
        // The only sale is unissued, so the paper tab is empty for sales. Waiting for that proves
        // the tab change has loaded before the direction changes.
        QTRY_VERIFY(screen->invoices().isEmpty());
        clickButton(screen, u"segment1Button"_s);
        QTRY_COMPARE(screen->invoices().size(), 1);
        QCOMPARE(screen->direction(), u"매입"_s);
        QCOMPARE(screen->currentTab(), 1);
        // Only a screen that kept the paper tab can show this purchase, since it was issued on
        // paper.
        QCOMPARE(screen->invoices().first().id, std::optional<qint64>(purchase));
    }

    void correctionsShowNegativeAmountsInTotals()
    {
        addInvoice({.date = today(), .supply = 1000, .direction = u"매출"_s});
        const qint64 id = addInvoice({.date = today(), .supply = 3000, .direction = u"매출"_s});
        DbHelper::issueInvoice(id, u"전자"_s, u"N1"_s).waitForFinished();
        // The correction starts from an invoice as stored, so it is read back after issuing
        // instead of being built by hand.
        const Invoice issued = DbHelper::getInvoices(u"매출"_s, u"전자"_s, today(), today()).result().first();
        DbHelper::modifyIssue(issued, u"환입"_s).waitForFinished();
        QWidget host;
        auto* screen = openScreen(host);
        // The list holds the plain sale and the correction. The issued original is not counted
        // here, as it belongs to the electronic tab.
        QTRY_COMPARE(screen->invoices().size(), 2);
        QCOMPARE(cellText(screen->model(), 0, M::Supply), u"-3,000"_s);
        // Negative amounts lower the sums: 1,000 - 3,000 = -2,000 supply, 100 - 300 = -200 tax,
        // -2,200 in total.
        QCOMPARE(screen->findChild<QLabel*>(u"totalsLabel"_s)->text(),
                 u"2건  |  공급가액 -2,000  |  세액 -200  |  합계 -2,200"_s);
    }

    // --- the entry dialog ---

    void entryArithmetic()
    {
        InvoiceEntryDialog dialog(u"매출"_s, InvoiceEntryDialog::Variant::Full, {}, {});
        dialog.show();
        auto* qty = dialog.findChild<QLineEdit*>(u"qtyLineEdit0"_s);
        auto* price = dialog.findChild<QLineEdit*>(u"priceLineEdit0"_s);
        QCOMPARE(qty->text(), u"1"_s);
        QCOMPARE(price->text(), u"0"_s);
        // typeInto replaces what the field held, so the quantity becomes 3 and not 13.
        typeInto(qty, u"3"_s);
        typeInto(price, u"3x,333"_s); // letters and commas are dropped as typed
        QCOMPARE(price->text(), u"3333"_s);
        QCOMPARE(dialog.findChild<QLabel*>(u"supplyLabel0"_s)->text(), u"9,999"_s);
        // A tenth of 9,999 is 999.9, and the fraction is cut off, not rounded up to 1,000. The
        // total is then 9,999 + 999 = 10,998.
        QCOMPARE(dialog.findChild<QLabel*>(u"taxLabel0"_s)->text(), u"999"_s);
        QCOMPARE(dialog.totalsText(), u"공급가액: 9,999  |  세액: 999  |  합계: 10,998"_s);

        // Two rows of 15: each row's tax is truncated before summing.
        typeInto(qty, u"1"_s);
        typeInto(price, u"15"_s);
        clickButton(&dialog, u"addItemButton"_s);
        QCOMPARE(dialog.rowCount(), 2);
        typeInto(dialog.findChild<QLineEdit*>(u"priceLineEdit1"_s), u"15"_s);
        // A tenth of 15 is 1.5, cut to 1 per row, so the tax is 2. Taxing the sum of 30 would give
        // 3 and no longer match the stored items.
        QCOMPARE(dialog.totalsText(), u"공급가액: 30  |  세액: 2  |  합계: 32"_s);

        auto* type = dialog.findChild<QComboBox*>(u"typeComboBox"_s);
        // Changing the type must recalculate the rows already entered, not only later ones. Going
        // back to "과세" brings the tax of 2 back.
        type->setCurrentText(u"영세"_s);
        QCOMPARE(dialog.totalsText(), u"공급가액: 30  |  세액: 0  |  합계: 30"_s);
        QCOMPARE(dialog.findChild<QLabel*>(u"taxLabel1"_s)->text(), u"0"_s);
        type->setCurrentText(u"과세"_s);
        QCOMPARE(dialog.totalsText(), u"공급가액: 30  |  세액: 2  |  합계: 32"_s);

        // An emptied quantity counts as 0 and stays empty.
        typeInto(qty, QString());
        QCOMPARE(qty->text(), QString());
        QCOMPARE(dialog.findChild<QLabel*>(u"supplyLabel0"_s)->text(), u"0"_s);
        QCOMPARE(dialog.buildItems().first().quantity, 0);
        // The second row still has quantity 1 and price 15, so emptying the first row's quantity
        // leaves its tax at 1.
        QCOMPARE(dialog.buildItems().last().tax_amount, 1);
    }

    void removeButtonOnlyWithTwoRows()
    {
        InvoiceEntryDialog dialog(u"매출"_s, InvoiceEntryDialog::Variant::Full, {}, {});
        dialog.show();
        // The last remaining row cannot be removed, so its button stays hidden until a second row
        // exists.
        QVERIFY(!dialog.findChild<QToolButton*>(u"removeRowButton0"_s)->isVisible());
        clickButton(&dialog, u"addItemButton"_s);
        QVERIFY(dialog.findChild<QToolButton*>(u"removeRowButton0"_s)->isVisible());
        QVERIFY(dialog.findChild<QToolButton*>(u"removeRowButton1"_s)->isVisible());
        // The price marks the second row, so the check after the removal can tell which row
        // survived.
        typeInto(dialog.findChild<QLineEdit*>(u"priceLineEdit1"_s), u"500"_s);
        QTest::mouseClick(dialog.findChild<QToolButton*>(u"removeRowButton0"_s), Qt::LeftButton);
        QCOMPARE(dialog.rowCount(), 1);
        // The surviving row takes over index 0, and its fields are found under the new names. Code
        // that looks fields up by number must not keep an old index after a removal.
        QTRY_COMPARE(dialog.findChild<QLineEdit*>(u"priceLineEdit0"_s)->text(), u"500"_s);
        QVERIFY(!dialog.findChild<QToolButton*>(u"removeRowButton0"_s)->isVisible());
    }

    void suggestions_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("empty lists all") << QString() << QStringList{u"Abacus"_s, u"Cable"_s, u"xAB"_s, u"모니터"_s};
        // The match may sit anywhere in the name and ignores case: Abacus, Cable and xAB all
        // contain "ab".
        QTest::newRow("ab any case") << u"ab"_s << QStringList{u"Abacus"_s, u"Cable"_s, u"xAB"_s};
        // The code is searched too: "m-1" is not in the name 모니터 but matches its code M-1, while
        // c-1 stays out.
        QTest::newRow("by code") << u"m-1"_s << QStringList{u"모니터"_s};
        QTest::newRow("none") << u"zz"_s << QStringList{};
    }
    void suggestions()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, titles);
        QList<InventoryItem> items;
        auto item = [](qint64 id, QString name, QString code, QString category, QString unit, qint64 price) {
            InventoryItem i;
            i.id = id;
            i.name = name;
            i.code = code;
            i.category = category;
            i.unit = unit;
            i.sell_price = price;
            return i;
        };
        items << item(1, u"Abacus"_s, {}, {}, u"개"_s, 0) << item(2, u"Cable"_s, u"c-1"_s, u"부품"_s, {}, 1500)
              << item(3, u"xAB"_s, {}, {}, {}, 0) << item(4, u"모니터"_s, u"M-1"_s, u"부품"_s, u"개"_s, 250000);
        InvoiceEntryDialog dialog(u"매출"_s, InvoiceEntryDialog::Variant::Full, {}, items);
        dialog.show();
        auto* field = dialog.findChild<SuggestionField*>(u"nameLineEdit0"_s);
        QVERIFY(field);
        QCOMPARE(field->placeholderText(), u"품목명 입력/선택"_s);
        field->setFocus();
        // Typing nothing would send no key event, so the row with empty text asks for the full
        // list directly.
        if (!typed.isEmpty())
            QTest::keyClicks(field, typed);
        else
            field->showSuggestions();
        QStringList shown;
        for (const Suggestion& s : field->currentSuggestions())
            shown << s.title;
        QCOMPARE(shown, titles);
    }

    void suggestionLinesAndChoosing()
    {
        QList<InventoryItem> items;
        InventoryItem a;
        a.id = 1, a.name = u"단위만"_s, a.unit = u"개"_s;
        InventoryItem b;
        b.id = 2, b.name = u"모두"_s, b.code = u"A1"_s, b.category = u"부품"_s, b.unit = u"개"_s, b.sell_price = 12000;
        InventoryItem c;
        // The unit is emptied explicitly, so the subtitle expected for this item is its category
        // alone.
        c.id = 3, c.name = u"분류만"_s, c.category = u"소모품"_s, c.unit = QString();
        InventoryItem d;
        d.id = 4, d.name = u"없음"_s, d.unit = QString();
        items << a << b << c << d;
        InvoiceEntryDialog dialog(u"매출"_s, InvoiceEntryDialog::Variant::Full, {}, items);
        dialog.show();
        auto* field = dialog.findChild<SuggestionField*>(u"nameLineEdit0"_s);
        field->setFocus();
        field->showSuggestions();
        // The suggestions are kept in a local list because choosing one changes the field's text,
        // and entries from this same list are chosen again below.
        const auto shown = field->currentSuggestions();
        QCOMPARE(shown.size(), 4);
        QCOMPARE(shown.at(0).subtitle, u"개"_s);
        // The subtitle joins code, category and unit in that order and leaves out blank parts
        // together with their separators, so an item with none of them gets an empty subtitle.
        QCOMPARE(shown.at(1).subtitle, u"A1 · 부품 · 개"_s);
        QCOMPARE(shown.at(1).trailing, u"12,000원"_s);
        QCOMPARE(shown.at(2).subtitle, u"소모품"_s);
        QCOMPARE(shown.at(3).subtitle, QString());
        QCOMPARE(shown.at(0).trailing, QString());

        auto* price = dialog.findChild<QLineEdit*>(u"priceLineEdit0"_s);
        auto* qty = dialog.findChild<QLineEdit*>(u"qtyLineEdit0"_s);
        typeInto(qty, u"2"_s);
        typeInto(price, u"70"_s);
        // Sending the signal by hand takes the place of a click in the list, so the test does not
        // depend on the popup.
        emit field->suggestionChosen(shown.at(0)); // a price of 0 leaves the row's price
        QCOMPARE(field->text(), u"단위만"_s);
        QCOMPARE(price->text(), u"70"_s);
        emit field->suggestionChosen(shown.at(1));
        QCOMPARE(field->text(), u"모두"_s);
        QCOMPARE(price->text(), u"12000"_s);
        QCOMPARE(qty->text(), u"2"_s);
        // Choosing an item fills in name and price but keeps the quantity, and the row is
        // recalculated: 2 x 12,000 = 24,000.
        QCOMPARE(dialog.findChild<QLabel*>(u"supplyLabel0"_s)->text(), u"24,000"_s);
    }

    void noActiveItemsMeansPlainField()
    {
        InvoiceEntryDialog dialog(u"매출"_s, InvoiceEntryDialog::Variant::Full, {}, {});
        auto* field = dialog.findChild<QLineEdit*>(u"nameLineEdit0"_s);
        QVERIFY(field);
        // With no items to offer, the dialog uses an ordinary line edit under the same object
        // name, so code that looks for a SuggestionField must expect null.
        QVERIFY(!qobject_cast<SuggestionField*>(field));
        QCOMPARE(field->placeholderText(), u"품목명"_s);
    }

    void savingWithoutPartnerListsItToday()
    {
        QWidget host;
        auto* screen = openScreen(host);
        // The list is seen empty first, so the single invoice awaited after saving must come from
        // this dialog.
        QTRY_VERIFY(screen->model()->isPlaceholderShown());
        clickButton(screen, u"createSalesButton"_s);
        auto* dialog = waitForChild<InvoiceEntryDialog>(screen);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), u"매출 세금계산서 작성"_s);
        typeInto(dialog->findChild<QLineEdit*>(u"nameLineEdit0"_s), u"  자유 품목 "_s);
        typeInto(dialog->findChild<QLineEdit*>(u"priceLineEdit0"_s), u"12345"_s);
        typeInto(dialog->findChild<QLineEdit*>(u"memoLineEdit"_s), u"메모 "_s);
        dialog->findChild<QComboBox*>(u"billTypeComboBox"_s)->setCurrentText(u"청구"_s);
        clickButton(dialog, u"saveButton"_s);
        QTRY_COMPARE(screen->invoices().size(), 1);
        QTRY_VERIFY(!screen->findChild<InvoiceEntryDialog*>());
        const Invoice stored = screen->invoices().first();
        QCOMPARE(stored.invoice_date, today());
        QCOMPARE(stored.supply_amount, 12345);
        // With the quantity left at 1, a tenth of 12,345 is 1,234.5, cut to 1,234, and the total
        // is 12,345 + 1,234 = 13,579.
        QCOMPARE(stored.tax_amount, 1234);
        QCOMPARE(stored.total_amount, 13579);
        QCOMPARE(stored.bill_type, u"청구"_s);
        QCOMPARE(stored.memo, u"메모 "_s);
        QVERIFY(!stored.partner_id);
        QCOMPARE(cellText(screen->model(), 0, M::PartnerName), u"-"_s);
        const auto items = DbHelper::getItems(*stored.id).result();
        QCOMPARE(items.size(), 1);
        // The item name keeps its outer spaces, as does the memo above. Only the approval number
        // of the issue dialog is trimmed.
        QCOMPARE(items.first().item_name, u"  자유 품목 "_s);
    }

    void partnerChoiceAndCancel()
    {
        const qint64 partner = addPartner(u"가나다"_s);
        QWidget host;
        auto* screen = openScreen(host);
        clickButton(screen, u"createPurchaseButton"_s);
        auto* dialog = waitForChild<InvoiceEntryDialog>(screen);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), u"매입 세금계산서 작성"_s);
        auto* partners = dialog->findChild<QComboBox*>(u"partnerComboBox"_s);
        QCOMPARE(partners->itemText(0), u"-- 선택 --"_s);
        const int index = partners->findText(u"가나다"_s);
        // findText gives -1 when nothing matches and index 0 is the "선택" prompt, so only a value
        // above 0 is a real partner.
        QVERIFY(index > 0);
        partners->setCurrentIndex(index);
        // buildInvoice reads the form as it stands and saves nothing, which lets the choice be
        // checked before cancelling.
        QCOMPARE(dialog->buildInvoice().partner_id, std::optional<qint64>(partner));
        QCOMPARE(dialog->buildInvoice().direction, u"매입"_s);

        // Escape cancels as "취소" does, storing nothing.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!screen->findChild<InvoiceEntryDialog*>());
        QCOMPARE(storedInvoices(u"매입"_s).size(), 0);
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included after it. QTEST_MAIN supplies the application object that the widgets need.
QTEST_MAIN(TestInvoicesScreen)
#include "test_invoices_screen.moc"
