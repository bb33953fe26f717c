// Writes started from the list screens: the screen stores, the dialog only collects. A save survives its dialog
// being cancelled, and every failed write is shown and leaves the list, the database and the typed input as they
// were.
#include "db/db_helper.h"
#include "support/test_support.h"
#include "ui/invoices/invoice_entry_dialog.h"
#include "ui/invoices/invoice_table_model.h"
#include "ui/invoices/invoices_screen.h"
#include "ui/invoices/issue_dialog.h"
#include "ui/invoices/modify_dialog.h"
#include "ui/invoices/purchases_screen.h"
#include "ui/invoices/sales_screen.h"
#include "ui/partners/partner_form_dialog.h"
#include "ui/partners/partner_table_model.h"
#include "ui/partners/partners_screen.h"
#include "widgets/data_table.h"
#include "widgets/dialog_parts.h"
#include "widgets/snackbar.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace TestSupport;

// Which screen opens a dialog that writes, and where its rows show.
enum class Entry { Invoice, Purchase, Partner };
// Lets an Entry be stored as a test data value, which addColumn and QFETCH below rely on.
Q_DECLARE_METATYPE(Entry)

namespace {
// The texts of one column, read through the view's model as a user would see them.
QStringList columnTexts(QAbstractItemView* view, int column)
{
    QStringList out;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        out << view->model()->index(row, column).data(Qt::DisplayRole).toString();
    return out;
}

// Polls with the event loop running, because the notice comes only once the write has failed, and
// looks up the current notice afresh on each pass. It must be a visible failure whose text
// contains "Exception: ", so a success notice or a failure without that text does not pass. On a
// timeout the result is false.
bool failureShown(QWidget* anyWidget)
{
    return QTest::qWaitFor([&] {
        Snackbar* notice = Snackbar::current(anyWidget);
        return notice && notice->kind() == Snackbar::Kind::Failure && notice->isVisible() &&
               notice->text().contains(u"Exception: "_s);
    });
}

QLineEdit* input(QWidget* dialog, const QString& name)
{
    return dialog->findChild<QLineEdit*>(name);
}

// Builds the screen as a child of host, which therefore deletes it when the test function returns.
// A list that does not answer only gives a warning here: the screen is returned all the same and
// the test's own checks decide.
QWidget* openScreen(QWidget& host, Entry entry)
{
    QWidget* screen = nullptr;
    switch (entry) {
    case Entry::Invoice:
        screen = new InvoicesScreen(&host);
        break;
    case Entry::Purchase:
        screen = new PurchasesScreen(&host);
        break;
    case Entry::Partner:
        screen = new PartnersScreen(&host);
        break;
    }
    showInWindow(host, screen, {1280, 760});
    // Each of these lists says when it is empty, so a row or the empty-list text means its first read answered;
    // the tests compare the list before and after a write.
    auto* table = screen->findChild<DataTable*>();
    // The lambda uses table unchecked, so the null test in the condition below has to stand before
    // the wait.
    const auto answered = [table] {
        return table->model()->rowCount() > 0 || table->tableModel()->isPlaceholderShown();
    };
    if (!table || !QTest::qWaitFor(answered))
        qWarning("the screen's list did not answer its first read");
    return screen;
}

const char* createButton(Entry entry)
{
    switch (entry) {
    case Entry::Invoice:
        return "createSalesButton";
    case Entry::Purchase:
        return "createPurchaseButton";
    case Entry::Partner:
        return "createPartnerButton";
    }
    return "";
}

// Fills the dialog with a record that the screen then lists.
void fill(QDialog* dialog, Entry entry)
{
    if (entry == Entry::Partner) {
        typeInto(input(dialog, u"nameLineEdit"_s), u"늦은상사"_s);
        return;
    }
    // One item row with a name and a price is enough; the quantity stays as the dialog sets it.
    // The price typed as 4200 comes back in the supply column as "4,200", the text the test data
    // looks for.
    typeInto(input(dialog, u"nameLineEdit0"_s), u"품목"_s);
    typeInto(input(dialog, u"priceLineEdit0"_s), u"4200"_s);
}

// The rows the screen lists, by their first column, and the stored count of the written kind.
QStringList listed(QWidget* screen, Entry entry)
{
    // The casts are unchecked: entry must be the value the screen was opened with. Partners are
    // recognised by name, invoices by amount.
    if (entry == Entry::Partner)
        return columnTexts(static_cast<PartnersScreen*>(screen)->table(), 0);
    QAbstractItemView* table = entry == Entry::Invoice ? static_cast<InvoicesScreen*>(screen)->table()
                                                       : static_cast<InvoiceInquiryScreen*>(screen)->table();
    // The supply column: unique to the row written here, and present on both invoice lists.
    const int supplyColumn = InvoiceTableModel::Supply;
    return columnTexts(table, supplyColumn);
}

// Sales and purchases share the invoices table, so the count means one kind only because init
// empties the tables before each data row.
qint64 storedCount(Entry entry)
{
    return countRows(entry == Entry::Partner ? u"partners"_s : u"invoices"_s);
}
} // namespace

// QtTest calls init before and cleanup after each data row, so no row sees the records or refusals
// of another. The failure tests keep one order: prepare the record or the form, let the screen
// finish its first read, refuse one kind of statement, act, then compare notice, database and
// list. The refusal comes that late because storing the starting record is itself a write.
class TestScreenWrites : public QObject {
    Q_OBJECT
    FreshDocumentsDir m_documents;

private slots:
    void initTestCase() { QVERIFY(m_documents.use()); }
    void init()
    {
        // The refusal is lifted first, since one such as "BEFORE DELETE ON invoices" would also
        // stop the deletes that follow.
        allowWrites();
        deleteAllInvoices();
        deleteAllPartners();
    }
    // Runs after a failed check too, so a test that stops halfway leaves no refusal behind.
    void cleanup() { allowWrites(); }

    void cancelWhileSavingStillListsTheRow_data()
    {
        QTest::addColumn<Entry>("entry");
        QTest::addColumn<QString>("row");
        QTest::newRow("invoice entry") << Entry::Invoice << u"4,200"_s;
        QTest::newRow("purchase entry") << Entry::Purchase << u"4,200"_s;
        QTest::newRow("partner form") << Entry::Partner << u"늦은상사"_s;
    }
    void cancelWhileSavingStillListsTheRow()
    {
        QFETCH(Entry, entry);
        QFETCH(QString, row);
        QWidget host;
        QWidget* screen = openScreen(host, entry);
        QTest::mouseClick(screen->findChild<QPushButton*>(QString::fromLatin1(createButton(entry))), Qt::LeftButton);
        auto* dialog = waitForChild<FormDialog>(screen);
        QVERIFY(dialog);
        fill(dialog, entry);

        // The gate holds the database work back until release, so the save stays pending while the
        // checks below run. It is made only now because the screen's first read had to get through
        // before it.
        WorkerGate slowWorker;
        clickButton(dialog, u"saveButton"_s);
        // Saving: the input waits, "취소" does not.
        QVERIFY(DialogParts::isBusy(dialog));
        QVERIFY(!dialog->findChild<QPushButton*>(u"saveButton"_s)->isEnabled());
        QVERIFY(dialog->findChild<QPushButton*>(u"cancelButton"_s)->isEnabled());
        clickButton(dialog, u"cancelButton"_s);
        QTRY_VERIFY(!screen->findChild<FormDialog*>());
        // The write is still held back, so the row must not be listed yet. This makes the later
        // check meaningful: the row appears through the finished save, not through the click.
        QVERIFY(!listed(screen, entry).contains(row));

        slowWorker.release();
        QTRY_VERIFY(listed(screen, entry).contains(row));
        // Exactly 1: the cancel neither dropped the save, which would give 0, nor led to a second
        // one.
        QCOMPARE(storedCount(entry), 1);
    }

    void failedEntrySaveKeepsTheDialogAndStoresNothing_data()
    {
        QTest::addColumn<Entry>("entry");
        QTest::addColumn<QString>("refused");
        // The item is refused rather than the invoice itself, so the test can see whether an
        // invoice row is left behind without its item.
        QTest::newRow("invoice entry") << Entry::Invoice << u"BEFORE INSERT ON invoice_items"_s;
        QTest::newRow("purchase entry") << Entry::Purchase << u"BEFORE INSERT ON invoice_items"_s;
        QTest::newRow("partner form") << Entry::Partner << u"BEFORE INSERT ON partners"_s;
    }
    void failedEntrySaveKeepsTheDialogAndStoresNothing()
    {
        QFETCH(Entry, entry);
        QFETCH(QString, refused);
        QWidget host;
        QWidget* screen = openScreen(host, entry);
        QTest::mouseClick(screen->findChild<QPushButton*>(QString::fromLatin1(createButton(entry))), Qt::LeftButton);
        auto* dialog = waitForChild<FormDialog>(screen);
        QVERIFY(dialog);
        fill(dialog, entry);
        const QStringList before = listed(screen, entry);

        refuseWrites(refused);
        clickButton(dialog, u"saveButton"_s);
        QVERIFY(failureShown(screen));
        QVERIFY(dialog->isVisible());
        // The notice may show before the dialog leaves its busy state, so that is waited for, and
        // the checks for enabled input come after it.
        QTRY_VERIFY(!DialogParts::isBusy(dialog));
        QVERIFY(dialog->findChild<QPushButton*>(u"saveButton"_s)->isEnabled());
        const QString typedName = entry == Entry::Partner ? u"nameLineEdit"_s : u"nameLineEdit0"_s;
        QVERIFY(input(dialog, typedName)->isEnabled());
        QVERIFY(!input(dialog, typedName)->text().isEmpty());
        QCOMPARE(storedCount(entry), 0);
        QCOMPARE(countRows(u"invoice_items"_s), 0);
        QCOMPARE(listed(screen, entry), before);

        // The same input stores once the database takes it again.
        allowWrites();
        clickButton(dialog, u"saveButton"_s);
        QTRY_VERIFY(!screen->findChild<FormDialog*>());
        QTRY_COMPARE(storedCount(entry), 1);
    }

    void invoiceScreenIssueAndDeleteFailures_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("refused");
        QTest::newRow("issue") << int(InvoiceTableModel::Issue) << u"BEFORE UPDATE ON invoices"_s;
        QTest::newRow("delete") << int(InvoiceTableModel::Delete) << u"BEFORE DELETE ON invoices"_s;
    }
    void invoiceScreenIssueAndDeleteFailures()
    {
        QFETCH(int, action);
        QFETCH(QString, refused);
        addInvoice({.supply = 1000});
        QWidget host;
        auto* screen = static_cast<InvoicesScreen*>(openScreen(host, Entry::Invoice));
        QTRY_COMPARE(screen->invoices().size(), 1);
        const QStringList before = listed(screen, Entry::Invoice);

        refuseWrites(refused);
        QVERIFY(clickAction(screen->table(), 0, InvoiceTableModel::Actions, action));
        // Issuing writes from a dialog that must stay open for another try. Deleting only asks for
        // confirmation, so on that path just the notice is checked.
        if (action == InvoiceTableModel::Issue) {
            auto* dialog = waitForChild<IssueDialog>(screen);
            QVERIFY(dialog);
            clickButton(dialog, u"issueButton"_s);
            QVERIFY(failureShown(screen));
            QVERIFY(dialog->isVisible());
            QTRY_VERIFY(dialog->findChild<QPushButton*>(u"issueButton"_s)->isEnabled());
        } else {
            auto* confirm = waitForChild<QDialog>(screen, u"confirmDialog"_s);
            QVERIFY(confirm);
            clickButton(confirm, u"deleteButton"_s);
            QVERIFY(failureShown(screen));
        }
        // The invoice must still be an unissued sale with its one item: a refused issue may not
        // change its state, and a refused delete may not take the item away.
        QCOMPARE(storedInvoices(u"매출"_s, u"미발행"_s).size(), 1);
        QCOMPARE(countRows(u"invoice_items"_s), 1);
        QCOMPARE(screen->invoices().size(), 1);
        QCOMPARE(listed(screen, Entry::Invoice), before);
    }

    void salesModifyFailureKeepsTheDialog()
    {
        addInvoice({.supply = 1000, .issueType = u"전자"_s, .approvalNo = u"A-1"_s});
        QWidget host;
        // openScreen has no case for this screen, so it is shown directly and its first read is
        // waited for through invoices().
        auto* screen = new SalesScreen(&host);
        showInWindow(host, screen, {1280, 760});
        QTRY_COMPARE(screen->invoices().size(), 1);

        // A correction inserts rows of its own. With its items refused, an invoice row that stayed
        // behind would make the count below 2 instead of 1.
        refuseWrites(u"BEFORE INSERT ON invoice_items"_s);
        QVERIFY(clickAction(screen->table(), 0, InvoiceTableModel::Actions, InvoiceTableModel::Modify));
        auto* dialog = waitForChild<ModifyDialog>(screen);
        QVERIFY(dialog);
        clickButton(dialog, u"modifyButton"_s);
        QVERIFY(failureShown(screen));
        QVERIFY(dialog->isVisible());
        QTRY_VERIFY(dialog->findChild<QPushButton*>(u"modifyButton"_s)->isEnabled());
        // The correction is one write: its invoice row went back with its items.
        QCOMPARE(countRows(u"invoices"_s), 1);
        QCOMPARE(countRows(u"invoice_items"_s), 1);
        QCOMPARE(screen->invoices().size(), 1);
    }

    void purchaseClassifyFailureKeepsTheList()
    {
        addInvoice({.supply = 1000, .direction = u"매입"_s});
        QWidget host;
        auto* screen = static_cast<PurchasesScreen*>(openScreen(host, Entry::Purchase));
        QTRY_COMPARE(screen->invoices().size(), 1);

        refuseWrites(u"BEFORE UPDATE ON invoices"_s);
        // No dialog is involved: the click itself starts the write, so the notice is the sign that
        // it has ended, and the values are read only after it.
        QVERIFY(clickAction(screen->table(), 0, InvoiceTableModel::Actions, InvoiceTableModel::ClassifyElectronic));
        QVERIFY(failureShown(screen));
        QCOMPARE(storedInvoices(u"매입"_s).first().issue_type, u"미발행"_s);
        // The screen's own copy is checked besides the stored one, as a change made there ahead of
        // the write would show here.
        QCOMPARE(screen->invoices().first().issue_type, u"미발행"_s);
    }

    void partnerEditAndDeleteFailures_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("refused");
        QTest::newRow("edit") << int(PartnerTableModel::Edit) << u"BEFORE UPDATE ON partners"_s;
        QTest::newRow("delete") << int(PartnerTableModel::Delete) << u"BEFORE DELETE ON partners"_s;
    }
    void partnerEditAndDeleteFailures()
    {
        QFETCH(int, action);
        QFETCH(QString, refused);
        addPartner(u"가나상사"_s);
        QWidget host;
        auto* screen = static_cast<PartnersScreen*>(openScreen(host, Entry::Partner));
        QTRY_COMPARE(screen->partners().size(), 1);

        refuseWrites(refused);
        QVERIFY(clickAction(screen->table(), 0, PartnerTableModel::Actions, action));
        if (action == PartnerTableModel::Edit) {
            auto* dialog = waitForChild<PartnerFormDialog>(screen);
            QVERIFY(dialog);
            // The new name exists only in the dialog, so the later checks can tell the kept input
            // (바뀐상사) from the stored and listed name (가나상사).
            typeInto(input(dialog, u"nameLineEdit"_s), u"바뀐상사"_s);
            clickButton(dialog, u"saveButton"_s);
            QVERIFY(failureShown(screen));
            QVERIFY(dialog->isVisible());
            QTRY_VERIFY(!DialogParts::isBusy(dialog));
            QCOMPARE(input(dialog, u"nameLineEdit"_s)->text(), u"바뀐상사"_s);
        } else {
            auto* confirm = waitForChild<QDialog>(screen, u"confirmDialog"_s);
            QVERIFY(confirm);
            clickButton(confirm, u"deleteButton"_s);
            QVERIFY(failureShown(screen));
        }
        QCOMPARE(wait(DbHelper::getPartners()).first().name, u"가나상사"_s);
        QCOMPARE(columnTexts(screen->table(), 0), QStringList{u"가나상사"_s});
    }
};

QTEST_MAIN(TestScreenWrites)
#include "test_screen_writes.moc"
