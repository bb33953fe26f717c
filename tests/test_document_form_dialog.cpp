// The document entry dialog: line arithmetic, the VAT switch, the required customer, suggestions and keyboard.
#include "core/document_math.h"
#include "db/db_helper.h"
#include "support/test_support.h"
#include "ui/documents/document_form_dialog.h"
#include "widgets/date_box.h"
#include "widgets/suggestion_field.h"
#include "widgets/switch.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace TestSupport;

namespace {
QString labelText(QWidget& dialog, const QString& name)
{
    auto* label = dialog.findChild<QLabel*>(name);
    return label ? label->text() : u"<none>"_s;
}

// Returns null when no edit has that name. The callers use the result directly, so the object
// names are part of what these tests rely on.
QLineEdit* edit(QWidget& dialog, const QString& name)
{
    return dialog.findChild<QLineEdit*>(name);
}

// setText() replaces the whole content and is not held back by a validator, so texts such as "2개"
// or "-15" reach the dialog's parsing as they are. The row number is the one in the object names,
// counted from 0.
void setLine(QWidget& dialog, int row, const QString& qty, const QString& price)
{
    edit(dialog, u"qtyLineEdit%1"_s.arg(row))->setText(qty);
    edit(dialog, u"priceLineEdit%1"_s.arg(row))->setText(price);
}
} // namespace

// Each test builds its own dialog, finds the widgets by object name and checks a result on two
// sides where it can: the text in the labels and what buildItems() or buildDocument() hands over
// for storing. Nothing but a spy listens to saveRequested here, so no test in this class stores a
// document.
class TestDocumentFormDialog : public QObject {
    Q_OBJECT

private slots:
    // A failed check in initTestCase() makes Qt Test skip all the test functions, so none of them
    // runs without m_docs in place.
    void initTestCase() { QVERIFY(m_docs.use()); }

    // The tax is a tenth of the supply, rounded to the nearest whole number with halves going away
    // from zero: 15 gives 1.5 and so 2, -15 gives -1.5 and so -2, while 14 gives 1.4 and so 1.
    void vatRounding_data()
    {
        QTest::addColumn<qint64>("supply");
        QTest::addColumn<qint64>("tax");
        QTest::newRow("15 rounds up") << qint64(15) << qint64(2);
        // 2.5 has to become 3. Rounding halves to the even neighbour would give 2, so this row
        // tells the two rules apart, which 15 alone does not.
        QTest::newRow("25 rounds up") << qint64(25) << qint64(3);
        QTest::newRow("14 rounds down") << qint64(14) << qint64(1);
        QTest::newRow("-15 away from zero") << qint64(-15) << qint64(-2);
        QTest::newRow("-14") << qint64(-14) << qint64(-1);
        // A tenth of 9223372036854775807 is 922337203685477580.7, which rounds up to the value
        // ending in 581. Adding 5 before dividing would overflow at this end of the range, and
        // subtracting 5 would do so at the other.
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << qint64(922337203685477581);
        QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << qint64(-922337203685477581);
    }

    void vatRounding()
    {
        QFETCH(qint64, supply);
        QFETCH(qint64, tax);
        QCOMPARE(DocumentMath::vatOf(supply), tax);
    }

    // The inputs are texts as a user enters them. supply, tax and total are the formatted texts
    // expected in the labels, and the two stored columns are the plain numbers expected in the
    // built item.
    void lineArithmetic_data()
    {
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("price");
        QTest::addColumn<bool>("vat");
        QTest::addColumn<QString>("supply");
        QTest::addColumn<QString>("tax");
        QTest::addColumn<QString>("total");
        QTest::addColumn<qint64>("storedQty");
        QTest::addColumn<qint64>("storedPrice");
        // A thousands separator in the price is accepted: "1,000" is read as 1000, so 3 × 1000
        // gives 3,000, the tax is 300 and the total 3,300.
        QTest::newRow("3 × 1,000 with VAT")
            << u"3"_s << u"1,000"_s << true << u"3,000"_s << u"300"_s << u"3,300"_s << qint64(3) << qint64(1000);
        QTest::newRow("price 15") << u"1"_s << u"15"_s << true << u"15"_s << u"2"_s << u"17"_s << qint64(1)
                                  << qint64(15);
        QTest::newRow("price 14") << u"1"_s << u"14"_s << true << u"14"_s << u"1"_s << u"15"_s << qint64(1)
                                  << qint64(14);
        QTest::newRow("VAT off") << u"3"_s << u"1000"_s << false << u"3,000"_s << u"0"_s << u"3,000"_s << qint64(3)
                                 << qint64(1000);
        // The number is not taken from the front of the text: "2개" counts as 0 and not as 2, which
        // makes supply, tax and total 0. The price is still stored as 1000.
        QTest::newRow("2개 is no number")
            << u"2개"_s << u"1000"_s << true << u"0"_s << u"0"_s << u"0"_s << qint64(0) << qint64(1000);
        // A negative price carries its sign through: supply -15, tax -1.5 rounded to -2, total
        // -17.
        QTest::newRow("negative price") << u"1"_s << u"-15"_s << true << u"-15"_s << u"-2"_s << u"-17"_s << qint64(1)
                                        << qint64(-15);
        // Surrounding blanks and a leading plus sign are ignored, so the line is 2 × 500.
        QTest::newRow("blanks and sign") << u" +2 "_s << u" 500 "_s << true << u"1,000"_s << u"100"_s << u"1,100"_s
                                         << qint64(2) << qint64(500);
    }

    // With a single row the line's labels and the totals must show the same supply and tax, so one
    // expected column serves both. A new dialog already has that row, which is why no addRow() is
    // needed.
    void lineArithmetic()
    {
        QFETCH(QString, qty);
        QFETCH(QString, price);
        QFETCH(bool, vat);
        QFETCH(QString, supply);
        QFETCH(QString, tax);
        QFETCH(QString, total);
        QFETCH(qint64, storedQty);
        QFETCH(qint64, storedPrice);
        DocumentFormDialog dialog(u"견적서"_s, std::nullopt);
        dialog.setVatIncluded(vat);
        setLine(dialog, 0, qty, price);
        QCOMPARE(labelText(dialog, u"supplyLabel0"_s), supply);
        QCOMPARE(labelText(dialog, u"taxLabel0"_s), tax);
        QCOMPARE(labelText(dialog, u"supplyTotalLabel"_s), supply);
        QCOMPARE(labelText(dialog, u"taxTotalLabel"_s), tax);
        QCOMPARE(labelText(dialog, u"grandTotalLabel"_s), total);
        const auto items = dialog.buildItems();
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.at(0).quantity, storedQty);
        QCOMPARE(items.at(0).unit_price, storedPrice);
        // The stored amount is formatted and compared with the same text as the label, so what is
        // shown and what would be saved cannot drift apart unnoticed.
        QCOMPARE(fmtNum(items.at(0).tax_amount), tax);
        QCOMPARE(fmtNum(dialog.buildDocument().total_amount), total);
    }

    // Row 0 is 1 × 15 with tax 2 and row 1 is 2 × 25 with tax 5. That makes the tax total 7 and
    // the grand total 15 + 50 + 7 = 72 once VAT is on again.
    void vatSwitchRecomputesEveryRow()
    {
        DocumentFormDialog dialog(u"견적서"_s, std::nullopt);
        setLine(dialog, 0, u"1"_s, u"15"_s);
        dialog.addRow();
        // Clicking the switch itself, and not calling setVatIncluded(), also checks that the
        // widget is connected to the dialog's recalculation.
        dialog.findChild<Switch*>(u"vatSwitch"_s)->click();
        QVERIFY(!dialog.isVatIncluded());
        // A row edited while VAT is off gets its tax when VAT comes back.
        setLine(dialog, 1, u"2"_s, u"25"_s);
        // Row 0 was filled in while VAT was on and had a tax of 2. It has to drop to 0 without
        // being edited again.
        QCOMPARE(labelText(dialog, u"taxLabel0"_s), u"0"_s);
        QCOMPARE(labelText(dialog, u"taxLabel1"_s), u"0"_s);
        QCOMPARE(labelText(dialog, u"taxTotalLabel"_s), u"0"_s);
        QCOMPARE(dialog.buildDocument().tax_amount, 0);
        dialog.findChild<Switch*>(u"vatSwitch"_s)->click();
        QCOMPARE(labelText(dialog, u"taxLabel0"_s), u"2"_s);
        QCOMPARE(labelText(dialog, u"taxLabel1"_s), u"5"_s);
        QCOMPARE(labelText(dialog, u"taxTotalLabel"_s), u"7"_s);
        QCOMPARE(labelText(dialog, u"grandTotalLabel"_s), u"72"_s);
    }

    // The check looks at the text as typed, while buildDocument() trims it. An empty field is
    // therefore refused, but three blanks are accepted and end up as an empty name.
    void customerNameIsRequired_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty") << QString() << false << QString();
        QTest::newRow("blanks pass, stored empty") << u"   "_s << true << QString();
        QTest::newRow("trimmed") << u" 네오상사 "_s << true << u"네오상사"_s;
    }

    void customerNameIsRequired()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QFETCH(QString, stored);
        DocumentFormDialog dialog(u"견적서"_s, std::nullopt);
        // isVisible() is true for a child only while its window is shown, so without this the
        // error label would count as hidden in every row.
        dialog.show();
        QSignalSpy requested(&dialog, &DocumentFormDialog::saveRequested);
        dialog.customerField()->setText(name);
        clickButton(&dialog, u"saveButton"_s);
        QCOMPARE(requested.count(), accepted ? 1 : 0);
        // The error label and the signal exclude each other: a refused save shows the label and
        // emits nothing, an accepted one emits once and leaves the label hidden.
        QCOMPARE(dialog.findChild<QLabel*>(u"customerNameErrorLabel"_s)->isVisible(), !accepted);
        if (accepted)
            QCOMPARE(dialog.buildDocument().customer_name, stored);
    }

    // A wrong customer number is only warned about: the save goes ahead with the number as typed.
    void customerNumberWarnsButSaves_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("warned");
        // This number and the next differ in the last digit alone, 8 against 7, so nothing but the
        // check digit can cause that warning. The third one has six digits in its last group.
        QTest::newRow("valid") << u"124-81-00998"_s << false;
        QTest::newRow("wrong check digit") << u"124-81-00997"_s << true;
        QTest::newRow("too long") << u"124-81-009981"_s << true;
    }
    void customerNumberWarnsButSaves()
    {
        QFETCH(QString, typed);
        QFETCH(bool, warned);
        DocumentFormDialog dialog(u"견적서"_s, std::nullopt);
        dialog.show();
        QSignalSpy requested(&dialog, &DocumentFormDialog::saveRequested);
        dialog.customerField()->setText(u"네오상사"_s);
        typeInto(edit(dialog, u"customerBizNoLineEdit"_s), typed);
        auto* warning = dialog.findChild<QLabel*>(u"customerBizNoLineEditWarningLabel"_s);
        QVERIFY(warning);
        // Checked before the save button is clicked: the warning follows the typing and does not
        // wait for a save.
        QCOMPARE(warning->isVisible(), warned);
        clickButton(&dialog, u"saveButton"_s);
        QCOMPARE(requested.count(), 1);
        QCOMPARE(dialog.buildDocument().customer_biz_no, typed);
    }

    void amountsThatDoNotFitAreRefused()
    {
        DocumentFormDialog dialog(u"견적서"_s, std::nullopt);
        dialog.show();
        QSignalSpy requested(&dialog, &DocumentFormDialog::saveRequested);
        // The customer is filled in so that the required name cannot be the reason for the
        // refusal.
        dialog.customerField()->setText(u"네오"_s);
        // The largest qint64 times 2 does not fit. The label must then say so in words instead of
        // showing a wrapped number, and totals().fits turns false, which blocks the save.
        setLine(dialog, 0, u"9223372036854775807"_s, u"2"_s);
        QVERIFY(!dialog.totals().fits);
        QCOMPARE(labelText(dialog, u"supplyLabel0"_s), u"한도 초과"_s);
        clickButton(&dialog, u"saveButton"_s);
        QCOMPARE(requested.count(), 0);
        // Two lines that fit alone but not together.
        setLine(dialog, 0, u"1"_s, u"9223372036854775807"_s);
        // With VAT on, the tax of this line would already push the total past the limit. Switching
        // it off leaves the line at exactly the largest value, so it is the 1 of the next row that
        // makes the sum overflow.
        dialog.setVatIncluded(false);
        dialog.addRow();
        setLine(dialog, 1, u"1"_s, u"1"_s);
        QVERIFY(!dialog.totals().fits);
        clickButton(&dialog, u"saveButton"_s);
        QCOMPARE(requested.count(), 0);
    }

    // A dialog never goes below one row: the remove button of the only row has no effect on the
    // count.
    void removeKeepsTheLastRow()
    {
        DocumentFormDialog dialog(u"견적서"_s, std::nullopt);
        dialog.findChild<QToolButton*>(u"removeRowButton0"_s)->click();
        QCOMPARE(dialog.rowCount(), 1);
        clickButton(&dialog, u"addRowButton"_s);
        QCOMPARE(dialog.rowCount(), 2);
        // The 7 marks the second row, so the check after the removal can tell which of the two
        // rows survived.
        setLine(dialog, 1, u"7"_s, u"1"_s);
        dialog.findChild<QToolButton*>(u"removeRowButton0"_s)->click();
        QCOMPARE(dialog.rowCount(), 1);
        // The rows are numbered anew after a removal: the former row 1 is now found as
        // qtyLineEdit0. Code that looks up edits by name must not keep a row number across a
        // removal.
        QCOMPARE(edit(dialog, u"qtyLineEdit0"_s)->text(), u"7"_s);
        // Empty rows are stored as they are.
        dialog.addRow();
        QCOMPARE(dialog.buildItems().size(), 2);
        QCOMPARE(dialog.buildItems().at(1).item_name, QString());
    }

    // The symbol-only buttons (close, remove a row) have names in words for assistive technology.
    void symbolButtonsHaveNames()
    {
        DocumentFormDialog dialog(u"견적서"_s, std::nullopt);
        // The second row checks that rows added later get the accessible name too, not just the
        // one the dialog starts with.
        dialog.addRow();
        QStringList names;
        for (const char* objectName : {"closeButton", "removeRowButton0", "removeRowButton1"})
            names << QAccessible::queryAccessibleInterface(dialog.findChild<QToolButton*>(QLatin1String(objectName)))
                         ->text(QAccessible::Name);
        QCOMPARE(names, (QStringList{u"닫기"_s, u"행 삭제"_s, u"행 삭제"_s}));
    }

    // The document type decides which address the supplier box shows: 거래명세표 takes current_address,
    // the two other types take address. Without a company there is no box, and the address column
    // is not looked at.
    void supplierBox_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("withCompany");
        QTest::addColumn<QString>("address");
        QTest::newRow("statement shows the current address") << u"거래명세표"_s << true << u"현주소"_s;
        QTest::newRow("quotation shows the registered address") << u"견적서"_s << true << u"등록주소"_s;
        QTest::newRow("receipt shows the registered address") << u"입금표"_s << true << u"등록주소"_s;
        QTest::newRow("no profile, no box") << u"견적서"_s << false << QString();
    }

    void supplierBox()
    {
        QFETCH(QString, type);
        QFETCH(bool, withCompany);
        QFETCH(QString, address);
        // The fields not set here stay empty, which is what produces the "-" labels looked for
        // below. The two addresses differ so that the one shown can be identified.
        CompanyInfo company;
        company.company_name = u"한빛"_s;
        company.address = u"등록주소"_s;
        company.current_address = u"현주소"_s;
        DocumentFormDialog dialog(type, withCompany ? std::optional(company) : std::nullopt);
        QCOMPARE(dialog.supplierBox() != nullptr, withCompany);
        if (withCompany) {
            QCOMPARE(dialog.supplierAddress(), address);
            const auto labels = dialog.supplierBox()->findChildren<QLabel*>();
            QVERIFY(std::any_of(labels.cbegin(), labels.cend(), [&](QLabel* l) { return l->text() == address; }));
            // An empty value shows "-".
            QVERIFY(std::any_of(labels.cbegin(), labels.cend(), [](QLabel* l) { return l->text() == u"-"_s; }));
        }
        QCOMPARE(dialog.windowTitle(), type + u" 작성"_s);
        // The date starts as today, whatever the type and with or without a company.
        QCOMPARE(dialog.dateBox()->text(), today());
    }

    void choosingAPartnerFillsTheCustomer()
    {
        // The search below expects exactly one suggestion, so partners left by anything that ran
        // earlier have to go first.
        execSql(u"DELETE FROM partners"_s);
        Partner p;
        p.name = u"네오테크"_s;
        p.business_no = u"111-22-33333"_s;
        p.phone = u"02-000-0000"_s;
        p.address = u"서울"_s;
        addPartner(p);
        addPartner(u"ABC상사"_s, u"999-88-77777"_s);
        DocumentFormDialog dialog(u"견적서"_s, std::nullopt);
        dialog.show();
        auto* field = dialog.customerField();
        // Polled because the placeholder may take this text only after control has returned to the
        // event loop. The suggestions are not asked for before that.
        QTRY_COMPARE(field->placeholderText(), u"거래처명 입력/선택"_s);
        // A choice overwrites what was typed into the other customer fields, so this text must be
        // gone afterwards.
        edit(dialog, u"customerBizNoLineEdit"_s)->setText(u"typed before"_s);
        field->setText(u"33333"_s); // matches by business number
        field->showSuggestions();
        QCOMPARE(field->currentSuggestions().size(), 1);
        QCOMPARE(field->currentSuggestions().at(0).title, u"네오테크"_s);
        // Emitting the signal by hand takes the place of picking the entry from the list. The
        // dialog's reaction is what is tested: the field takes the name, and number, phone and
        // address go into their edits.
        emit field->suggestionChosen(field->currentSuggestions().at(0));
        QCOMPARE(field->text(), u"네오테크"_s);
        QCOMPARE(edit(dialog, u"customerBizNoLineEdit"_s)->text(), u"111-22-33333"_s);
        QCOMPARE(edit(dialog, u"customerContactLineEdit"_s)->text(), u"02-000-0000"_s);
        QCOMPARE(edit(dialog, u"customerAddressLineEdit"_s)->text(), u"서울"_s);
        execSql(u"DELETE FROM partners"_s);
    }

    // Enter goes from quantity to price, and from the price of the last row into the name of a
    // newly added row.
    void enterWalksTheFieldsAndOpensANewRow()
    {
        QWidget parent;
        auto* dialog = new DocumentFormDialog(u"견적서"_s, std::nullopt, &parent);
        dialog->show();
        // Key focus exists only in an active window. Without this wait focusWidget() could be null
        // and the keys below would have no target.
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        auto* qty = edit(*dialog, u"qtyLineEdit0"_s);
        qty->setFocus();
        QTest::keyClick(qty, Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), edit(*dialog, u"priceLineEdit0"_s));
        QTest::keyClicks(QApplication::focusWidget(), u"500"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(dialog->rowCount(), 2);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(edit(*dialog, u"nameLineEdit1"_s)));
        // The quantity was passed over with Enter and kept its initial 1, so the supply is 1 ×
        // 500.
        QCOMPARE(labelText(*dialog, u"supplyLabel0"_s), u"500"_s);
    }

private:
    // A member, so that it lasts as long as the test object and covers all the tests.
    FreshDocumentsDir m_docs;
};

// The Q_OBJECT class is defined in this .cpp, so the moc output has to be included after it.
// Without that include the meta-object would be undefined at link time.
QTEST_MAIN(TestDocumentFormDialog)
#include "test_document_form_dialog.moc"
