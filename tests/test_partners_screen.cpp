/*
 * Drives the partner management screen through its own widgets and checks both what the user sees
 * and what the database holds. A test starts from an empty partner table, adds rows straight to
 * the database where it needs them, then opens the screen and waits for the first load. The spy
 * that comes back with the screen stands at 1 by then, so waiting for a count of 2 means waiting
 * for the load that follows a save or a delete. Stored rows are checked through the screen's list
 * after such a load, or by a separate read where nothing should have changed.
 */
#include "db/db_helper.h"
#include "support/test_support.h"
#include "ui/partners/partner_form_dialog.h"
#include "ui/partners/partner_table_model.h"
#include "ui/partners/partners_screen.h"
#include "widgets/data_table.h"
#include "widgets/screen_header.h"

#include <QAbstractItemModelTester>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace TestSupport;

namespace {
using enum PartnerTableModel::Column;

// Same field order as partnerOf and valuesOf: position i has to mean the same field in all three,
// because savingTrimsEveryInput types by this list and compares with valuesOf. A new field goes
// into all three at the same place.
const QStringList inputNames = {u"nameLineEdit"_s,    u"businessNoLineEdit"_s, u"repNameLineEdit"_s, u"phoneLineEdit"_s,
                                u"addressLineEdit"_s, u"emailLineEdit"_s,      u"faxLineEdit"_s};

// QList::value gives an empty string past the end, so a list with one entry makes a partner with
// just a name.
Partner partnerOf(const QStringList& values)
{
    Partner p;
    p.name = values.value(0);
    p.business_no = values.value(1);
    p.rep_name = values.value(2);
    p.phone = values.value(3);
    p.address = values.value(4);
    p.email = values.value(5);
    p.fax = values.value(6);
    return p;
}

// The reverse of partnerOf. The id is left out, so tests that care about it compare it separately.
QStringList valuesOf(const Partner& p)
{
    return {p.name, p.business_no, p.rep_name, p.phone, p.address, p.email, p.fax};
}

// Reads past the screen, so a test can tell what is stored from what the screen still shows.
QList<Partner> storedPartners()
{
    return DbHelper::getPartners().result();
}

QLineEdit* input(PartnerFormDialog* dialog, const QString& name)
{
    return dialog->findChild<QLineEdit*>(name);
}
} // namespace

// The documents folder is a member so that it lives as long as the test object, across all the
// test functions.
class TestPartnersScreen : public QObject {
    Q_OBJECT
    FreshDocumentsDir m_documents;

    // Opens the screen and waits for its first load; nullptr when it never comes.
    PartnersScreen* openScreen(QWidget& host, QSignalSpy*& spy)
    {
        return openScreenAndWaitForLoad<PartnersScreen>(host, spy, {1100, 700});
    }

private slots:
    // When this check fails, Qt Test runs none of the test functions, so none of them touches
    // another folder.
    void initTestCase() { QVERIFY(m_documents.use()); }
    // Qt Test calls init before each test function and before each data row, so a check such as
    // "one partner stored" doesn't depend on earlier rows.
    void init() { deleteAllPartners(); }

    void listShowsDashesForEmptyColumns()
    {
        // Added against the name order: the table must show the partner added second on row 0,
        // which plain insertion order would not give.
        addPartner(partnerOf(
            {u"나중상사"_s, u"123-45-67890"_s, u"홍길동"_s, u"02-111-2222"_s, u"서울"_s, u"a@b.kr"_s, u"02-333"_s}));
        addPartner(partnerOf({u"가나상사"_s}));

        QWidget host;
        QSignalSpy* spy = nullptr;
        auto* screen = openScreen(host, spy);
        QVERIFY(screen);
        // Checks the model's consistency now and on its later signals, and reports a breach as a
        // test failure.
        QAbstractItemModelTester tester(screen->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(screen->findChild<QLabel*>(u"titleLabel"_s)->text(), u"거래처 관리"_s);
        QCOMPARE(screen->findChild<QLabel*>(u"breadcrumbLabel"_s)->text(), u"기초정보 > 거래처 관리"_s);
        DataTable* table = screen->table();
        QCOMPARE(table->model()->rowCount(), 2);
        // Five texts stand before the Actions column. Address and fax are not among them, which is
        // why row 1 goes from the phone straight to the email.
        QCOMPARE(rowTexts(table->model(), 0, Actions), QStringList({u"가나상사"_s, u"-"_s, u"-"_s, u"-"_s, u"-"_s}));
        QCOMPARE(rowTexts(table->model(), 1, Actions),
                 QStringList({u"나중상사"_s, u"123-45-67890"_s, u"홍길동"_s, u"02-111-2222"_s, u"a@b.kr"_s}));
        QCOMPARE(actionsOf(table->model(), 0, Actions), QStringList({u"수정"_s, u"삭제"_s}));
        QVERIFY(table->actionCenter(0, Actions, PartnerTableModel::Edit).x() >= 0);
    }

    void emptyNameIsRequired()
    {
        QWidget host;
        QSignalSpy* spy = nullptr;
        auto* screen = openScreen(host, spy);
        QVERIFY(screen);
        QCOMPARE(shownPlaceholder(screen->model()), u"등록된 거래처가 없습니다."_s);

        clickButton(screen, u"createPartnerButton"_s);
        auto* dialog = waitForChild<PartnerFormDialog>(screen);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), u"거래처 등록"_s);
        QCOMPARE(dialog->width(), 500);
        QCOMPARE(input(dialog, u"businessNoLineEdit"_s)->placeholderText(), u"000-00-00000"_s);
        auto* error = dialog->findChild<QLabel*>(u"nameLineEditErrorLabel"_s);
        // isVisible is true only when the parents are shown too, so this has to be asked while the
        // dialog is open.
        QVERIFY(!error->isVisible());

        // With another field filled, the refusal must come from the missing name and not from an
        // untouched form.
        typeInto(input(dialog, u"businessNoLineEdit"_s), u"111-22-33333"_s);
        clickButton(dialog, u"saveButton"_s);
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), u"필수 입력"_s);
        QVERIFY(dialog->isVisible());
        // Nothing was sent: a request sent before this one would have been stored by now.
        QVERIFY(storedPartners().isEmpty());
    }

    // The check only warns: whatever was typed is stored; ten digits read 000-00-00000 once the field is left.
    void businessNumberWarnsButSaves_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("warned");
        QTest::addColumn<QString>("stored");
        // The check digit of 124-81-00998: weights 1,3,7,1,3,7,1,3,5 over the first nine digits
        // give 118, plus 4 for the tens of the last product (9 x 5 = 45) makes 122, and 10 - 2 = 8
        // matches. For 123-45-67890 the sum is 165 + 4 = 169, which asks for 1 where 0 stands, so
        // it warns.
        QTest::newRow("valid") << u"124-81-00998"_s << false << u"124-81-00998"_s;
        QTest::newRow("valid digits") << u"1248100998"_s << false << u"124-81-00998"_s;
        QTest::newRow("wrong check digit") << u"123-45-67890"_s << true << u"123-45-67890"_s;
        QTest::newRow("wrong digits") << u"1234567890"_s << true << u"123-45-67890"_s;
        // Too few digits also warn but are left as typed, while an empty field doesn't warn.
        QTest::newRow("incomplete") << u"124-81"_s << true << u"124-81"_s;
        QTest::newRow("none") << QString() << false << QString();
    }
    void businessNumberWarnsButSaves()
    {
        QFETCH(QString, typed);
        QFETCH(bool, warned);
        QFETCH(QString, stored);
        QWidget host;
        QSignalSpy* spy = nullptr;
        auto* screen = openScreen(host, spy);
        QVERIFY(screen);
        clickButton(screen, u"createPartnerButton"_s);
        auto* dialog = waitForChild<PartnerFormDialog>(screen);
        QVERIFY(dialog);
        auto* warning = dialog->findChild<QLabel*>(u"businessNoLineEditWarningLabel"_s);
        QVERIFY(warning);
        QVERIFY(!warning->isVisible());
        typeInto(input(dialog, u"nameLineEdit"_s), u"가나상사"_s);
        QLineEdit* number = input(dialog, u"businessNoLineEdit"_s);
        typeInto(number, typed);
        // Return finishes editing in a QLineEdit. The results are compared without waiting, so
        // check and formatting must happen within the key press.
        QTest::keyClick(number, Qt::Key_Return);
        QCOMPARE(warning->isVisible(), warned);
        // Compared for the rows without a warning too: the label keeps its text and only its
        // visibility changes.
        QCOMPARE(warning->text(), u"사업자등록번호 검증번호가 맞지 않습니다. 다시 확인하세요."_s);
        QCOMPARE(number->text(), stored);

        clickButton(dialog, u"saveButton"_s);
        // One load from opening, one after the save; before the second, partners() would still be
        // the old list.
        QTRY_COMPARE(spy->count(), 2);
        QCOMPARE(screen->partners().size(), 1);
        QCOMPARE(screen->partners().first().business_no, stored);
    }

    void savingTrimsEveryInput_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("blanks around") << QStringList({u"  가나상사 "_s, u" 123-45-67890 "_s, u" 홍길동"_s, u"02-1 "_s,
                                                       u"  서울시  "_s, u" a@b.kr "_s, u"\t031 "_s})
                                       << QStringList({u"가나상사"_s, u"123-45-67890"_s, u"홍길동"_s, u"02-1"_s,
                                                       u"서울시"_s, u"a@b.kr"_s, u"031"_s});
        // Only the name is typed here, so the other inputs stay empty. A name of blanks is
        // accepted and stored as an empty string.
        QTest::newRow("blanks only name")
            << QStringList({u"   "_s}) << QStringList({QString(), {}, {}, {}, {}, {}, {}});
    }
    void savingTrimsEveryInput()
    {
        QFETCH(QStringList, typed);
        QFETCH(QStringList, stored);
        QWidget host;
        QSignalSpy* spy = nullptr;
        auto* screen = openScreen(host, spy);
        QVERIFY(screen);
        clickButton(screen, u"createPartnerButton"_s);
        auto* dialog = waitForChild<PartnerFormDialog>(screen);
        QVERIFY(dialog);
        for (int i = 0; i < typed.size(); ++i)
            typeInto(input(dialog, inputNames.at(i)), typed.at(i));
        clickButton(dialog, u"saveButton"_s);
        QTRY_COMPARE(spy->count(), 2);
        // findChild also finds hidden children, so this waits until the dialog is gone and not
        // merely closed.
        QTRY_VERIFY(!screen->findChild<PartnerFormDialog*>());

        QCOMPARE(screen->partners().size(), 1);
        QVERIFY(screen->partners().first().id);
        QCOMPARE(valuesOf(screen->partners().first()), stored);
        // For the blank name the cell is expected to be empty, without the dash that the other
        // columns show.
        QCOMPARE(cellText(screen->model(), 0, Name), stored.first());
    }

    void editingKeepsTheIdAndCancelKeepsThePartner()
    {
        const QStringList original = {u"가나상사"_s, u"111-11-11111"_s, u"홍길동"_s, u"02-1"_s,
                                      u"서울"_s,     u"a@b.kr"_s,       u"02-2"_s};
        const qint64 id = addPartner(partnerOf(original));
        QWidget host;
        QSignalSpy* spy = nullptr;
        auto* screen = openScreen(host, spy);
        QVERIFY(screen);

        QVERIFY(clickAction(screen->table(), 0, Actions, PartnerTableModel::Edit));
        auto* dialog = waitForChild<PartnerFormDialog>(screen);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), u"거래처 수정"_s);
        QStringList shown;
        for (const QString& name : inputNames)
            shown << input(dialog, name)->text();
        QCOMPARE(shown, original);
        typeInto(input(dialog, u"nameLineEdit"_s), u"바뀐상사"_s);
        typeInto(input(dialog, u"addressLineEdit"_s), u"부산"_s);
        // Esc cancels as "취소" does: nothing is stored.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!screen->findChild<PartnerFormDialog*>());
        // The cancelled dialog must not cause a load either: the count of 2 awaited further down
        // has room for the save alone.
        QCOMPARE(storedPartners().size(), 1);
        QCOMPARE(valuesOf(storedPartners().first()), original);

        QVERIFY(clickAction(screen->table(), 0, Actions, PartnerTableModel::Edit));
        dialog = waitForChild<PartnerFormDialog>(screen);
        QVERIFY(dialog);
        // Only name and email change in this second dialog. The address must come out as the
        // original, not as the one typed before cancelling.
        typeInto(input(dialog, u"nameLineEdit"_s), u" 바뀐상사 "_s);
        typeInto(input(dialog, u"emailLineEdit"_s), QString());
        clickButton(dialog, u"saveButton"_s);
        QTRY_COMPARE(spy->count(), 2);
        QCOMPARE(screen->partners().size(), 1);
        const Partner edited = screen->partners().first();
        // Compared as optionals, so a missing id fails the comparison instead of being
        // dereferenced.
        QCOMPARE(edited.id, std::optional<qint64>(id));
        QCOMPARE(edited.name, u"바뀐상사"_s);
        QCOMPARE(edited.address, u"서울"_s);
        QCOMPARE(edited.email, QString());
        // rowTexts starts at the first column, so the column value serves as the index into its
        // list.
        QCOMPARE(rowTexts(screen->model(), 0, Actions).at(Email), u"-"_s);
    }

    void deletingAsksWithTheName()
    {
        addPartner(partnerOf({u"가나상사"_s}));
        QWidget host;
        QSignalSpy* spy = nullptr;
        auto* screen = openScreen(host, spy);
        QVERIFY(screen);

        QVERIFY(clickAction(screen->table(), 0, Actions, PartnerTableModel::Delete));
        // The confirmation is looked up as a plain QDialog, so its object name is what tells it
        // from other dialogs.
        auto* confirm = waitForChild<QDialog>(screen, u"confirmDialog"_s);
        QVERIFY(confirm);
        QCOMPARE(confirm->windowTitle(), u"삭제 확인"_s);
        QCOMPARE(confirm->findChild<QLabel*>(u"confirmTextLabel"_s)->text(), u"가나상사을(를) 삭제하시겠습니까?"_s);
        clickButton(confirm, u"cancelButton"_s);
        // The first confirmation has to be gone before the next click, or the second search could
        // find the old one.
        QTRY_VERIFY(!screen->findChild<QDialog*>(u"confirmDialog"_s));
        QCOMPARE(storedPartners().size(), 1);

        QVERIFY(clickAction(screen->table(), 0, Actions, PartnerTableModel::Delete));
        confirm = waitForChild<QDialog>(screen, u"confirmDialog"_s);
        QVERIFY(confirm);
        clickButton(confirm, u"deleteButton"_s);
        // The model is refilled by the load after the delete; its row count means nothing before
        // that.
        QTRY_COMPARE(spy->count(), 2);
        QVERIFY(storedPartners().isEmpty());
        QCOMPARE(screen->model()->rowCount(), 0);
        QCOMPARE(shownPlaceholder(screen->model()), u"등록된 거래처가 없습니다."_s);
    }
};

// The class is declared in this source file, so its moc output has to be included below it.
QTEST_MAIN(TestPartnersScreen)
#include "test_partners_screen.moc"
