// The company profile screen: loading, required fields, saving, and the logo and seal images.
#include "core/errors.h"
#include "db/db_helper.h"
#include "support/test_support.h"
#include "ui/partners/company_screen.h"
#include "widgets/date_box.h"
#include "widgets/image_upload_tile.h"
#include "widgets/snackbar.h"

#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace TestSupport;

// Drives the screen through its fields and buttons, then checks the database and the disk. Results
// of a save arrive later and are polled with the QTRY macros; effects of typing are checked at
// once.
class TestCompanyScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A failure here makes Qt Test skip the test functions, so none of them runs without its
        // folders.
        QVERIFY(m_docs.use());
        QVERIFY(m_files.isValid());
    }

    // Runs before each test and each data row, so the row counts below start from 0.
    void init() { execSql(u"DELETE FROM company_info"_s); }

    // Runs even after a failed check has left a test early, which is why the window is freed here
    // and not in the tests. A test that opened no window leaves the pointer null, and deleting
    // that does nothing. Removing the images folder keeps one test's copies from satisfying
    // another's file checks.
    void cleanup()
    {
        delete m_window;
        m_window = nullptr;
        QDir(imagesDir()).removeRecursively();
    }

    void newDatabaseOpensEmptyAndFirstSaveInsertsThenUpdates()
    {
        auto* screen = open();
        QVERIFY(screen);
        QVERIFY(screen->field(u"company_name"_s)->text().isEmpty());
        QCOMPARE(screen->logoTile()->look(), ImageUploadTile::Look::Empty);
        QVERIFY(screen->logoTile()->fileNameLabel()->isHidden());

        // The blanks around the name are there to be trimmed; the stored value is compared without
        // them.
        typeInto(screen->field(u"company_name"_s), u"  한빛상사 "_s);
        typeInto(screen->field(u"rep_name"_s), u"김대표"_s);
        typeInto(screen->field(u"address"_s), u"서울시 중구"_s);
        screen->dateField(u"fiscal_start"_s)->setText(u"2026-01-01"_s);
        clickButton(screen, u"saveCompanyButton"_s);
        QTRY_VERIFY(screen->isSavedShown());
        QCOMPARE(countRows(u"company_info"_s), 1);
        auto stored = wait(DbHelper::getCompanyInfo());
        QVERIFY(stored);
        QCOMPARE(stored->company_name, u"한빛상사"_s);
        QCOMPARE(stored->address, u"서울시 중구"_s);
        QCOMPARE(stored->fiscal_start, u"2026-01-01"_s);

        typeInto(screen->field(u"rep_name"_s), u"박대표"_s);
        clickButton(screen, u"saveCompanyButton"_s);
        // The mark from the first save may still be showing, so it can't prove the second one. The
        // stored value is read again on each try until it changes.
        QTRY_COMPARE(wait(DbHelper::getCompanyInfo())->rep_name, u"박대표"_s);
        // Still one row: the second save changed the first row and did not add another.
        QCOMPARE(countRows(u"company_info"_s), 1);
        // The mark goes away by itself.
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isSavedShown(), 5000);
    }

    void requiredFieldsBlockTheSave_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("rep");
        QTest::addColumn<bool>("stored");
        QTest::newRow("both given") << u"상사"_s << u"대표"_s << true;
        QTest::newRow("no name") << QString() << u"대표"_s << false;
        QTest::newRow("no representative") << u"상사"_s << QString() << false;
        // The check looks at the text as typed, so blanks pass and are then trimmed away.
        QTest::newRow("blanks pass") << u"  "_s << u"대표"_s << true;
    }

    void requiredFieldsBlockTheSave()
    {
        QFETCH(QString, name);
        QFETCH(QString, rep);
        QFETCH(bool, stored);
        auto* screen = open();
        QVERIFY(screen);
        typeInto(screen->field(u"company_name"_s), name);
        typeInto(screen->field(u"rep_name"_s), rep);
        clickButton(screen, u"saveCompanyButton"_s);
        if (stored) {
            QTRY_COMPARE(countRows(u"company_info"_s), 1);
        } else {
            // A save that must not happen gives no signal to wait for, so a wrong one gets 100 ms
            // to reach the table before the count.
            QTest::qWait(100);
            QCOMPARE(countRows(u"company_info"_s), 0);
            const auto errors = screen->findChildren<QLabel*>();
            // The text alone is not enough: a label that exists but is hidden must not count as
            // shown.
            const bool shown = std::any_of(errors.cbegin(), errors.cend(),
                                           [](QLabel* l) { return l->text() == u"필수 입력"_s && l->isVisible(); });
            QVERIFY(shown);
            QVERIFY(!screen->isSavedShown());
        }
    }

    // A stored wrong number is warned about when the screen opens; a corrected one clears the warning, a wrong
    // one typed is saved as it stands.
    void businessNumberWarnsButSaves()
    {
        CompanyInfo info;
        info.company_name = u"한빛상사"_s;
        info.rep_name = u"김대표"_s;
        // The first eight digits add up to 120 and the ninth adds 45 + 4, which makes 169. That
        // asks for check digit 1, and the number ends in 0.
        info.business_no = u"123-45-67890"_s;
        // Stored before the screen opens, so the warning has to come from loading and not from
        // typing.
        wait(DbHelper::saveCompanyInfo(info));
        auto* screen = open();
        QVERIFY(screen);
        auto* warning = screen->findChild<QLabel*>(u"business_noLineEditWarningLabel"_s);
        QVERIFY(warning);
        QVERIFY(warning->isVisible());
        QCOMPARE(warning->text(), u"사업자등록번호 검증번호가 맞지 않습니다. 다시 확인하세요."_s);

        typeInto(screen->field(u"business_no"_s), u"124-81-00998"_s);
        QVERIFY(!warning->isVisible());
        // Only nine digits, so the warning returns; the save below must keep the text unchanged.
        typeInto(screen->field(u"business_no"_s), u"124-81-0099"_s);
        QVERIFY(warning->isVisible());
        clickButton(screen, u"saveCompanyButton"_s);
        QTRY_COMPARE(wait(DbHelper::getCompanyInfo())->business_no, u"124-81-0099"_s);
    }

    void chosenImageIsCopiedAndStoredOnlyOnSave()
    {
        auto* screen = open();
        QVERIFY(screen);
        const QString source = m_files.filePath(u"my logo.jpeg"_s);
        // A real picture is needed, since a file that can't be decoded gives the Broken look
        // instead.
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(source, "JPEG"));

        // Through the file chooser, as a user picks it.
        screen->logoTile()->chooseButton()->click();
        // The click has to return while the dialog is open; a dialog run with exec() would hold
        // the test at the click.
        auto* dialog = waitForChild<QFileDialog>(screen, u"imageFileDialog"_s);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), u"회사 로고 선택"_s);
        dialog->selectFile(source);
        // QFileDialog makes accept() protected, but it is public in QDialog. The call is virtual,
        // so the file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept(); // what "열기" does

        // The copy is named after its role and keeps the source's extension: "my logo.jpeg"
        // becomes "logo.jpeg".
        const QString copy = QDir(imagesDir()).filePath(u"logo.jpeg"_s);
        QTRY_COMPARE(screen->logoTile()->path(), copy);
        QVERIFY(QFile::exists(copy));
        QCOMPARE(screen->logoTile()->look(), ImageUploadTile::Look::Image);
        QCOMPARE(screen->logoTile()->fileNameLabel()->toolTip(), u"logo.jpeg"_s);
        // Choosing an image copies the file but writes no row; that waits for the save button.
        QCOMPARE(countRows(u"company_info"_s), 0);

        typeInto(screen->field(u"company_name"_s), u"상사"_s);
        typeInto(screen->field(u"rep_name"_s), u"대표"_s);
        clickButton(screen, u"saveCompanyButton"_s);
        QTRY_COMPARE(countRows(u"company_info"_s), 1);
        // The path of the copy is stored, not that of the chosen source.
        QCOMPARE(wait(DbHelper::getCompanyInfo())->logo_path, copy);

        // Only the cross clears; the copied file stays.
        screen->logoTile()->clearButton()->click();
        QCOMPARE(screen->logoTile()->path(), QString());
        QVERIFY(QFile::exists(copy));
    }

    void storedImagesThatAreGoneOrBroken()
    {
        const QString broken = m_files.filePath(u"seal.png"_s);
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not an image");
        // Closing writes out the buffered text, so the screen finds the whole file.
        file.close();
        CompanyInfo info;
        info.company_name = u"상사"_s;
        info.rep_name = u"대표"_s;
        // The "gone" folder is never made, so this path leads nowhere, while the seal's file
        // exists but holds no picture.
        info.logo_path = m_files.filePath(u"gone/logo.png"_s);
        info.seal_path = broken;
        wait(DbHelper::saveCompanyInfo(info));

        auto* screen = open();
        QVERIFY(screen);
        QCOMPARE(screen->field(u"company_name"_s)->text(), u"상사"_s);
        QCOMPARE(screen->logoTile()->look(), ImageUploadTile::Look::Empty);
        // A missing file looks Empty like an unset one, but its name stays visible; with no path
        // stored the label is hidden.
        QVERIFY(screen->logoTile()->fileNameLabel()->isVisible());
        QCOMPARE(screen->logoTile()->fileNameLabel()->toolTip(), u"logo.png"_s);
        QCOMPARE(screen->sealTile()->look(), ImageUploadTile::Look::Broken);
    }

    void failedCopyShowsTheNoticeAndKeepsThePath()
    {
        auto* screen = open();
        QVERIFY(screen);
        // False selects the seal tile. The source is never created, so the copy fails and the
        // tile's path stays empty as before.
        screen->useImage(false, m_files.filePath(u"missing.png"_s));
        QCOMPARE(screen->sealTile()->path(), QString());
        auto* notice = Snackbar::current(screen);
        QVERIFY(notice);
        // Only the fixed start is compared, as the rest of the text depends on the error.
        QVERIFY2(notice->text().startsWith(u"이미지 저장 실패: "_s), qPrintable(notice->text()));
        QCOMPARE(notice->kind(), Snackbar::Kind::Failure);
    }

    void copyIntoAFolderThatCannotBeMadeFails()
    {
        const QString blocker = m_files.filePath(u"blocker"_s);
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // A plain file stands where the parent folder would have to be, so "blocker/images" can't
        // be created. The same file serves as the source, which therefore exists, leaving the
        // target as the cause of the failure.
        QVERIFY_THROWS_EXCEPTION(AppError, copyToImages(blocker, u"logo.png"_s, blocker + u"/images"_s));
    }

private:
    // Call it once per test: a second call would overwrite m_window and leak the first window.
    // Callers check the result for null before using it.
    CompanyScreen* open()
    {
        m_window = new QWidget;
        QSignalSpy* loaded = nullptr;
        return openScreenAndWaitForLoad<CompanyScreen>(*m_window, loaded, QSize(1200, 800));
    }

    FreshDocumentsDir m_docs;
    // Shared by all the tests and emptied only at the end, so each test uses its own file names,
    // and "missing.png" and "gone" must never be created.
    QTemporaryDir m_files;
    QWidget* m_window = nullptr;
};

// Widgets need a QApplication, which this macro creates before running the tests.
QTEST_MAIN(TestCompanyScreen)
#include "test_company_screen.moc"
