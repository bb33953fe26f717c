// Every dialog by keyboard alone: where the focus starts, the Tab order through every control, Ctrl+S and
// Ctrl+Enter to confirm, Esc to cancel; and every dialog within the free area of a small screen.
#include "support/test_support.h"
#include "ui/documents/document_form_dialog.h"
#include "ui/inventory/inventory_dialogs.h"
#include "ui/invoices/invoice_entry_dialog.h"
#include "ui/invoices/issue_dialog.h"
#include "ui/invoices/modify_dialog.h"
#include "ui/partners/partner_form_dialog.h"
#include "widgets/dialog_parts.h"

#include <QApplication>
#include <QMetaMethod>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace TestSupport;

namespace {
// Drives real dialogs with synthetic key events and checks focus, signals and geometry. A Kind
// travels through the data tables as an int, and makeDialog turns it back into a dialog parented
// to a plain window. showActive must succeed before a key is sent, because the helpers ask
// QApplication for the focus widget and that follows the active window. walk records the Tab ring,
// inOrder compares it with the table, and a Counter tallies the confirming signal that
// connectConfirm finds by name. Confirming and closing are checked apart: the Counter sees the
// first, a spy on finished sees the second.
enum class Kind { Document, Invoice, Purchase, Partner, Warehouse, Item, Receipt, Transfer, Issue, Modify };

// Two with different ids, so a transfer has a source and a destination that differ.
QList<Warehouse> twoWarehouses()
{
    Warehouse a;
    a.id = 1;
    a.name = u"본사"_s;
    Warehouse b;
    b.id = 2;
    b.name = u"지점"_s;
    return {a, b};
}

QList<InventoryItem> oneItem()
{
    InventoryItem item;
    item.id = 7;
    item.name = u"모니터"_s;
    return {item};
}

// The caller owns the result although it has a parent. Callers hold it in a unique_ptr declared
// after the window, so the dialog is destroyed first and takes itself off the parent's child list;
// the other order would delete it twice.
QDialog* makeDialog(Kind kind, QWidget* parent)
{
    switch (kind) {
    case Kind::Document:
        return new DocumentFormDialog(u"견적서"_s, std::nullopt, parent);
    case Kind::Invoice:
        return new InvoiceEntryDialog(u"매출"_s, InvoiceEntryDialog::Variant::Full, {}, {}, parent);
    case Kind::Purchase:
        return new InvoiceEntryDialog(u"매입"_s, InvoiceEntryDialog::Variant::Purchase, {}, {}, parent);
    case Kind::Partner:
        return new PartnerFormDialog({}, parent);
    case Kind::Warehouse:
        return new WarehouseFormDialog({}, parent);
    case Kind::Item:
        return new ItemFormDialog({}, parent);
    case Kind::Receipt:
        return new MovementDialog({u"입고 등록"_s, false, u"입고일 *"_s, u"공급처"_s}, twoWarehouses(), oneItem(), parent);
    case Kind::Transfer:
        return new TransferDialog(twoWarehouses(), oneItem(), parent);
    case Kind::Issue:
        return new IssueDialog(parent);
    case Kind::Modify:
        return new ModifyDialog(parent);
    }
    // Reached only by a value outside the enum. With no default label in the switch, a compiler
    // can warn when a new Kind has no case.
    return nullptr;
}

// Counts the emissions of the dialog's confirming signal, whatever it carries.
class Counter : public QObject {
    Q_OBJECT
public:
    int hits = 0;
public slots:
    void hit() { ++hits; }
};

// Looks the signal up by name at run time because the dialogs share no signal signature. A slot
// without parameters can be connected to a signal with any arguments, so one Counter serves them
// all. Returns false when no signal matches, so a renamed signal fails the test at once instead of
// showing up as zero hits.
bool connectConfirm(QDialog* dialog, const QByteArray& signal, Counter* counter)
{
    // Starting at methodOffset leaves out inherited methods: the signal must be declared by the
    // dialog's own class, and those of QDialog and QWidget are never matched.
    const QMetaObject* meta = dialog->metaObject();
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        if (m.methodType() == QMetaMethod::Signal && m.name() == signal) {
            // indexOfSlot wants the normalized signature, parentheses included. A wrong one gives
            // -1, then an invalid method, and connect reports failure.
            const QMetaMethod slot = counter->metaObject()->method(counter->metaObject()->indexOfSlot("hit()"));
            return bool(QObject::connect(dialog, m, counter, slot));
        }
    }
    return false;
}

// False when the window has not become active before the wait times out, so callers wrap it in
// QVERIFY. The condition asks for activation again on every poll, since a single request can be
// lost to another window.
bool showActive(QWidget* window)
{
    window->show();
    window->activateWindow();
    // The window under it may still be taking its own activation.
    return QTest::qWaitFor([window] {
        if (QApplication::activeWindow() != window)
            window->activateWindow();
        return QApplication::activeWindow() == window;
    });
}

// Keys as a keyboard sends them, Hangul included, to whatever has the focus.
void typeKeys(const QString& text)
{
    // The focus is read again for each character, so text follows the focus if an input moves it.
    // Line edits insert the event's text and not its key code, which is why Key_unknown is enough
    // for Hangul. Something must have the focus when this is called.
    for (const QChar ch : text) {
        QWidget* target = QApplication::focusWidget();
        QTest::sendKeyEvent(QTest::Press, target, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, target, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

QString focusName()
{
    QWidget* w = QApplication::focusWidget();
    return w ? w->objectName() : u"<none>"_s;
}

// The object names Tab visits from the focus until it comes back, at most limit presses.
QStringList walk(Qt::Key key, int limit = 60)
{
    // The end is recognized by widget and not by name, so unnamed controls or two with the same
    // name can't end the walk early. The start itself is left out: from A in a ring A, B, C the
    // result is B, C, and the third press ends it.
    QWidget* start = QApplication::focusWidget();
    QStringList names;
    for (int i = 0; i < limit; ++i) {
        QTest::keyClick(QApplication::focusWidget(), key);
        if (QApplication::focusWidget() == start)
            return names;
        names << focusName();
    }
    // The marker keeps a trapped focus from passing as a full round: reversed, it stands at the
    // front of the backward list but at the end of the forward one, so the two can't match.
    return names << u"<no way back>"_s;
}

// True when every name of expected appears in seen, in that order.
bool inOrder(const QStringList& seen, const QStringList& expected)
{
    // Gaps are allowed, so a table row may leave controls out. For seen a, x, b and expected a, b:
    // a is found at 0, the search goes on from 1, b is found at 2. For expected b, a the search
    // for a starts at 3 and fails.
    qsizetype at = 0;
    for (const QString& name : expected) {
        at = seen.indexOf(name, at);
        if (at < 0)
            return false;
        // Steps past the match, so a name listed twice in expected needs two separate places in
        // seen.
        ++at;
    }
    return true;
}
} // namespace

class TestDialogKeyboard : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_docs.use()); }

    void byKeyboardAlone_data()
    {
        // Kept as an int so the column needs no metatype for an enum local to this file.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("required"); // typed into the required field before saving; empty for none
        QTest::addColumn<QStringList>("order"); // controls Tab reaches, in this order, after the first
        QTest::addColumn<QByteArray>("signal");

        QTest::newRow("document") << int(Kind::Document) << u"customerNameLineEdit"_s << u"가나상사"_s
                                  << QStringList{u"customerBizNoLineEdit"_s, u"customerContactLineEdit"_s,
                                                 u"customerAddressLineEdit"_s, u"docDateBox"_s, u"vatSwitch"_s,
                                                 u"addRowButton"_s, u"nameLineEdit0"_s, u"qtyLineEdit0"_s,
                                                 u"priceLineEdit0"_s, u"noteLineEdit"_s, u"cancelButton"_s,
                                                 u"saveButton"_s}
                                  << QByteArray("saveRequested");
        QTest::newRow("sales invoice") << int(Kind::Invoice) << u"typeComboBox"_s << QString()
                                       << QStringList{u"billTypeComboBox"_s, u"partnerComboBox"_s, u"memoLineEdit"_s,
                                                      u"addItemButton"_s, u"nameLineEdit0"_s, u"qtyLineEdit0"_s,
                                                      u"priceLineEdit0"_s, u"cancelButton"_s, u"saveButton"_s}
                                       << QByteArray("submitted");
        QTest::newRow("purchase invoice")
            << int(Kind::Purchase) << u"typeComboBox"_s << QString()
            << QStringList{u"partnerComboBox"_s, u"nameLineEdit0"_s, u"cancelButton"_s, u"saveButton"_s}
            << QByteArray("submitted");
        QTest::newRow("partner") << int(Kind::Partner) << u"nameLineEdit"_s << u"가나상사"_s
                                 << QStringList{u"businessNoLineEdit"_s, u"repNameLineEdit"_s, u"phoneLineEdit"_s,
                                                u"addressLineEdit"_s, u"emailLineEdit"_s, u"faxLineEdit"_s,
                                                u"cancelButton"_s, u"saveButton"_s}
                                 << QByteArray("submitted");
        QTest::newRow("warehouse") << int(Kind::Warehouse) << u"nameLineEdit"_s << u"본사 창고"_s
                                   << QStringList{u"locationLineEdit"_s, u"managerLineEdit"_s, u"phoneLineEdit"_s,
                                                  u"noteLineEdit"_s, u"activeSwitch"_s, u"cancelButton"_s,
                                                  u"saveButton"_s}
                                   << QByteArray("submitted");
        // The one row whose required input is not the first: the text goes into nameLineEdit, one
        // Tab after codeLineEdit.
        QTest::newRow("item") << int(Kind::Item) << u"codeLineEdit"_s << u"모니터"_s
                              << QStringList{u"nameLineEdit"_s, u"categoryLineEdit"_s, u"unitLineEdit"_s,
                                             u"costPriceLineEdit"_s, u"sellPriceLineEdit"_s, u"safetyStockLineEdit"_s,
                                             u"noteLineEdit"_s, u"activeSwitch"_s, u"cancelButton"_s, u"saveButton"_s}
                              << QByteArray("submitted");
        QTest::newRow("receipt") << int(Kind::Receipt) << u"dateBox"_s << QString()
                                 << QStringList{u"warehouseComboBox"_s, u"itemComboBox"_s, u"quantityLineEdit"_s,
                                                u"unitPriceLineEdit"_s, u"counterpartyLineEdit"_s, u"noteLineEdit"_s,
                                                u"cancelButton"_s, u"confirmButton"_s}
                                 << QByteArray("submitted");
        QTest::newRow("transfer") << int(Kind::Transfer) << u"dateBox"_s << QString()
                                  << QStringList{u"fromWarehouseComboBox"_s, u"toWarehouseComboBox"_s,
                                                 u"itemComboBox"_s, u"quantityLineEdit"_s, u"noteLineEdit"_s,
                                                 u"cancelButton"_s, u"confirmButton"_s}
                                  << QByteArray("submitted");
        QTest::newRow("issue") << int(Kind::Issue) << u"issueTypeComboBox"_s << QString()
                               << QStringList{u"cancelButton"_s, u"issueButton"_s} << QByteArray("issueRequested");
        QTest::newRow("modify") << int(Kind::Modify) << u"reasonComboBox"_s << QString()
                                << QStringList{u"cancelButton"_s, u"modifyButton"_s} << QByteArray("modifyRequested");
    }

    void byKeyboardAlone()
    {
        QFETCH(int, kind);
        QFETCH(QString, first);
        QFETCH(QString, required);
        QFETCH(QStringList, order);
        QFETCH(QByteArray, signal);

        QWidget window;
        window.resize(400, 300);
        QVERIFY(showActive(&window));
        // A new dialog for each key, because the Esc at the end of a round closes the one in use.
        for (const Qt::Key confirmKey : {Qt::Key_S, Qt::Key_Return}) {
            std::unique_ptr<QDialog> dialog(makeDialog(Kind(kind), &window));
            Counter confirmed;
            QVERIFY(connectConfirm(dialog.get(), signal, &confirmed));
            QSignalSpy finished(dialog.get(), &QDialog::finished);
            QVERIFY(showActive(dialog.get()));
            QCOMPARE(focusName(), first);

            // Round the whole way in both directions: every control once, back where it started.
            const QStringList forward = walk(Qt::Key_Tab);
            // On failure the message lists the names really visited, which shows where the order
            // broke.
            QVERIFY2(inOrder(forward, order), qPrintable(forward.join(u", "_s)));
            QStringList backward = walk(Qt::Key_Backtab);
            // Shift+Tab from A in a ring A, B, C visits C, B; reversed this is B, C, the same as
            // forward. A control reachable in one direction only makes the lists differ.
            std::reverse(backward.begin(), backward.end());
            QCOMPARE(backward, forward);
            QCOMPARE(focusName(), first);

            if (!required.isEmpty()) {
                // Refused while the required input is empty; the dialog stays open.
                QTest::keyClick(QApplication::focusWidget(), confirmKey, Qt::ControlModifier);
                QCOMPARE(confirmed.hits, 0);
                // The required input is the first one, or (for an item) the one after the code.
                if (kind == int(Kind::Item))
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                typeKeys(required);
                // Confirms from the first input, not from the one just typed in. Where the
                // required input is the first, the loop does nothing.
                while (focusName() != first)
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            }
            QTest::keyClick(QApplication::focusWidget(), confirmKey, Qt::ControlModifier);
            // Exactly one: a key handled twice, say by a shortcut and by a default button, would
            // count 2.
            QCOMPARE(confirmed.hits, 1);
            // Confirming hands the input over; closing is the screen's part, so the dialog is still open.
            QVERIFY(dialog->isVisible());
            QCOMPARE(finished.count(), 0);

            // Esc from the last input before the buttons, whatever kind of input that is.
            const qsizetype cancelAt = forward.indexOf(u"cancelButton"_s);
            QVERIFY(cancelAt >= 0);
            // forward leaves out the starting control, so cancelButton at index 0 means that only
            // first comes before it. Otherwise it is the name just ahead: a walk ending in
            // faxLineEdit, cancelButton, saveButton gives faxLineEdit.
            const QString last = cancelAt > 0 ? forward.at(cancelAt - 1) : first;
            // This ends because the walk above proved that Tab goes round through every name in
            // forward and back to first.
            while (focusName() != last)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QCOMPARE(finished.count(), 1);
            QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
            // Still 1 from the confirm above: Esc must not emit the signal again.
            QCOMPARE(confirmed.hits, 1);
        }
    }

    // Enter presses the button with the focus, as Space does.
    void enterPressesTheFocusedButton()
    {
        QWidget window;
        QVERIFY(showActive(&window));
        // On the stack with a parent also on the stack: declared after the window, it is destroyed
        // first, so the parent never deletes it.
        DocumentFormDialog dialog(u"견적서"_s, std::nullopt, &window);
        QVERIFY(showActive(&dialog));
        while (focusName() != u"addRowButton"_s)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(dialog.rowCount(), 2);
        QCOMPARE(focusName(), u"nameLineEdit1"_s);
        while (focusName() != u"cancelButton"_s)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QSignalSpy finished(&dialog, &QDialog::finished);
        // The keypad's Enter is a different key code from Return, which was pressed above; both
        // must work.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(finished.count(), 1);
    }

    // A busy dialog (its write running) takes no second Ctrl+S; Esc still cancels.
    void busyDialogRefusesASecondConfirm()
    {
        QWidget window;
        QVERIFY(showActive(&window));
        PartnerFormDialog dialog({}, &window);
        Counter confirmed;
        QVERIFY(connectConfirm(&dialog, "submitted", &confirmed));
        QVERIFY(showActive(&dialog));
        // Fills the required name first, so that the refusal below comes from the busy state and
        // not from an empty input.
        typeKeys(u"가나상사"_s);
        DialogParts::setBusy(&dialog, true);
        // Sent to the dialog itself, so the result doesn't depend on which child has the focus
        // while busy.
        QTest::keyClick(&dialog, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(confirmed.hits, 0);
        QSignalSpy finished(&dialog, &QDialog::finished);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(finished.count(), 1);
    }

    // Each dialog opens within the free area of the screen, its buttons in view; a form taller than that scrolls.
    void fitsTheScreen_data()
    {
        QTest::addColumn<int>("kind");
        // Rows are named by the enum's number: Document runs as 0, Transfer as 7.
        for (const Kind kind : {Kind::Document, Kind::Invoice, Kind::Partner, Kind::Item, Kind::Receipt,
                                Kind::Transfer, Kind::Warehouse})
            QTest::addRow("%d", int(kind)) << int(kind);
    }

    void fitsTheScreen()
    {
        QFETCH(int, kind);
        QWidget window;
        QVERIFY(showActive(&window));
        std::unique_ptr<QDialog> dialog(makeDialog(Kind(kind), &window));
        // Lines enough to be taller than any screen.
        if (auto* document = qobject_cast<DocumentFormDialog*>(dialog.get())) {
            // Added before the dialog is shown, so its opening size has to cope with them. With
            // the line it starts with there are 31, numbered 0 to 30.
            for (int i = 0; i < 30; ++i)
                document->addRow();
        }
        QVERIFY(showActive(dialog.get()));
        // availableGeometry leaves out task bars and docks, and frameGeometry includes the title
        // bar, so the whole framed window has to fit.
        const QRect free = window.screen()->availableGeometry();
        QVERIFY2(free.contains(dialog->frameGeometry()),
                 qPrintable(u"%1 in %2"_s.arg(QVariant(dialog->frameGeometry()).toString(),
                                              QVariant(free).toString())));
        auto* cancel = dialog->findChild<QPushButton*>(u"cancelButton"_s);
        QVERIFY(cancel && cancel->isVisible());
        // isVisible stays true for a widget that is clipped, so the button's rectangle is also
        // mapped into the dialog and must lie wholly inside it.
        QVERIFY(dialog->rect().contains(QRect(cancel->mapTo(dialog.get(), QPoint()), cancel->size())));
        if (kind == int(Kind::Document)) {
            auto* scroll = dialog->findChild<QScrollArea*>(u"dialogScrollArea"_s);
            // A maximum above 0 means the content is taller than the viewport; without that the
            // check below would prove nothing.
            QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
            // Tab into a line far down scrolls it into view.
            auto* lastName = dialog->findChild<QWidget*>(u"nameLineEdit30"_s);
            // Puts the focus in the last line directly; the Tab that follows is the step under
            // test, moving from its name to its quantity.
            lastName->setFocus();
            QTest::keyClick(lastName, Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            QCOMPARE(now->objectName(), u"qtyLineEdit30"_s);
            // Mapped to the viewport and not to the content, so a control scrolled out of sight
            // falls outside the viewport's rectangle.
            const QRect inView(now->mapTo(scroll->viewport(), QPoint()), now->size());
            QVERIFY(scroll->viewport()->rect().contains(inView));
        }
    }

private:
    // A member, so it lasts until the test object is destroyed, after the last test. initTestCase
    // puts it to use before any dialog is made.
    FreshDocumentsDir m_docs;
};

// QTEST_MAIN sets up a QApplication, which widgets need. The moc include below is required because
// classes with Q_OBJECT are defined in this source file.
QTEST_MAIN(TestDialogKeyboard)
#include "test_dialog_keyboard.moc"
