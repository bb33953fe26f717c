/*
 * Drives the sales and purchases invoice screens in a real window against stored data. A test
 * seeds invoices, opens one screen, waits for its first load, then works through tabs, row actions
 * and dialogs, checking both the cells shown and the records stored. Both screens share the
 * InvoiceInquiryScreen base, so the data-driven tests run one body for either, chosen by a "sales"
 * or "purchases" string. Loads finish asynchronously, so the helpers run the event loop until a
 * signal or a row count arrives. Invoices are cleared before a test row and the window is deleted
 * after it, which is what lets the tests expect exact counts.
 */
#include "core/utils.h"
#include "db/db_helper.h"
#include "support/test_support.h"
#include "ui/invoices/invoice_entry_dialog.h"
#include "ui/invoices/invoice_table_model.h"
#include "ui/invoices/modify_dialog.h"
#include "ui/invoices/purchases_screen.h"
#include "ui/invoices/sales_screen.h"
#include "widgets/card.h"
#include "widgets/data_table.h"
#include "widgets/snackbar.h"
#include "widgets/suggestion_field.h"
#include "widgets/theme.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace TestSupport;

namespace {
using M = InvoiceTableModel;
// The values double as tab bar indexes: selectTab passes them to setCurrentIndex and currentTab()
// is compared with them, so their order has to match the order of the tabs.
enum Tab { AllTab, ElectronicTab, PaperTab };

// Electronic seeds carry an approval number, as invoices issued electronically do.
const QString approvalNumber = u"2024-0001"_s;

// Returns the issue type cells from top to bottom, so a comparison checks the sort order as well
// as the filter. The row count comes from the loaded invoices, which leaves the list empty when
// only the placeholder is shown.
QStringList issueTypesShown(InvoiceInquiryScreen* screen, int issueColumn)
{
    QStringList out;
    for (int row = 0; row < screen->invoices().size(); ++row)
        out << cellText(screen->model(), row, issueColumn);
    return out;
}

// A load may finish before control returns here, so count emissions rather than wait for the next one.
bool loadFinished(QSignalSpy& loaded)
{
    // The spy has to be created, or cleared, before the action that starts the load; an emission
    // left from an earlier load would satisfy this at once. Returns false on timeout, so callers
    // wrap it in QVERIFY.
    return QTest::qWaitFor([&] { return loaded.count() > 0; });
}

// Switches tabs and waits for the reload. The tab must differ from the current one: QTabBar emits
// no currentChanged for an unchanged index, so no load would follow and the wait would time out.
bool selectTab(InvoiceInquiryScreen* screen, int tab)
{
    QSignalSpy loaded(screen, &InvoiceInquiryScreen::loaded);
    screen->findChild<QTabBar*>(u"issueTabBar"_s)->setCurrentIndex(tab);
    return loadFinished(loaded);
}

// Suits the first load and changes that alter the row count. It returns at once if the count
// already matches, so it cannot detect a reload that leaves the number of rows the same;
// loadFinished covers that case.
bool showsRows(InvoiceInquiryScreen* screen, int count)
{
    return QTest::qWaitFor([&] { return screen->invoices().size() == count; });
}
} // namespace

class TestSalesPurchasesScreens : public QObject {
    Q_OBJECT
    FreshDocumentsDir m_documents;
    // Parent and therefore owner of the screen under test. cleanup() deletes it, and resetting it
    // to null keeps the next cleanup harmless when a test ends before opening a screen.
    QWidget* m_host = nullptr;

    // Call once per test: a second call would overwrite m_host and leak the first window. Any
    // string other than "sales" gives the purchases screen. The cast gives both branches of the
    // conditional a common pointer type.
    InvoiceInquiryScreen* openScreen(const QString& which)
    {
        m_host = new QWidget;
        InvoiceInquiryScreen* screen = which == u"sales"_s ? static_cast<InvoiceInquiryScreen*>(new SalesScreen(m_host))
                                                           : new PurchasesScreen(m_host);
        showInWindow(*m_host, screen, {1280, 760});
        return screen;
    }

private slots:
    // A failure here makes Qt Test skip all the test functions, so none of them runs without the
    // fresh documents directory.
    void initTestCase() { QVERIFY(m_documents.use()); }
    void init() { deleteAllInvoices(); }
    // Qt Test calls this after a failed test as well, so a window left open by an early return
    // from QVERIFY does not reach the next row.
    void cleanup()
    {
        delete m_host;
        m_host = nullptr;
    }

    void tabsListIssueStates_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("shown");
        const QStringList all = {u"전자"_s, u"종이"_s, u"미발행"_s}; // newest id first within one date
        QTest::newRow("sales 전체") << u"sales"_s << int(AllTab) << all;
        QTest::newRow("sales 전자") << u"sales"_s << int(ElectronicTab) << QStringList{u"전자"_s};
        QTest::newRow("sales 종이") << u"sales"_s << int(PaperTab) << QStringList{u"종이"_s};
        QTest::newRow("purchases 전체") << u"purchases"_s << int(AllTab) << all;
        QTest::newRow("purchases 전자") << u"purchases"_s << int(ElectronicTab) << QStringList{u"전자"_s};
        QTest::newRow("purchases 종이") << u"purchases"_s << int(PaperTab) << QStringList{u"종이"_s};
    }
    // Seeds five invoices, of which three belong on the screen. The fourth has the other
    // direction, and the fifth lies one month and 31 days back, before the period the screen lists
    // at first. The seed without an issue type is the one shown as "미발행".
    void tabsListIssueStates()
    {
        QFETCH(QString, which);
        QFETCH(int, tab);
        QFETCH(QStringList, shown);
        const bool sales = which == u"sales"_s;
        const QString direction = sales ? u"매출"_s : u"매입"_s;
        const QString other = sales ? u"매입"_s : u"매출"_s;
        addInvoice({.supply = 1000, .direction = direction});
        addInvoice({.supply = 2000, .direction = direction, .issueType = u"종이"_s});
        addInvoice({.supply = 3000, .direction = direction, .issueType = u"전자"_s, .approvalNo = approvalNumber});
        addInvoice({.supply = 4000, .direction = other, .issueType = u"전자"_s, .approvalNo = approvalNumber});
        addInvoice({.date = fmtDate(QDate::currentDate().addMonths(-1).addDays(-31)),
                    .supply = 5000,
                    .direction = direction,
                    .issueType = u"전자"_s,
                    .approvalNo = approvalNumber});

        auto* screen = openScreen(which);
        // The first load is queued, so the tester sees every change of the rows.
        QAbstractItemModelTester tester(screen->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(showsRows(screen, 3));
        QCOMPARE(screen->currentTab(), int(AllTab));
        QCOMPARE(screen->direction(), direction);
        // "전체" is already current after opening, so selecting it again would start no load to wait
        // for.
        if (tab != AllTab)
            QVERIFY(selectTab(screen, tab));
        QCOMPARE(issueTypesShown(screen, M::IssueType), shown);
    }

    // Rows appear newest first, so the seeds come out reversed: row 0 is electronic, row 1 paper
    // and row 2 unissued. Rows 1 and 2 both show "-" for action and approval number, and differ in
    // their transmission status.
    void modifyOnlyOnElectronicRows()
    {
        addInvoice({.supply = 1000, .direction = u"매출"_s});
        addInvoice({.supply = 2000, .direction = u"매출"_s, .issueType = u"종이"_s});
        addInvoice({.supply = 3000, .direction = u"매출"_s, .issueType = u"전자"_s, .approvalNo = approvalNumber});
        auto* screen = openScreen(u"sales"_s);
        QVERIFY(showsRows(screen, 3));
        QCOMPARE(cellText(screen->model(), 0, M::IssueType), u"전자"_s);
        QCOMPARE(actionsOf(screen->model(), 0, M::Actions), QStringList{u"수정발행"_s});
        QCOMPARE(cellText(screen->model(), 0, M::TxStatus), u"완료"_s);
        QCOMPARE(cellText(screen->model(), 0, M::ApprovalNo), u"2024-0001"_s);
        for (int row : {1, 2}) {
            QVERIFY(actionsOf(screen->model(), row, M::Actions).isEmpty());
            QCOMPARE(cellText(screen->model(), row, M::Actions), u"-"_s);
            QCOMPARE(cellText(screen->model(), row, M::ApprovalNo), u"-"_s);
        }
        QCOMPARE(cellText(screen->model(), 1, M::TxStatus), u"종이발행"_s);
        QCOMPARE(cellText(screen->model(), 2, M::TxStatus), u"-"_s);
    }

    void modifyingCreatesNegativeUnissuedInvoice()
    {
        const qint64 original = addInvoice({.supply = 100000,
                                            .direction = u"매출"_s,
                                            .issueType = u"전자"_s,
                                            .approvalNo = approvalNumber,
                                            .memo = u"3월분"_s});
        auto* screen = openScreen(u"sales"_s);
        QVERIFY(showsRows(screen, 1));
        // Staying on this tab through the correction lets the test show that the new unissued
        // invoice is filtered out here and appears only after switching to "전체".
        QVERIFY(selectTab(screen, ElectronicTab));
        QCOMPARE(screen->invoices().size(), 1);

        // "취소" leaves everything as it was.
        QVERIFY(clickAction(screen->table(), 0, M::Actions, M::Modify));
        auto* dialog = waitForChild<ModifyDialog>(screen, u"modifyDialog"_s);
        QVERIFY(dialog);
        clickButton(dialog, u"cancelButton"_s);
        // The dialog may outlive the click until the event loop deletes it, so its absence is
        // polled. This also keeps the next waitForChild from finding the old dialog.
        QTRY_VERIFY(!screen->findChild<ModifyDialog*>());
        QCOMPARE(storedInvoices(u"매출"_s).size(), 1);

        QVERIFY(clickAction(screen->table(), 0, M::Actions, M::Modify));
        dialog = waitForChild<ModifyDialog>(screen, u"modifyDialog"_s);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), u"수정발행"_s);
        auto* reasons = dialog->findChild<QComboBox*>(u"reasonComboBox"_s);
        QStringList offered;
        for (int i = 0; i < reasons->count(); ++i)
            offered << reasons->itemText(i);
        // The parentheses around the braced list are needed: the preprocessor would otherwise
        // split the QCOMPARE arguments at the commas inside the braces.
        QCOMPARE(offered, QStringList({u"착오에 의한 이중발급"_s, u"환입"_s, u"계약의 해제"_s, u"공급가액의 변동"_s,
                                       u"기재사항의 착오·정정"_s, u"내국신용장 사후 개설"_s}));
        // The preselected reason is left unchanged, so "착오에 의한 이중발급" is the text expected later in
        // both the notice and the memo.
        QCOMPARE(reasons->currentIndex(), 0);
        // Created after the cancelled attempt and the tab switch, so only a load following the
        // confirmation is counted.
        QSignalSpy loaded(screen, &InvoiceInquiryScreen::loaded);
        clickButton(dialog, u"modifyButton"_s);
        QVERIFY(loadFinished(loaded));
        QTRY_VERIFY(!screen->findChild<ModifyDialog*>());

        Snackbar* notice = Snackbar::current(screen);
        QVERIFY(notice);
        QCOMPARE(notice->kind(), Snackbar::Kind::Success);
        QCOMPARE(notice->text(), u"수정세금계산서가 발행탭에 생성되었습니다. (사유: 착오에 의한 이중발급)"_s);

        // The new invoice is not issued, so the "전자" tab still shows only the original.
        QCOMPARE(screen->invoices().size(), 1);
        QCOMPARE(*screen->invoices().first().id, original);
        const QList<Invoice> unissued = storedInvoices(u"매출"_s, u"미발행"_s);
        QCOMPARE(unissued.size(), 1);
        const Invoice created = unissued.first();
        // The correction is dated today and negates all three amounts: supply 100000 with tax
        // 10000 becomes -100000, -10000 and -110000. The reason is put before the original memo,
        // not in place of it.
        QCOMPARE(created.invoice_date, today());
        QCOMPARE(created.supply_amount, -100000);
        QCOMPARE(created.tax_amount, -10000);
        QCOMPARE(created.total_amount, -110000);
        QCOMPARE(created.memo, u"[수정:착오에 의한 이중발급] 3월분"_s);
        // QString() compares equal to any empty string, so these two checks mean "no value"
        // without telling null from empty.
        QCOMPARE(created.tx_status, QString());
        QCOMPARE(created.approval_no, QString());
        // The original must keep its amount and status; the correction is a separate record, not
        // an edit of this one.
        const Invoice kept = storedInvoices(u"매출"_s, u"전자"_s).first();
        QCOMPARE(kept.supply_amount, 100000);
        QCOMPARE(kept.tx_status, u"완료"_s);

        QVERIFY(selectTab(screen, AllTab));
        QCOMPARE(screen->invoices().size(), 2);
        QCOMPARE(*screen->invoices().first().id, *created.id);
        QCOMPARE(cellText(screen->model(), 0, M::IssueType), u"미발행"_s);
        QCOMPARE(cellText(screen->model(), 0, M::Total), u"-110,000"_s);
        QCOMPARE(cellText(screen->model(), 0, M::Actions), u"-"_s);
        // The correction cancels the original in the cards.
        SummaryCardRow* cards = screen->cardRow();
        // The count includes both invoices, while supply 100000 - 100000 and total 110000 - 110000
        // come to 0. Card 2, the tax sum, is not checked here.
        QCOMPARE(cards->card(0)->value(), u"2건"_s);
        QCOMPARE(cards->card(1)->value(), u"0"_s);
        QCOMPARE(cards->card(3)->value(), u"0"_s);
    }

    // Both screens use the same model but show different columns: purchases omit the business
    // number, transmission status and approval number, and add the memo. Their action column is
    // headed "분류" instead of "액션".
    void emptyListShowsPlaceholderWithoutCards_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QStringList>("headings");
        QTest::newRow("sales") << u"sales"_s << QStringList{u"작성일자"_s, u"유형"_s,     u"거래처"_s, u"사업자번호"_s,
                                                            u"공급가액"_s, u"세액"_s,     u"합계"_s,   u"발행유형"_s,
                                                            u"전송상태"_s, u"승인번호"_s, u"액션"_s};
        QTest::newRow("purchases") << u"purchases"_s
                                   << QStringList{u"작성일자"_s, u"유형"_s,     u"거래처"_s, u"공급가액"_s, u"세액"_s,
                                                  u"합계"_s,     u"발행유형"_s, u"적요"_s,   u"분류"_s};
    }
    // One unissued invoice makes the cards visible first. Moving to the electronic tab, where it
    // does not belong, then shows that they are hidden again, rather than never having been shown.
    void emptyListShowsPlaceholderWithoutCards()
    {
        QFETCH(QString, which);
        QFETCH(QStringList, headings);
        addInvoice({.supply = 1000, .direction = which == u"sales"_s ? u"매출"_s : u"매입"_s});
        auto* screen = openScreen(which);
        QVERIFY(showsRows(screen, 1));
        QVERIFY(screen->cardRow()->isVisible());

        QVERIFY(selectTab(screen, ElectronicTab));
        InvoiceTableModel* model = screen->model();
        QCOMPARE(shownHeadings(screen->table()), headings);
        QVERIFY(model->isPlaceholderShown());
        // The placeholder is not a model row, so code that counts or walks rows still sees an
        // empty list.
        QCOMPARE(model->rowCount(), 0);
        QCOMPARE(shownPlaceholder(model), u"조회된 내역이 없습니다."_s);
        // The one line is painted whole in the first row's place, whichever columns are shown.
        const QRect painted = paintedArea(screen->table());
        QCOMPARE_LT(painted.bottom(), screen->table()->verticalHeader()->defaultSectionSize());
        // The advance width includes spacing beside the glyphs that leaves no paint, so the
        // painted text may be up to 3 pixels narrower.
        QCOMPARE_GE(painted.width(),
                    QFontMetrics(screen->table()->font()).horizontalAdvance(u"조회된 내역이 없습니다."_s) - 3);
        QVERIFY(!screen->cardRow()->isVisible());
    }

    void cardsSumNegativeInvoicesAndTakeTheirColours_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QColor>("totalColor");
        QTest::newRow("sales: green highlighted total") << u"sales"_s << Theme::color(Theme::Role::Success);
        QTest::newRow("purchases: red total") << u"purchases"_s << Theme::color(Theme::Role::Danger);
    }
    // The negative invoice is subtracted from the sums but still counts as one of three. Supply is
    // 50000 + 12000 - 20000 = 42000, tax is 5000 + 1200 - 2000 = 4200, and the total is 46200.
    void cardsSumNegativeInvoicesAndTakeTheirColours()
    {
        QFETCH(QString, which);
        QFETCH(QColor, totalColor);
        const QString direction = which == u"sales"_s ? u"매출"_s : u"매입"_s;
        addInvoice({.supply = 50000, .direction = direction, .issueType = u"전자"_s, .approvalNo = approvalNumber});
        addInvoice({.supply = 12000, .direction = direction, .issueType = u"종이"_s});
        addInvoice({.supply = -20000, .direction = direction});
        auto* screen = openScreen(which);
        QVERIFY(showsRows(screen, 3));
        const QList<SummaryCard*> cards = screen->cardRow()->cards();
        QCOMPARE(cards.size(), 4);
        const QStringList labels = {u"총 건수"_s, u"공급가액 합계"_s, u"세액 합계"_s, u"합계금액"_s};
        const QStringList values = {u"3건"_s, u"42,000"_s, u"4,200"_s, u"46,200"_s};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(cards.at(i)->label(), labels.at(i));
            QCOMPARE(cards.at(i)->value(), values.at(i));
            // Only the last card, the total, takes the colour of the direction; the other three
            // use Primary on both screens.
            QCOMPARE(cards.at(i)->valueColor(), i == 3 ? totalColor : Theme::color(Theme::Role::Primary));
            QCOMPARE(cards.at(i)->valuePointSize(), 16);
        }
    }

    // Takes one purchase from unissued to paper and then to electronic. The second step starts
    // from the paper tab, so it also shows that a classified purchase can still be reclassified.
    void classifyingMovesPurchasesBetweenTabs()
    {
        const qint64 id = addInvoice({.supply = 7000, .direction = u"매입"_s, .memo = u"사무용품"_s});
        auto* screen = openScreen(u"purchases"_s);
        QVERIFY(showsRows(screen, 1));
        QCOMPARE(cellText(screen->model(), 0, M::IssueType), u"미발행"_s);
        QCOMPARE(cellText(screen->model(), 0, M::Memo), u"사무용품"_s);
        QCOMPARE(actionsOf(screen->model(), 0, M::Actions), QStringList({u"전자저장"_s, u"종이저장"_s}));

        QSignalSpy loaded(screen, &InvoiceInquiryScreen::loaded);
        QVERIFY(clickAction(screen->table(), 0, M::Actions, M::ClassifyPaper));
        QVERIFY(loadFinished(loaded));
        QVERIFY(!QApplication::activeModalWidget()); // no question first
        QCOMPARE(cellText(screen->model(), 0, M::IssueType), u"종이"_s);
        QVERIFY(selectTab(screen, PaperTab));
        QCOMPARE(screen->invoices().size(), 1);

        // This spy also counted the load caused by selecting the paper tab. Without clearing it,
        // loadFinished would return before the reclassified row had been reloaded.
        loaded.clear();
        QVERIFY(clickAction(screen->table(), 0, M::Actions, M::ClassifyElectronic));
        QVERIFY(loadFinished(loaded));
        // The row is now electronic, so the reload removes it from the paper tab that is still
        // selected.
        QVERIFY(screen->invoices().isEmpty());
        QVERIFY(selectTab(screen, ElectronicTab));
        QCOMPARE(screen->invoices().size(), 1);
        QCOMPARE(cellText(screen->model(), 0, M::IssueType), u"전자"_s);
        const Invoice classified = storedInvoices(u"매입"_s).first();
        // The same id shows that classifying updates the purchase in place, unlike a correction,
        // which adds a record.
        QCOMPARE(*classified.id, id);
        QCOMPARE(classified.tx_status, QString()); // classifying is not issuing
    }

    void purchaseEntrySavesAndListsUnissued()
    {
        auto* screen = qobject_cast<PurchasesScreen*>(openScreen(u"purchases"_s));
        // The empty list says so once its first read has answered.
        QVERIFY(QTest::qWaitFor([&] { return screen->model()->isPlaceholderShown(); }));
        // A partner registered after the screen opened is offered: the dialog reloads them.
        const qint64 partner = addPartner(u"한빛상사"_s);

        clickButton(screen, u"createPurchaseButton"_s);
        auto* dialog = waitForChild<InvoiceEntryDialog>(screen);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), u"매입 세금계산서 작성"_s);
        // The purchase form has no running totals and its item name is a plain line edit without
        // suggestions or hint text; the null cast confirms that it is not a SuggestionField.
        QVERIFY(dialog->totalsText().isEmpty());
        QVERIFY(dialog->findChild<QLabel*>(u"totalsLabel"_s) == nullptr);
        auto* name0 = dialog->findChild<QLineEdit*>(u"nameLineEdit0"_s);
        QVERIFY(!qobject_cast<SuggestionField*>(name0));
        QCOMPARE(name0->placeholderText(), QString());
        auto* partners = dialog->findChild<QComboBox*>(u"partnerComboBox"_s);
        partners->setCurrentIndex(partners->findText(u"한빛상사"_s));
        // findText gives -1 for a missing partner, so this fails if the list was not reloaded; it
        // also rules out the entry at index 0.
        QVERIFY(partners->currentIndex() > 0);

        typeInto(name0, u"복사지"_s);
        typeInto(dialog->findChild<QLineEdit*>(u"priceLineEdit0"_s), u"15"_s);
        clickButton(dialog, u"addItemButton"_s);
        // The second item gets a price but no name, to check that an unnamed line is kept. Its tax
        // is 10% of 15, that is 1.5, cut to 1.
        typeInto(dialog->findChild<QLineEdit*>(u"priceLineEdit1"_s), u"15"_s);
        QCOMPARE(dialog->findChild<QLabel*>(u"taxLabel1"_s)->text(), u"1"_s);

        clickButton(dialog, u"saveButton"_s);
        QVERIFY(showsRows(screen, 1));
        QTRY_VERIFY(!screen->findChild<InvoiceEntryDialog*>());
        const Invoice created = screen->invoices().first();
        QCOMPARE(created.direction, u"매입"_s);
        QCOMPARE(created.invoice_date, today());
        QCOMPARE(created.partner_id, std::optional<qint64>(partner));
        // Tax is summed from the rounded lines, not worked out from the sum: 1 + 1 = 2, whereas
        // 10% of 30 would give 3. The total follows as 30 + 2 = 32.
        QCOMPARE(created.supply_amount, 30);
        QCOMPARE(created.tax_amount, 2);
        QCOMPARE(created.total_amount, 32);
        QCOMPARE(cellText(screen->model(), 0, M::IssueType), u"미발행"_s);
        QCOMPARE(cellText(screen->model(), 0, M::PartnerName), u"한빛상사"_s);
        QCOMPARE(cellText(screen->model(), 0, M::Memo), u"-"_s);
        // Items are read back through DbHelper because the list shows only the invoice. They are
        // expected in the order entered, with the unnamed one second.
        const QList<InvoiceItem> items = DbHelper::getItems(*created.id).result();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0).item_name, u"복사지"_s);
        QCOMPARE(items.at(1).item_name, QString()); // an empty name is stored as it is
        QCOMPARE(storedInvoices(u"매입"_s, u"미발행"_s).size(), 1);
    }
};

// Supplies main() with the application object that widgets need. The moc include after it is
// required because a Q_OBJECT class is defined in this source file, and it must follow the full
// class definition.
QTEST_MAIN(TestSalesPurchasesScreens)
#include "test_sales_purchases_screens.moc"
