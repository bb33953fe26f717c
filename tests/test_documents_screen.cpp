// The documents screen: list, empty body, issuing, details, deleting, the entry dialog's store, printing errors.
#include "db/db_helper.h"
#include "support/test_support.h"
#include "ui/documents/document_detail_dialog.h"
#include "ui/documents/document_form_dialog.h"
#include "ui/documents/document_table_model.h"
#include "ui/documents/documents_screen.h"
#include "widgets/data_table.h"
#include "widgets/snackbar.h"
#include "widgets/suggestion_field.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace TestSupport;
using enum DocumentTableModel::Column;

namespace {
// Stores a document with a single item of quantity 1 and returns its id. The tax is cut toward
// zero by integer division and not rounded, so a supply of -1234567 gets -123456. The document's
// own amounts are not set here; the item carries them.
qint64 addDocument(const QString& type, const QString& number, const QString& date, const QString& customer,
                   qint64 supply, const QString& status = u"작성"_s)
{
    Document d;
    d.doc_type = type;
    d.doc_no = number;
    d.doc_date = date;
    d.customer_name = customer;
    d.status = status;
    DocumentItem item;
    item.item_name = u"품목"_s;
    item.quantity = 1;
    item.unit_price = supply;
    item.supply_amount = supply;
    item.tax_amount = supply / 10;
    const qint64 id = wait(DbHelper::insertDocument(d, {item}));
    // An issued document takes two steps: it is inserted first, then moved on with
    // updateDocumentStatus(), the same change the issue action leads to.
    if (status == u"발행"_s)
        wait(DbHelper::updateDocumentStatus(id));
    return id;
}
} // namespace

// A test stores its documents first and then calls open(), which waits for the first load. From
// there m_loaded serves as the clock: a count of 2 means a change has reloaded the list, a count
// still at 1 means it has not.
class TestDocumentsScreen : public QObject {
    Q_OBJECT
    FreshDocumentsDir m_docs;
    // Parent of the screen and so its owner. Deleting the window in cleanup() takes the screen and
    // its child dialogs along.
    QWidget* m_window = nullptr;
    QSignalSpy* m_loaded = nullptr;

    // Returns null when the first load does not finish within the waiting time, so the callers
    // check the result before use. QVERIFY cannot stand in here because it leaves the function
    // with a plain return, which a function with a result does not allow.
    DocumentsScreen* open(const QString& type)
    {
        m_window = new QWidget;
        auto* screen = new DocumentsScreen(type, m_window);
        // The spy has to exist before the screen is shown, or a load that finishes early would go
        // uncounted and the wait below would time out.
        m_loaded = new QSignalSpy(screen, &DocumentsScreen::loaded);
        showInWindow(*m_window, screen, {1200, 700});
        return QTest::qWaitFor([&] { return m_loaded->count() == 1; }) ? screen : nullptr;
    }

private slots:
    void initTestCase() { QVERIFY(m_docs.use()); }
    // Runs before each test, so the row counts and row positions below start from empty tables.
    // Items are deleted before the documents they belong to.
    void init()
    {
        execSql(u"DELETE FROM document_items"_s);
        execSql(u"DELETE FROM documents"_s);
        execSql(u"DELETE FROM company_info"_s);
    }
    // Runs after a failed test too. The pointers are reset because the next test may fail before
    // open() sets them, and its cleanup would then delete the same objects again.
    void cleanup()
    {
        delete m_loaded;
        m_loaded = nullptr;
        delete m_window;
        m_window = nullptr;
    }

    void emptyListSaysSo()
    {
        // The only stored document is of another type, so the empty screen also proves that the
        // list is filtered by type.
        addDocument(u"견적서"_s, u"EST-1"_s, today(), u"다른 종류"_s, 100);
        auto* screen = open(u"입금표"_s);
        QVERIFY(screen);
        QCOMPARE(screen->body(), DocumentsScreen::Body::Empty);
        QCOMPARE(screen->findChild<QLabel*>(u"emptyLabel"_s)->text(), u"입금표이(가) 없습니다."_s);
        QCOMPARE(screen->findChild<QLabel*>(u"titleLabel"_s)->text(), u"입금표"_s);
        QCOMPARE(screen->findChild<QLabel*>(u"breadcrumbLabel"_s)->text(), u"입금표 목록을 조회합니다."_s);
        QVERIFY(screen->findChild<QPushButton*>(u"createDocumentButton"_s)->text().endsWith(u"입금표 작성"_s));
    }

    // The older document is stored first and must still come second. Row 0 is therefore the issued
    // EST-NEW and row 1 the written EST-OLD in all the checks below.
    void listShowsTheTypeNewestFirst()
    {
        addDocument(u"견적서"_s, u"EST-OLD"_s, u"2025-01-01"_s, u"가"_s, 1000);
        // The negative supply checks signs and separators at once: -1,234,567 with tax -123,456
        // adds up to -1,358,023.
        addDocument(u"견적서"_s, u"EST-NEW"_s, u"2025-02-01"_s, u"나"_s, -1234567, u"발행"_s);
        auto* screen = open(u"견적서"_s);
        QVERIFY(screen);
        // The tester checks the model against Qt's rules for item models, now and on later
        // changes, and reports a breach as a failure of this test.
        QAbstractItemModelTester tester(screen->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(screen->body(), DocumentsScreen::Body::Table);
        const auto* model = screen->model();
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(rowTexts(model, 0, Actions), (QStringList{u"EST-NEW"_s, u"2025-02-01"_s, u"나"_s, u"-1,234,567"_s,
                                                           u"-123,456"_s, u"-1,358,023"_s, u"발행"_s}));
        // Cells show formatted text, while RawValueRole keeps the number itself without
        // separators.
        QCOMPARE(model->index(0, Supply).data(DataTableModel::RawValueRole).toLongLong(), -1234567);
        QCOMPARE(model->index(0, Total).data(Qt::FontRole).value<QFont>().bold(), true);
        // The mask leaves only the horizontal flag, so the vertical alignment may be anything.
        QCOMPARE(model->index(0, Supply).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
                 Qt::AlignRight);
        // The issue button is off for an issued document and on for a written one.
        const auto issued = model->index(0, Actions).data(DataTableModel::ActionsRole).value<QList<CellAction>>();
        // The list is indexed with the model's action enumerators, so their order and the order of
        // the buttons have to stay the same.
        const auto written = model->index(1, Actions).data(DataTableModel::ActionsRole).value<QList<CellAction>>();
        QCOMPARE(issued.size(), 4);
        QVERIFY(!issued.at(DocumentTableModel::Issue).enabled);
        QVERIFY(written.at(DocumentTableModel::Issue).enabled);
        // Only the difference between the two badge colours is fixed here, not the colours
        // themselves.
        QVERIFY(model->index(0, Status).data(DataTableModel::BadgeRole).value<QColor>() !=
                model->index(1, Status).data(DataTableModel::BadgeRole).value<QColor>());
    }

    void issuingTurnsTheBadgeGreenWithoutAsking()
    {
        addDocument(u"거래명세표"_s, u"DLV-1"_s, today(), u"가"_s, 1000);
        auto* screen = open(u"거래명세표"_s);
        QVERIFY(screen);
        // No dialog is answered between this click and the reload, so a confirmation put in front
        // of issuing would make the wait for the second load time out.
        QVERIFY(clickAction(screen->table(), 0, Actions, DocumentTableModel::Issue));
        QTRY_COMPARE(m_loaded->count(), 2);
        QCOMPARE(cellText(screen->model(), 0, Status), u"발행"_s);
        // Read from the database as well, so a model that merely repainted its cell would not
        // pass.
        QCOMPARE(wait(DbHelper::getDocuments(u"거래명세표"_s)).at(0).status, u"발행"_s);
        // clickAction() reports false for a disabled action, which is how this shows that a
        // document cannot be issued twice.
        QVERIFY(!clickAction(screen->table(), 0, Actions, DocumentTableModel::Issue));
    }

    void detailShowsOnlyTheGivenFields()
    {
        addDocument(u"견적서"_s, u"EST-9"_s, today(), u"가"_s, 1000);
        auto* screen = open(u"견적서"_s);
        QVERIFY(screen);
        QVERIFY(clickAction(screen->table(), 0, Actions, DocumentTableModel::Detail));
        auto* detail = waitForChild<DocumentDetailDialog>(screen);
        QVERIFY(detail);
        // The stored document has no contact data, and the dialog leaves such captions out instead
        // of showing them with empty values. The note is treated alike: without one its label is
        // not created at all.
        QCOMPARE(detail->fieldCaptions(), (QStringList{u"날짜"_s, u"거래처"_s, u"상태"_s}));
        QCOMPARE(detail->findChild<QLabel*>(u"detailTitleLabel"_s)->text(), u"견적서 상세 — EST-9"_s);
        QVERIFY(!detail->findChild<QLabel*>(u"detailNoteLabel"_s));
        QCOMPARE(detail->findChild<QLabel*>(u"itemCell_0_3"_s)->text(), u"1,000"_s);
    }

    void deleteAsksWithTheNumber()
    {
        addDocument(u"견적서"_s, u"EST-20260729-001"_s, today(), u"가"_s, 1000);
        auto* screen = open(u"견적서"_s);
        QVERIFY(screen);
        // The cancelled round comes first and has to leave the document in place, because the
        // second round deletes the same row.
        for (const bool confirm : {false, true}) {
            QVERIFY(clickAction(screen->table(), 0, Actions, DocumentTableModel::Delete));
            auto* dialog = waitForChild<QDialog>(screen, u"confirmDialog"_s);
            QVERIFY(dialog);
            const auto labels = dialog->findChildren<QLabel*>();
            QVERIFY(std::any_of(labels.cbegin(), labels.cend(),
                                [](QLabel* l) { return l->text() == u"EST-20260729-001 을(를) 삭제하시겠습니까?"_s; }));
            clickButton(dialog, confirm ? u"deleteButton"_s : u"cancelButton"_s);
            if (!confirm) {
                // That nothing happens cannot be polled for. The pause runs the event loop so that
                // a deletion started by mistake would have time to show in the count.
                QTest::qWait(50);
                QCOMPARE(countRows(u"documents"_s), 1);
            }
        }
        QTRY_COMPARE(countRows(u"documents"_s), 0);
        // Checked without polling: once the document is gone, its items must be gone too.
        QCOMPARE(countRows(u"document_items"_s), 0);
        QTRY_COMPARE(screen->body(), DocumentsScreen::Body::Empty);
    }

    void savedDocumentIsNumberedAndFirst()
    {
        // Dated 2020, so a document dated today has to be placed above it, in row 0.
        addDocument(u"견적서"_s, u"EST-OLD"_s, u"2020-01-01"_s, u"가"_s, 1000);
        auto* screen = open(u"견적서"_s);
        QVERIFY(screen);
        QSignalSpy opened(screen, &DocumentsScreen::formOpened);
        clickButton(screen, u"createDocumentButton"_s);
        QTRY_COMPARE(opened.count(), 1);
        // The dialog comes from the signal's argument. Each click on the button opens another
        // dialog, so the pointer has to be fetched again after the second click.
        auto* dialog = opened.at(0).at(0).value<DocumentFormDialog*>();
        // Cancelling stores nothing and does not reload.
        clickButton(dialog, u"cancelButton"_s);
        QTest::qWait(50);
        QCOMPARE(m_loaded->count(), 1);

        clickButton(screen, u"createDocumentButton"_s);
        QTRY_COMPARE(opened.count(), 2);
        dialog = opened.at(1).at(0).value<DocumentFormDialog*>();
        dialog->customerField()->setText(u"네오"_s);
        dialog->findChild<QLineEdit*>(u"priceLineEdit0"_s)->setText(u"1,000"_s);
        clickButton(dialog, u"saveButton"_s);
        QTRY_COMPARE(m_loaded->count(), 2);
        QCOMPARE(cellText(screen->model(), 0, Customer), u"네오"_s);
        // The number is made when the document is stored: a prefix for the type, today's date and
        // a running number. EST-OLD does not count toward it, so it starts at 001.
        QCOMPARE(cellText(screen->model(), 0, DocNo), u"EST-"_s + todayCompact() + u"-001"_s);
        // Only the price was entered. The quantity keeps its initial 1, so 1,000 plus 100 tax
        // gives 1,100.
        QCOMPARE(cellText(screen->model(), 0, Total), u"1,100"_s);
    }

    // A receipt from the screen's button to the list by keyboard alone: Space on the button, the customer typed where
    // the focus starts, Tab to the price, Ctrl+S.
    void receiptByKeyboardAlone()
    {
        auto* screen = open(u"입금표"_s);
        QVERIFY(screen);
        // The keys go to the focused widget, and only an active window has one. The same wait is
        // needed again once the dialog has opened.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QSignalSpy opened(screen, &DocumentsScreen::formOpened);
        auto* create = screen->findChild<QPushButton*>(u"createDocumentButton"_s);
        create->setFocus();
        QTest::keyClick(create, Qt::Key_Space);
        QTRY_COMPARE(opened.count(), 1);
        auto* dialog = opened.at(0).at(0).value<DocumentFormDialog*>();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dialog->customerField()));
        QInputMethodEvent commit; // Hangul arrives from the input method
        commit.setCommitString(u"네오상사"_s);
        QApplication::sendEvent(QApplication::focusWidget(), &commit);
        // Walks on until the price has the focus, so the fields in between may change without
        // breaking the test. The limit of 20 ends the loop if Tab never gets there, and the check
        // below then fails with the name of the field it stopped at.
        for (int i = 0; i < 20 && QApplication::focusWidget()->objectName() != u"priceLineEdit0"_s; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), u"priceLineEdit0"_s);
        QTest::keyClicks(QApplication::focusWidget(), u"2000"_s); // Tab selected the "0" it replaces
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE(m_loaded->count(), 2);
        QCOMPARE(cellText(screen->model(), 0, Customer), u"네오상사"_s);
        QCOMPARE(cellText(screen->model(), 0, DocNo), u"RCP-"_s + todayCompact() + u"-001"_s);
        // The untouched quantity of 1 times 2000, plus 200 tax.
        QCOMPARE(cellText(screen->model(), 0, Total), u"2,200"_s);
        // Polled because a closed dialog may be deleted only when the event loop runs again.
        QTRY_VERIFY(!screen->findChild<DocumentFormDialog*>());
    }

    void failedSaveKeepsTheDialogAndStoresNothing()
    {
        auto* screen = open(u"견적서"_s);
        QVERIFY(screen);
        QSignalSpy opened(screen, &DocumentsScreen::formOpened);
        clickButton(screen, u"createDocumentButton"_s);
        QTRY_COMPARE(opened.count(), 1);
        auto* dialog = opened.at(0).at(0).value<DocumentFormDialog*>();
        dialog->customerField()->setText(u"네오"_s);
        // The refusal strikes at the items and not at the document. A row left in documents would
        // therefore show that the two are not stored as one unit.
        refuseWrites(u"BEFORE INSERT ON document_items"_s);
        clickButton(dialog, u"saveButton"_s);
        // The message belongs to the dialog and not to the screen behind it. current() can still
        // be null while the save is running, so it is tested first.
        QTRY_VERIFY(Snackbar::current(dialog) && Snackbar::current(dialog)->isVisible());
        // Lifted only after the failure has been shown. Any earlier and the pending save could
        // still go through.
        allowWrites();
        QCOMPARE(Snackbar::current(dialog)->kind(), Snackbar::Kind::Failure);
        QVERIFY(dialog->isVisible());
        // The second click below must meet a dialog that has finished its first save, so this
        // waits for the saving state to end.
        QTRY_VERIFY(!dialog->isSaving());
        QCOMPARE(dialog->customerField()->text(), u"네오"_s);
        QCOMPARE(countRows(u"documents"_s), 0);
        // It works once the store accepts writes again.
        clickButton(dialog, u"saveButton"_s);
        QTRY_COMPARE(countRows(u"documents"_s), 1);
        QTRY_COMPARE(screen->body(), DocumentsScreen::Body::Table);
    }

    void failedPrintShowsThePrintError()
    {
        // The documents folder is a file, so the PDF cannot be written.
        addDocument(u"견적서"_s, u"EST-P"_s, today(), u"가"_s, 1000);
        auto* screen = open(u"견적서"_s);
        QVERIFY(screen);
        // The variable applies to the whole process, so its value is kept and put back before the
        // final checks, where a failure would leave the function early.
        const QByteArray saved = qgetenv("QUORVAN_DOCUMENTS_DIR");
        QTemporaryFile blocker;
        // The temporary file gets its name only when it is opened, so this has to come before
        // fileName() is used. The file stays until the end of the test.
        QVERIFY(blocker.open());
        qputenv("QUORVAN_DOCUMENTS_DIR", blocker.fileName().toUtf8());
        QVERIFY(clickAction(screen->table(), 0, Actions, DocumentTableModel::Print));
        QTRY_VERIFY(Snackbar::current(screen) && Snackbar::current(screen)->isVisible());
        qputenv("QUORVAN_DOCUMENTS_DIR", saved);
        QVERIFY2(Snackbar::current(screen)->text().startsWith(u"인쇄 오류: "_s),
                 qPrintable(Snackbar::current(screen)->text()));
        // Printing changes no document, so the list is not loaded again.
        QCOMPARE(m_loaded->count(), 1);
    }
};

QTEST_MAIN(TestDocumentsScreen)
#include "test_documents_screen.moc"
