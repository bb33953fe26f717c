// The entry dialogs by keyboard, the searchable partner drop-down, the digits-only fields and amounts that do
// not fit.
#include "core/errors.h"
#include "core/invoice_math.h"
#include "db/db_helper.h"
#include "support/test_support.h"
#include "ui/invoices/invoice_entry_dialog.h"
#include "ui/invoices/invoices_screen.h"
#include "ui/invoices/summary_screen.h"
#include "ui/partners/partner_form_dialog.h"
#include "widgets/data_table.h"
#include "widgets/digits_validator.h"
#include "widgets/filter_combo_box.h"
#include "widgets/snackbar.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <limits>

using namespace Qt::Literals::StringLiterals;
using namespace TestSupport;

namespace {
// The largest amount that can be stored or shown; the overflow tests go just past it.
constexpr qint64 maxAmount = std::numeric_limits<qint64>::max();

// The ids run from 100 to 159, and each business number starts with its partner's id. The names
// are padded to two digits, so "거래처0" and "거래처1" each pick out one block of ten. Entries 7 and 42
// are renamed afterwards: Neo상사 has id 107, and 네오테크 has id 142 and the number 142-00-00000.
QList<Partner> sixtyPartners()
{
    QList<Partner> partners;
    for (int i = 0; i < 60; ++i) {
        Partner p;
        p.id = 100 + i;
        p.name = u"거래처%1"_s.arg(i, 2, 10, QChar(u'0'));
        p.business_no = u"%1-00-00000"_s.arg(100 + i);
        partners << p;
    }
    partners[7].name = u"Neo상사"_s;
    partners[42].name = u"네오테크"_s;
    return partners;
}

// Returns false when the window does not become active in time. The helpers below depend on it,
// since focusWidget() is null without an active window.
bool showActive(QWidget* window)
{
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

void pressEnter()
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

// Keys as a keyboard sends them, Hangul included, to whatever has the focus.
void typeKeys(const QString& text)
{
    for (const QChar ch : text) {
        // Asked again for each character, because the focus may move while typing, for example
        // when a list of matches opens.
        QWidget* target = QApplication::focusWidget();
        // The character travels as the event's text, which is what a line edit inserts.
        // keyClicks() works with Latin-1 characters and has no key for Hangul.
        QTest::sendKeyEvent(QTest::Press, target, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, target, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// A focused child counts as well: in an editable combo box it is the inner line edit that holds
// the focus.
bool hasFocus(QWidget* widget)
{
    QWidget* focus = QApplication::focusWidget();
    return focus && (focus == widget || widget->isAncestorOf(focus));
}
} // namespace

// The dialogs get their partners as a list in the constructor, so the keyboard tests need no
// partners in the database. The overflow tests go further down, from the dialog through the
// storing functions to the totals of the two screens.
class TestEntryDialogs : public QObject {
    Q_OBJECT
    FreshDocumentsDir m_documents;

private slots:
    void initTestCase() { QVERIFY(m_documents.use()); }
    // Invoices refer to partners by id, so they are deleted first.
    void init()
    {
        deleteAllInvoices();
        deleteAllPartners();
    }

    // Enter goes through type, bill type, partner, memo and then name, quantity and price of the
    // first line. Each step is checked before the next key, so a failure points at the field where
    // the order breaks.
    void enterWalksTheFieldsAndAddsALine()
    {
        InvoiceEntryDialog dialog(u"매출"_s, InvoiceEntryDialog::Variant::Full, sixtyPartners(), {});
        QVERIFY(showActive(&dialog));
        auto* type = dialog.findChild<QComboBox*>(u"typeComboBox"_s);
        type->setFocus(Qt::TabFocusReason);
        pressEnter();
        QVERIFY(hasFocus(dialog.findChild<QComboBox*>(u"billTypeComboBox"_s)));
        pressEnter();
        QVERIFY(hasFocus(dialog.findChild<QComboBox*>(u"partnerComboBox"_s)));
        pressEnter();
        QVERIFY(hasFocus(dialog.findChild<QLineEdit*>(u"memoLineEdit"_s)));
        typeKeys(u"3월분"_s);
        pressEnter();
        QVERIFY(hasFocus(dialog.findChild<QLineEdit*>(u"nameLineEdit0"_s)));
        typeKeys(u"볼트"_s);
        pressEnter();
        auto* qty = dialog.findChild<QLineEdit*>(u"qtyLineEdit0"_s);
        QVERIFY(hasFocus(qty));
        // The quantity starts as "1" and the price as "0", one character each, so a single
        // Backspace empties the field before the new number is typed.
        QTest::keyClick(qty, Qt::Key_Backspace);
        QTest::keyClicks(qty, u"4"_s);
        pressEnter();
        auto* price = dialog.findChild<QLineEdit*>(u"priceLineEdit0"_s);
        QVERIFY(hasFocus(price));
        QTest::keyClick(price, Qt::Key_Backspace);
        QTest::keyClicks(price, u"250"_s);

        // Enter in the last line's price starts a new line there.
        QCOMPARE(dialog.rowCount(), 1);
        pressEnter();
        QCOMPARE(dialog.rowCount(), 2);
        QVERIFY(hasFocus(dialog.findChild<QLineEdit*>(u"nameLineEdit1"_s)));
        QCOMPARE(dialog.findChild<QLineEdit*>(u"qtyLineEdit1"_s)->text(), u"1"_s);
        QCOMPARE(dialog.findChild<QLineEdit*>(u"priceLineEdit1"_s)->text(), u"0"_s);
        // Enter in an earlier line only moves on.
        dialog.findChild<QLineEdit*>(u"priceLineEdit0"_s)->setFocus(Qt::TabFocusReason);
        pressEnter();
        QCOMPARE(dialog.rowCount(), 2);
        QVERIFY(hasFocus(dialog.findChild<QLineEdit*>(u"nameLineEdit1"_s)));
        // Tab follows the lines too, new ones included, before the buttons.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(hasFocus(dialog.findChild<QLineEdit*>(u"qtyLineEdit1"_s)));

        QCOMPARE(dialog.buildInvoice().memo, u"3월분"_s);
        const QList<InvoiceItem> items = dialog.buildItems();
        // The second line was never filled in, yet it is handed over too. Empty lines are not
        // dropped.
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.first().item_name, u"볼트"_s);
        // 4 × 250 gives 1,000 and a tax of 100. The empty second line adds 1 × 0, so the totals
        // are those of the first line alone.
        QCOMPARE(items.first().supply_amount, 1000);
        QCOMPARE(dialog.totalsText(), u"공급가액: 1,000  |  세액: 100  |  합계: 1,100"_s);
        // None of the Enter keys above may reach a default button and close the dialog.
        QVERIFY(dialog.isVisible());
    }

    void enterWalksThePartnerForm()
    {
        PartnerFormDialog dialog;
        QVERIFY(showActive(&dialog));
        const QStringList order = {u"nameLineEdit"_s,  u"businessNoLineEdit"_s, u"repNameLineEdit"_s,
                                   u"phoneLineEdit"_s, u"addressLineEdit"_s,    u"emailLineEdit"_s,
                                   u"faxLineEdit"_s};
        dialog.findChild<QLineEdit*>(order.first())->setFocus(Qt::TabFocusReason);
        // Starts at 1 because the first field already has the focus. The message names the field
        // that was expected, as the line alone would not tell which round failed.
        for (qsizetype i = 1; i < order.size(); ++i) {
            pressEnter();
            QVERIFY2(hasFocus(dialog.findChild<QLineEdit*>(order.at(i))), qPrintable(order.at(i)));
        }
        // Enter never saves: an empty name would otherwise show its error.
        pressEnter();
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.findChild<QLabel*>(u"nameLineEditErrorLabel"_s)->isVisible());
    }

    // A typed text is looked for in the name without regard to case and in the business number.
    // Enter then settles it: exactly one match becomes the choice, while several or none bring
    // back the text of the previous choice.
    void partnerDropDownFilters_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QString>("afterEnter"); // the drop-down's text once Enter settles the typing
        QTest::newRow("name, any case") << u"neo"_s << QStringList{u"Neo상사"_s} << u"Neo상사"_s;
        QTest::newRow("korean part of a name") << u"네오"_s << QStringList{u"네오테크"_s} << u"네오테크"_s;
        // No name contains "142-", so this match can come only from the business number of entry
        // 42.
        QTest::newRow("business number") << u"142-"_s << QStringList{u"네오테크"_s} << u"네오테크"_s;
        // Nine names and not ten: 거래처07 is missing because entry 7 is called Neo상사.
        QTest::newRow("several: Enter keeps the choice")
            << u"거래처0"_s << QStringList{u"거래처00"_s, u"거래처01"_s, u"거래처02"_s, u"거래처03"_s, u"거래처04"_s,
                                           u"거래처05"_s, u"거래처06"_s, u"거래처08"_s, u"거래처09"_s}
            << u"-- 선택 --"_s;
        QTest::newRow("nothing matches") << u"없는곳"_s << QStringList{} << u"-- 선택 --"_s;
    }
    void partnerDropDownFilters()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, offered);
        QFETCH(QString, afterEnter);
        InvoiceEntryDialog dialog(u"매출"_s, InvoiceEntryDialog::Variant::Full, sixtyPartners(), {});
        QVERIFY(showActive(&dialog));
        auto* partners = dialog.findChild<FilterComboBox*>(u"partnerComboBox"_s);
        QVERIFY(partners);
        // Sixty partners and the "-- 선택 --" entry in front of them.
        QCOMPARE(partners->count(), 61);
        QCOMPARE(partners->itemText(partners->currentIndex()), u"-- 선택 --"_s);
        partners->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(partners->lineEdit()->selectedText(), u"-- 선택 --"_s); // typing replaces the shown choice
        typeKeys(typed);
        QCOMPARE(partners->lineEdit()->text(), typed);
        QStringList shown;
        // The matches are indexes into the full list, so they can be turned into texts with the
        // combo box itself, in the order of that list.
        for (int index : partners->matchingIndexes())
            shown << partners->itemText(index);
        QCOMPARE(shown, offered);
        // With no match the list stays closed instead of opening empty.
        QCOMPARE(partners->isMatchesViewVisible(), !offered.isEmpty());
        if (!offered.isEmpty())
            QCOMPARE(partners->matchesView()->model()->rowCount(), offered.size());

        // Enter with nothing highlighted settles: one match is taken, anything else goes back to the choice.
        QTest::keyClick(partners->isMatchesViewVisible() ? static_cast<QWidget*>(partners->matchesView())
                                                         : QApplication::focusWidget(),
                        Qt::Key_Return);
        QTRY_COMPARE(partners->itemText(partners->currentIndex()), afterEnter);
        QCOMPARE(partners->lineEdit()->text(), afterEnter);
        const std::optional<qint64> chosen = dialog.buildInvoice().partner_id;
        // "-- 선택 --" stands for no partner: the invoice then has no partner_id, not one of 0.
        QCOMPARE(chosen.has_value(), afterEnter != u"-- 선택 --"_s);
    }

    void partnerChosenFromTheMatchesByKeys()
    {
        InvoiceEntryDialog dialog(u"매입"_s, InvoiceEntryDialog::Variant::Purchase, sixtyPartners(), {});
        QVERIFY(showActive(&dialog));
        auto* partners = dialog.findChild<FilterComboBox*>(u"partnerComboBox"_s);
        partners->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(partners->lineEdit()->hasSelectedText());
        // Matches 거래처10 to 거래처19. Nothing is highlighted at first, so the first Down goes to 거래처10
        // and the second to 거래처11, whose id is 100 + 11 = 111.
        typeKeys(u"거래처1"_s);
        QVERIFY(partners->isMatchesViewVisible());
        QTest::keyClick(partners->matchesView(), Qt::Key_Down);
        QTest::keyClick(partners->matchesView(), Qt::Key_Down);
        QTest::keyClick(partners->matchesView(), Qt::Key_Return);
        QTRY_VERIFY(!partners->isMatchesViewVisible());
        QCOMPARE(partners->itemText(partners->currentIndex()), u"거래처11"_s);
        QCOMPARE(dialog.buildInvoice().partner_id, std::optional<qint64>(111));

        // Emptying the field and leaving it means no partner.
        dialog.findChild<QLineEdit*>(u"memoLineEdit"_s)->setFocus(Qt::TabFocusReason);
        partners->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(partners->lineEdit()->hasSelectedText());
        QTest::keyClick(partners->lineEdit(), Qt::Key_Backspace);
        QVERIFY(partners->isMatchesViewVisible()); // every entry, "-- 선택 --" first
        QCOMPARE(partners->matchingIndexes().first(), 0);
        // Escape only closes the list and leaves the field empty. It is the loss of focus on the
        // next line that settles the empty text as no partner.
        QTest::keyClick(partners->matchesView(), Qt::Key_Escape);
        dialog.findChild<QLineEdit*>(u"memoLineEdit"_s)->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(partners->itemText(partners->currentIndex()), u"-- 선택 --"_s);
        QVERIFY(!dialog.buildInvoice().partner_id);

        // The arrow still opens the whole list.
        partners->showPopup();
        // The full list is separate from the matches: whatever was typed before, it holds all 61
        // entries.
        QCOMPARE(partners->view()->model()->rowCount(), 61);
        partners->hidePopup();
    }

    // Characters other than the digits 0 to 9 are left out and the rest is kept, so "3x,333"
    // becomes "3333". A text whose number does not fit is not shortened but refused.
    void digitsOnlyFields_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letters and commas dropped") << u"3x,333"_s << u"3333"_s;
        QTest::newRow("minus sign dropped") << u"-15"_s << u"15"_s;
        // The full-width 1 is a digit in Unicode, but it is not accepted as one here.
        QTest::newRow("full-width digits dropped") << u"１2"_s << u"2"_s;
        QTest::newRow("largest amount") << u"9223372036854775807"_s << u"9223372036854775807"_s;
        // One past the largest qint64. The field ends up empty and does not keep the first
        // eighteen digits, which would fit.
        QTest::newRow("one more is refused") << u"9223372036854775808"_s << QString();
    }
    void digitsOnlyFields()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        InvoiceEntryDialog dialog(u"매출"_s, InvoiceEntryDialog::Variant::Full, {}, {});
        dialog.show();
        auto* price = dialog.findChild<QLineEdit*>(u"priceLineEdit0"_s);
        // Makes sure the filtering comes from the validator on the field and not from a clean-up
        // after the typing.
        QVERIFY(qobject_cast<const DigitsValidator*>(price->validator()));
        typeInto(price, typed);
        QCOMPARE(price->text(), shown);
    }

    void overflowingLineIsShownAndRefused()
    {
        QWidget host;
        auto* screen = new InvoicesScreen(&host);
        showInWindow(host, screen, {1280, 760});
        clickButton(screen, u"createSalesButton"_s);
        auto* dialog = waitForChild<InvoiceEntryDialog>(screen);
        QVERIFY(dialog);
        // 3037000500 is the smallest number whose square does not fit: it gives
        // 9223372037000250000, above the limit of 9223372036854775807. Each field is valid on its
        // own, so only the multiplication can fail.
        typeInto(dialog->findChild<QLineEdit*>(u"qtyLineEdit0"_s), u"3037000500"_s);
        typeInto(dialog->findChild<QLineEdit*>(u"priceLineEdit0"_s), u"3037000500"_s);
        QCOMPARE(dialog->findChild<QLabel*>(u"supplyLabel0"_s)->text(), u"범위 초과"_s);
        // One line that does not fit makes all three totals say so, since no sum can be given
        // without it.
        QCOMPARE(dialog->totalsText(), u"공급가액: 범위 초과  |  세액: 범위 초과  |  합계: 범위 초과"_s);
        clickButton(dialog, u"saveButton"_s);
        // In this dialog a refused save is reported on the screen behind it, so the message is
        // looked up there. The dialog stays open with its input.
        QTRY_VERIFY(Snackbar::current(screen) && Snackbar::current(screen)->isVisible());
        QCOMPARE(Snackbar::current(screen)->kind(), Snackbar::Kind::Failure);
        QVERIFY(Snackbar::current(screen)->text().contains(u"Exception: "_s + InvoiceMath::overflowMessage()));
        QVERIFY(dialog->isVisible());

        // A line that fits, but whose tax pushes the total past the limit, is refused too.
        typeInto(dialog->findChild<QLineEdit*>(u"qtyLineEdit0"_s), u"1"_s);
        // The supply is exactly the largest amount and is still shown as a number. Any tax on top
        // takes the total over the limit.
        typeInto(dialog->findChild<QLineEdit*>(u"priceLineEdit0"_s), QString::number(maxAmount));
        QCOMPARE(dialog->findChild<QLabel*>(u"supplyLabel0"_s)->text(), u"9,223,372,036,854,775,807"_s);
        QVERIFY(dialog->totalsText().endsWith(u"합계: 범위 초과"_s));
        QVERIFY(!dialog->validate());
        QCOMPARE(countRows(u"invoices"_s), 0);
    }

    // Three separate sums can overflow: the supplies, the taxes, and the two results added
    // together. In the last row both sums fit, and only 9223372036854775807 + 1 does not.
    void storingRefusesWhatDoesNotFit_data()
    {
        QTest::addColumn<QList<qint64>>("supplies");
        QTest::addColumn<QList<qint64>>("taxes");
        QTest::newRow("supply sum past the largest") << QList<qint64>{maxAmount, 1} << QList<qint64>{0, 0};
        QTest::newRow("tax sum below the smallest")
            << QList<qint64>{0, 0} << QList<qint64>{std::numeric_limits<qint64>::min(), -1};
        QTest::newRow("supply plus tax") << QList<qint64>{maxAmount} << QList<qint64>{1};
    }
    // Calls the storing function directly, without a dialog in front, so it has to check the
    // totals itself.
    void storingRefusesWhatDoesNotFit()
    {
        QFETCH(QList<qint64>, supplies);
        QFETCH(QList<qint64>, taxes);
        QList<InvoiceItem> items;
        for (qsizetype i = 0; i < supplies.size(); ++i) {
            InvoiceItem item;
            item.supply_amount = supplies.at(i);
            item.tax_amount = taxes.at(i);
            items << item;
        }
        // The exception is caught by hand because its message is compared. QFAIL covers the case
        // where nothing is thrown.
        try {
            wait(DbHelper::insertInvoice(Invoice{}, items));
            QFAIL("stored an invoice whose totals do not fit");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), InvoiceMath::overflowMessage());
        }
        QCOMPARE(countRows(u"invoices"_s), 0);
        QCOMPARE(countRows(u"invoice_items"_s), 0);
    }

    void correctionRefusesAnAmountWithoutNegative_data()
    {
        QTest::addColumn<qint64>("quantity");
        QTest::addColumn<qint64>("supply");
        // The smallest qint64 is -9223372036854775808, and its positive counterpart is one more
        // than the largest. It can be stored but not negated.
        QTest::newRow("smallest supply") << qint64(1) << std::numeric_limits<qint64>::min();
        QTest::newRow("smallest quantity") << std::numeric_limits<qint64>::min() << qint64(0);
    }
    void correctionRefusesAnAmountWithoutNegative()
    {
        QFETCH(qint64, quantity);
        QFETCH(qint64, supply);
        InvoiceItem item;
        item.quantity = quantity;
        item.supply_amount = supply;
        Invoice invoice;
        invoice.invoice_date = today();
        invoice.type = u"면세"_s;
        // Storing succeeds, since the totals fit. Only the correction, which needs the opposite
        // amount, is refused.
        const qint64 id = wait(DbHelper::insertInvoice(invoice, {item}));
        // Read back from the database because the correction works on a stored invoice with its
        // id.
        const Invoice stored = storedInvoices(u"매출"_s).first();
        QCOMPARE(*stored.id, id);
        QVERIFY_THROWS_EXCEPTION(AppError, wait(DbHelper::modifyIssue(stored, u"환입"_s)));
        // A refused correction leaves no trace: the original is still there with its one item, and
        // nothing was added beside it.
        QCOMPARE(countRows(u"invoices"_s), 1);
        QCOMPARE(countRows(u"invoice_items"_s), 1);
    }

    void listAndSummaryTotalsShowWhatDoesNotFit()
    {
        // Each invoice fits; their sum does not.
        const qint64 half = maxAmount / 2 + 1;
        const QString quarterStart = u"%1-01-15"_s.arg(QDate::currentDate().year());
        for (const QString& name : {u"가"_s, u"나"_s}) {
            // The 영세 invoices have no tax, so the tax total stays a plain 0 while supply and total
            // go over the limit.
            addInvoice({.date = today(), .supply = half, .partner = addPartner(name), .type = u"영세"_s});
            addInvoice({.date = quarterStart,
                        .supply = half,
                        .partner = addPartner(name),
                        .type = u"영세"_s,
                        .issueType = u"전자"_s,
                        .approvalNo = u"1"_s});
        }

        QWidget host;
        auto* screen = new InvoicesScreen(&host);
        showInWindow(host, screen, {1280, 760});
        // Four invoices are stored, but the list shows only two of them. Its totals therefore
        // cover one invoice for each partner.
        QTRY_COMPARE(screen->invoices().size(), 2);
        QCOMPARE(screen->findChild<QLabel*>(u"totalsLabel"_s)->text(),
                 u"2건  |  공급가액 범위 초과  |  세액 0  |  합계 범위 초과"_s);

        QWidget summaryHost;
        auto* summary = new SummaryScreen(&summaryHost);
        showInWindow(summaryHost, summary, {1280, 760});
        QTRY_COMPARE(summary->rows().size(), 2);
        QAbstractItemModel* model = summary->table()->model();
        // One row for each partner and the row with the totals at the end. The partner rows fit;
        // only the last row has sums that do not.
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->index(2, 0).data().toString(), u"합계"_s);
        // The count has its own column and is still given as a number when the amounts beside it
        // cannot be.
        QCOMPARE(model->index(2, 2).data().toString(), u"2"_s);
        QCOMPARE(model->index(2, 3).data().toString(), u"범위 초과"_s);
        QCOMPARE(model->index(2, 4).data().toString(), u"0"_s);
        QCOMPARE(model->index(2, 5).data().toString(), u"범위 초과"_s);
    }
};

QTEST_MAIN(TestEntryDialogs)
#include "test_entry_dialogs.moc"
