/*
 * Drives the main window as a user, the bot and the assistant would, through clicks, navigateTo
 * and the created and registered callbacks, and checks which screen results and whether the old
 * one was kept or replaced. Nearly every test builds its own HomeShell, so the selection and the
 * renewal counters start afresh. The documents folder, the local settings, the messenger services
 * and the environment are shared by the whole run, so tests that depend on them reset them before
 * use or clean up afterwards. The order matters at the start: the fresh folder must be in use
 * before a window reads or writes, and the font registration test must run before anything lists
 * fonts.
 */
#include "core/local_settings.h"
#include "db/db_helper.h"
#include "fakes/fake_http_server.h"
#include "platform/font_setup.h"
#include "services/messengers/kakao_php_service.h"
#include "services/messengers/telegram_service.h"
#include "support/test_support.h"
#include "ui/shell/home_shell.h"
#include "ui/shell/menu.h"
#include "widgets/dot.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QBackingStore>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QRawFont>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::Literals::StringLiterals;

// The click helpers stand outside the private slots because Qt Test runs every private slot
// without arguments as a test. The folder is a member, so it lasts as long as the tests that use
// it.
class TestHomeShell : public QObject {
    Q_OBJECT
    TestSupport::FreshDocumentsDir m_documents;

    // Finds the button by object name, with the group's number from 0. A failed QVERIFY here
    // returns from this helper only: the failure is recorded, but the calling test goes on to its
    // next line.
    static void clickGroup(HomeShell& shell, int group)
    {
        auto* button = shell.findChild<QPushButton*>(u"topMenuButton%1"_s.arg(group));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // The number is the item's place within the group now shown, so navTile0 stands for another
    // item after a change of group. Look a tile up anew after such a change.
    static void clickTile(HomeShell& shell, int tile)
    {
        auto* button = shell.findChild<QPushButton*>(u"navTile%1"_s.arg(tile));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }

private slots:
    // Qt Test runs this before the tests and runs none of them if it fails, so no window opens its
    // database or settings when the fresh folder could not be set up.
    void initTestCase() { QVERIFY(m_documents.use()); }

    // The bundled faces register from any thread, and a second start of fontconfig's set-up changes nothing. First of
    // the tests, so that, as at start-up, nothing has listed the fonts yet.
    void bundledFacesRegisterOffTheGuiThread()
    {
        const QString dir = FontSetup::bundledDir();
        const QStringList files = FontSetup::bundledFiles();
        if (!QFileInfo::exists(dir + u"/"_s + files.first()))
            QSKIP("the bundled faces were not fetched");
        FontSetup::beginEarly();
        FontSetup::beginEarly();
        // result() waits for the call to end, so dir and files, captured by reference, are still
        // there for as long as it uses them.
        const QString family = QtConcurrent::run([&] { return FontSetup::registerFaces(dir, files); }).result();
        QCOMPARE(family, u"Noto Sans KR"_s);
        QVERIFY(QFontDatabase::styles(family).contains(u"Bold"_s));
        QFont text(family);
        text.setPixelSize(13);
        // QFontInfo tells the family really matched, not the one asked for, so this fails if the
        // name is registered but text would be drawn in a substitute.
        QCOMPARE(QFontInfo(text).family(), family);

        // A folder without the files gives an empty family name and no other failure. The glyph
        // test below relies on that answer to skip itself.
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        QCOMPARE(FontSetup::registerFaces(empty.path(), files), QString());
    }

    // The menu's glyphs and the assistant's come from the bundled face: one missing there is drawn from another
    // typeface, and the first frame then searches the system's fonts for it.
    void menuGlyphsAreInTheBundledFace()
    {
        const QString family = FontSetup::registerFaces(FontSetup::bundledDir(), FontSetup::bundledFiles());
        if (family.isEmpty())
            QSKIP("the bundled faces were not fetched");
        // A raw font is one physical face without the fallback fonts that a QFont brings along, so
        // supportsCharacter answers for the bundled face alone.
        const QRawFont face = QRawFont::fromFont(QFont(family));
        HomeShell shell;
        QStringList texts{shell.findChild<QPushButton*>(u"aiToggleButton"_s)->text()};
        for (int group = 0; group < Menu::groupNames().size(); ++group) {
            shell.navigateTo(group, 0);
            for (auto* tile : shell.findChildren<QPushButton*>()) {
                // findChildren also returns the buttons inside the screen on show. The role picks
                // out the sidebar's tiles among them.
                if (tile->property("role").toString() == u"navTile"_s && !tile->objectName().isEmpty())
                    texts << tile->text();
            }
        }
        // Guards against an empty check: were no tile found, only the toggle's text would be left
        // and the loop below would pass. One tile from each of five groups and the toggle already
        // make 6, which is more than 5.
        QCOMPARE_GT(texts.size(), Menu::groupNames().size());
        for (const QString& text : std::as_const(texts)) {
            // A symbol above U+FFFF takes two QChars, neither of which is a character by itself.
            // toUcs4 joins them into the one code point to look up.
            for (const char32_t c : text.toUcs4())
                QVERIFY2(face.supportsCharacter(c), qPrintable(text));
        }
    }

    void firstShowReadsSettingsAndOpensTheDatabase()
    {
        HomeShell shell;
        // The spy must be connected before show(). wait() counts only signals that arrive while it
        // runs, so this also requires that the settings are reported from the event loop and not
        // from within show().
        QSignalSpy read(&shell, &HomeShell::startupSettingsRead);
        shell.show();
        QVERIFY(read.wait(5000));
        QVERIFY(QFileInfo::exists(m_documents.filePath(u"Quorvan/invoices.db"_s)));
        QCOMPARE(shell.topIdx(), 0);
        QCOMPARE(shell.sideIdx(), 0);
        QCOMPARE(shell.currentScreenIdentity(), u"invoices_0"_s);
        QCOMPARE(shell.currentScreenName(), u"계산서 > 발행"_s);
        QCOMPARE(shell.highlightedTile(), 0);
        QVERIFY(!shell.aiOpen());
    }

    // Built with a start size, the window opens at it and paints its first frame into the memory made ready while
    // it was built; a frame made anew at the first paint would fault in page by page again.
    void startSizeMakesTheFirstFrameReady()
    {
        // A stored window position would take precedence over the start size given below, so none
        // may be left from an earlier window.
        LocalSettings::open()->clear();
        // 640 by 480 is meant to lie below the window's minimum, so the size to expect is the
        // minimum and not the one passed in.
        HomeShell shell(nullptr, QSize(640, 480));
        // No smaller than its minimum, which fits the screen.
        const QSize size = shell.minimumSize();
        QCOMPARE(shell.size(), size);
        QVERIFY(shell.backingStore());
        QPaintDevice* ready = shell.backingStore()->paintDevice();
        // Only a paint device of type Image is a QImage, so this check has to come before the
        // cast.
        QVERIFY(ready && ready->devType() == QInternal::Image);
        // constBits() reads the address without detaching. bits() could copy a shared image, and
        // the address would then no longer be that of the frame made ready.
        const uchar* bits = static_cast<const QImage*>(ready)->constBits();
        QSignalSpy shown(&shell, &HomeShell::firstFrameShown);
        shell.show();
        QVERIFY(shown.wait(5000));
        // A change of size would need a buffer of another size, so the size is compared first: a
        // failure here explains a different address below.
        QCOMPARE(shell.size(), size);
        // The device is asked for again, since the backing store may have replaced it by now. Of
        // the earlier one only the address of its pixels is used, and that is compared, never read
        // through.
        QPaintDevice* painted = shell.backingStore()->paintDevice();
        QVERIFY(painted && painted->devType() == QInternal::Image);
        // The same address means that the first paint went into the memory prepared before show().
        QCOMPARE(static_cast<const QImage*>(painted)->constBits(), bits);
    }

    // The first run opens within the free area of the screen, centred, however large the start size; later runs
    // open where the window was when it was last hidden.
    void opensOnTheScreenWhereItWas()
    {
        LocalSettings::open()->clear();
        const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
        QRect placed;
        {
            HomeShell shell(nullptr, QSize(4000, 3000));
            QVERIFY(free.contains(shell.geometry()));
            QVERIFY(shell.geometry().top() > free.top()); // room for the title bar
            QVERIFY(shell.minimumSize().width() <= free.width() && shell.minimumSize().height() <= free.height());
            // One pixel of difference is rounding. QRect::center() rounds down: a free width of
            // 800 from 0 has its centre at 399, and a window 701 wide has it at 399 when it starts
            // at 49 but at 400 when it starts at 50.
            QVERIFY(qAbs(shell.geometry().center().x() - free.center().x()) <= 1);
            shell.show();
            // The window has to be on the screen before it is moved, or its first placement by the
            // platform could override the new one.
            QVERIFY(QTest::qWaitForWindowExposed(&shell));
            const QSize smallest = shell.minimumSize();
            // A place the first run would not choose, so the comparison with the next window
            // cannot pass by chance. In a free area of 1280 by 800 from 0, a window of 1000 by 600
            // goes to x 93, where centring gives 140, and to y 196. Its last row is then 795,
            // still inside the last free row, 799.
            placed = QRect(free.left() + (free.width() - smallest.width()) / 3, free.bottom() - smallest.height() - 3,
                           smallest.width(), smallest.height());
            shell.setGeometry(placed);
            // The platform may carry out a move later than the call, so the position is awaited.
            // Hiding earlier could store the old one.
            QTRY_COMPARE(shell.geometry(), placed);
            shell.hide();
        }
        HomeShell again(nullptr, QSize(4000, 3000));
        // This window is never shown, so the stored place must have been applied while it was
        // built, in preference to the large start size.
        QCOMPARE(again.geometry(), placed);

        // A window built without a start size (a part of another window, a test) neither reads nor writes it.
        LocalSettings::open()->clear();
        {
            HomeShell plain;
            plain.show();
            QVERIFY(QTest::qWaitForWindowExposed(&plain));
            plain.hide();
        }
        // The settings were cleared just before the plain window was built, so a key found here
        // could only have been written since.
        QVERIFY(!LocalSettings::open()->contains(u"window/geometry"_s));
    }

    // A tile selects an item within the group on show. A group's button selects the group together
    // with its first item, whichever item was selected before.
    void menuClicks()
    {
        HomeShell shell;
        shell.show();
        // The clicked tile outlives its own click: it is restyled, not rebuilt.
        QPointer<QPushButton> tile = shell.findChild<QPushButton*>(u"navTile3"_s);
        clickTile(shell, 3);
        QCOMPARE(shell.currentScreenName(), u"계산서 > 합계표"_s);
        // deleteLater() takes effect only when the event loop runs. Delivering those events here
        // would destroy a tile that its own click had marked for deletion, and the QPointer would
        // turn null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(tile);
        QVERIFY(tile->property("selected").toBool());
        QVERIFY(!shell.findChild<QPushButton*>(u"navTile0"_s)->property("selected").toBool());
        clickGroup(shell, 2);
        QCOMPARE(shell.topIdx(), 2);
        QCOMPARE(shell.sideIdx(), 0);
        QCOMPARE(shell.currentScreenIdentity(), u"screen_2_0"_s);
        QCOMPARE(shell.highlightedTile(), 0);
        QVERIFY(shell.findChild<QPushButton*>(u"navTile0"_s)->property("selected").toBool());

        clickTile(shell, 4);
        QCOMPARE(shell.currentScreenName(), u"재고관리 > 창고간이동"_s);
        clickGroup(shell, 2); // the selected group's button returns to its first item
        QCOMPARE(shell.sideIdx(), 0);
        QCOMPARE(shell.currentScreenIdentity(), u"screen_2_0"_s);
    }

    // An index out of range still opens a screen. Both numbers are clamped to choose it, but
    // sideIdx() keeps the item as it was asked for, and the highlight is -1 when no tile has that
    // number. So 0 and 7 open screen_0_3, the last item of group 0, with sideIdx() at 7 and
    // nothing highlighted.
    void navigateClamps_data()
    {
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("expectedTop");
        QTest::addColumn<QString>("identity");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("highlight");
        QTest::newRow("group above range") << 9 << 1 << 4 << u"screen_4_1"_s << u"기초설정 > AI설정"_s << 1;
        QTest::newRow("item above range") << 0 << 7 << 0 << u"screen_0_3"_s << u"계산서 > 합계표"_s << -1;
        QTest::newRow("item below range") << 2 << -2 << 2 << u"screen_2_0"_s << u"재고관리 > 창고설정"_s << -1;
        // The 0 in partners_0 is the renewal counter and not the item, which this identity leaves
        // out. In screen_0_3 the numbers are the group and the item.
        QTest::newRow("partners any item") << 3 << 5 << 3 << u"partners_0"_s << u"고객관리 > 거래처관리"_s << -1;
        QTest::newRow("negative group") << -1 << 2 << 0 << u"screen_0_2"_s << u"계산서 > 매입조회"_s << 2;
        QTest::newRow("documents") << 1 << 1 << 1 << u"docs_거래명세표_0"_s << u"견적관리 > 거래명세표"_s << 1;
    }
    void navigateClamps()
    {
        QFETCH(int, top);
        QFETCH(int, side);
        QFETCH(int, expectedTop);
        QFETCH(QString, identity);
        QFETCH(QString, name);
        QFETCH(int, highlight);
        HomeShell shell;
        shell.navigateTo(top, side);
        QCOMPARE(shell.topIdx(), expectedTop);
        // Compared with the number passed in, not a clamped one: -2 stays -2 although item 0 is
        // shown.
        QCOMPARE(shell.sideIdx(), side);
        QCOMPARE(shell.currentScreenIdentity(), identity);
        QCOMPARE(shell.currentScreenName(), name);
        QCOMPARE(shell.highlightedTile(), highlight);
    }

    // Every row of the menu in order: its tile, the name the assistant reads, and the screen it opens. The counters
    // stand at 1, 2 and 3 first, so each identity tells which one renews its screen.
    void menuRowsOpenTheirScreens_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("identity");
        QTest::addColumn<QByteArray>("screenClass");
        const auto row = [](int group, int item, const QString& label, const QString& name, const QString& identity,
                            const QByteArray& screenClass) {
            // The tag is group and item, so a failure in the row for moving stock between
            // warehouses is reported as 2/4.
            QTest::addRow("%d/%d", group, item) << group << item << label << name << identity << screenClass;
        };
        row(0, 0, u"발행"_s, u"계산서 > 발행"_s, u"invoices_1"_s, "InvoicesScreen");
        row(0, 1, u"매출조회"_s, u"계산서 > 매출조회"_s, u"screen_0_1"_s, "SalesScreen");
        row(0, 2, u"매입조회"_s, u"계산서 > 매입조회"_s, u"screen_0_2"_s, "PurchasesScreen");
        row(0, 3, u"합계표"_s, u"계산서 > 합계표"_s, u"screen_0_3"_s, "SummaryScreen");
        // The three document types share one class and one counter. The type's name in the
        // identity is what makes a move from one to another open a new screen.
        row(1, 0, u"견적서"_s, u"견적관리 > 견적서"_s, u"docs_견적서_2"_s, "DocumentsScreen");
        row(1, 1, u"거래명세표"_s, u"견적관리 > 거래명세표"_s, u"docs_거래명세표_2"_s, "DocumentsScreen");
        row(1, 2, u"입금표"_s, u"견적관리 > 입금표"_s, u"docs_입금표_2"_s, "DocumentsScreen");
        // The label is the tile's wording and may have spaces. The name that goes with the group
        // is a separate text without them, so a change to one needs a look at the other.
        row(2, 0, u"창고 설정"_s, u"재고관리 > 창고설정"_s, u"screen_2_0"_s, "WarehouseSettingsScreen");
        row(2, 1, u"품목 관리"_s, u"재고관리 > 품목관리"_s, u"screen_2_1"_s, "InventoryItemsScreen");
        row(2, 2, u"입고"_s, u"재고관리 > 입고"_s, u"screen_2_2"_s, "InboundScreen");
        row(2, 3, u"출고"_s, u"재고관리 > 출고"_s, u"screen_2_3"_s, "OutboundScreen");
        row(2, 4, u"창고간 이동"_s, u"재고관리 > 창고간이동"_s, u"screen_2_4"_s, "WarehouseTransferScreen");
        row(2, 5, u"재고 현황"_s, u"재고관리 > 재고현황"_s, u"screen_2_5"_s, "InventoryStatusScreen");
        row(3, 0, u"거래처 관리"_s, u"고객관리 > 거래처관리"_s, u"partners_3"_s, "PartnersScreen");
        row(4, 0, u"회사정보"_s, u"기초설정 > 회사정보"_s, u"screen_4_0"_s, "CompanyScreen");
        row(4, 1, u"AI 설정"_s, u"기초설정 > AI설정"_s, u"screen_4_1"_s, "AiSettingsScreen");
        row(4, 2, u"메신저 설정"_s, u"기초설정 > 메신저설정"_s, u"screen_4_2"_s, "MessengerSettingsScreen");
        row(4, 3, u"백업/복원"_s, u"기초설정 > 백업/복원"_s, u"screen_4_3"_s, "BackupScreen");
    }
    void menuRowsOpenTheirScreens()
    {
        QFETCH(int, group);
        QFETCH(int, item);
        QFETCH(QString, label);
        HomeShell shell;
        // A new shell stands on the invoices screen, which the next call would rebuild. From here
        // the calls only advance their counters, and the screen under test is built once, with the
        // final values.
        shell.navigateTo(4, 0); // renewed by no counter
        shell.onInvoiceRegistered();
        for (int i = 0; i < 2; ++i)
            shell.onDocCreated();
        for (int i = 0; i < 3; ++i)
            shell.onPartnerCreated();
        shell.navigateTo(group, item);
        QTEST(shell.currentScreenName(), "name");
        QTEST(shell.currentScreenIdentity(), "identity");
        QVERIFY(shell.currentScreen());
        QTEST(QByteArray(shell.currentScreen()->metaObject()->className()), "screenClass");
        QCOMPARE(shell.highlightedTile(), item);
        auto* tile = shell.findChild<QPushButton*>(u"navTile%1"_s.arg(item));
        QVERIFY(tile);
        // Only the end is compared, because the tile's text has a glyph before the label. The
        // accessible name checked at the end of this test must be the label alone.
        QVERIFY2(tile->text().endsWith(label), qPrintable(tile->text()));

        // Every button of the window and the screen has a name in words, also those that show a symbol only.
        for (QAbstractButton* button : shell.findChildren<QAbstractButton*>()) {
            if (qobject_cast<QAbstractItemView*>(button->parent()))
                continue; // the table's own corner button
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
            QVERIFY(accessible);
            const QString name = accessible->text(QAccessible::Name);
            // isLetter() is true for Hangul as for Latin letters, but not for digits, punctuation
            // or symbols. A button whose name is only a cross or an arrow fails, and the message
            // tells its class, object name and parent.
            QVERIFY2(std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.isLetter(); }),
                     qPrintable(QString::fromLatin1(button->metaObject()->className()) + u" "_s + button->objectName() +
                                u" in "_s + QString::fromLatin1(button->parent()->metaObject()->className()) + u": "_s +
                                name));
        }
        QCOMPARE(QAccessible::queryAccessibleInterface(tile)->text(QAccessible::Name), label);
    }

    // The rows above are all there is: none left out of the sidebar, the names or the document types.
    void menuHasNoOtherRows()
    {
        QCOMPARE(Menu::registry().size(), 19);
        qsizetype tiles = 0;
        for (int group = 0; group < Menu::groupCount; ++group)
            tiles += Menu::items(group).size();
        QCOMPARE(tiles, Menu::registry().size());
        QCOMPARE(Menu::documentTypes(), (QStringList{u"견적서"_s, u"거래명세표"_s, u"입금표"_s}));
    }

    // What the assistant knows per group; an index past them clamps to the last name, never to a later entry.
    void assistantNamesPerGroup_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<QString>("groupName");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("lastReachable");
        // The last number is where an index too large ends up: with four names the indexes run
        // from 0 to 3, so 99 becomes 3.
        QTest::newRow("invoices") << 0 << u"계산서"_s
                                  << QStringList{u"발행"_s, u"매출조회"_s, u"매입조회"_s, u"합계표"_s} << 3;
        QTest::newRow("documents") << 1 << u"견적관리"_s << QStringList{u"견적서"_s, u"거래명세표"_s, u"입금표"_s} << 2;
        QTest::newRow("inventory") << 2 << u"재고관리"_s << QStringList{u"창고설정"_s, u"품목관리"_s,   u"입고"_s,
                                                                        u"출고"_s,     u"창고간이동"_s, u"재고현황"_s}
                                   << 5;
        QTest::newRow("customers") << 3 << u"고객관리"_s << QStringList{u"거래처관리"_s} << 0;
        // The backup screen is item 3 of this group and opens when asked for by that number, as
        // row 4/3 above shows. It is missing from these names, so an index further out stops at 2
        // and never lands on it.
        QTest::newRow("basics") << 4 << u"기초설정"_s << QStringList{u"회사정보"_s, u"AI설정"_s, u"메신저설정"_s} << 2;
    }
    void assistantNamesPerGroup()
    {
        QFETCH(int, group);
        // Comes before at(), which must not be given an index beyond the list.
        QCOMPARE(Menu::groupNames().size(), Menu::groupCount);
        QTEST(Menu::groupNames().at(group), "groupName");
        QTEST(Menu::screenNames(group), "names");
        QTEST(Menu::clampItem(group, 99), "lastReachable");
        QCOMPARE(Menu::clampItem(group, -5), 0);
    }

    // A screen is replaced when its identity text changes and kept otherwise. The counters advance
    // whichever screen is on show, but only the identities of the invoices, documents and partners
    // screens contain one.
    void screensRenewOnlyWhenTheirIdentityChanges()
    {
        HomeShell shell;
        shell.show();
        shell.navigateTo(1, 0);
        // A QPointer turns null when its widget is destroyed. No event loop runs between a
        // callback and the check after it, so the old screen must be deleted directly and not
        // through deleteLater().
        QPointer<QWidget> quotations = shell.currentScreen();
        shell.navigateTo(1, 0); // same selection keeps the screen
        QCOMPARE(shell.currentScreen(), quotations.data());
        shell.onDocCreated();
        QVERIFY(!quotations); // discarded and created anew
        QCOMPARE(shell.currentScreenIdentity(), u"docs_견적서_1"_s);

        shell.navigateTo(0, 1); // sales inquiry carries no identity
        QPointer<QWidget> sales = shell.currentScreen();
        shell.onInvoiceRegistered();
        shell.onPartnerCreated();
        shell.onDocCreated();
        QCOMPARE(shell.currentScreen(), sales.data());
        QCOMPARE(shell.keys().invoicesKey, 1);
        // One call while the quotations were shown and one while the sales inquiry was: the second
        // counts too, although it changed nothing on the screen.
        QCOMPARE(shell.keys().docsKey, 2);
        // Items 7 and 3 both give screen_0_3, so the step after this one moves only the highlight,
        // from -1 to 3, and has to leave the widget alone.
        shell.navigateTo(0, 7); // clamped to the summary: a different screen
        QVERIFY(!sales);
        QPointer<QWidget> summary = shell.currentScreen();
        shell.navigateTo(0, 3); // the same summary screen, now highlighted
        QCOMPARE(shell.currentScreen(), summary.data());

        shell.navigateTo(0, 0);
        // The counter rose to 1 while the sales inquiry was shown, and the invoices screen takes
        // it up when it is next opened. The registration below then raises it to 2 with the screen
        // on show, which replaces it at once.
        QCOMPARE(shell.currentScreenIdentity(), u"invoices_1"_s);
        QPointer<QWidget> invoices = shell.currentScreen();
        shell.onInvoiceRegistered();
        QVERIFY(!invoices);
        QCOMPARE(shell.currentScreenIdentity(), u"invoices_2"_s);
    }

    void aiToggle()
    {
        HomeShell shell;
        shell.show();
        auto* toggle = shell.findChild<QPushButton*>(u"aiToggleButton"_s);
        QVERIFY(toggle);
        QCOMPARE(toggle->toolTip(), u"AI 어시스턴트 열기"_s);
        QVERIFY(toggle->text().contains(u"AI 어시스턴트"_s));
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(shell.aiOpen());
        QCOMPARE(toggle->toolTip(), u"AI 닫기"_s);
        QVERIFY(toggle->text().contains(u"AI 닫기"_s));
        // The width may take several turns of the event loop to reach its end value, so it is
        // awaited, while aiOpen() changes with the click itself.
        QTRY_COMPARE(shell.panelWidth(), HomeShell::panelOpenWidth);
        QPointer<QWidget> firstPanel = shell.findChild<QWidget*>(u"aiChatPanel"_s);
        QVERIFY(firstPanel);

        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(!shell.aiOpen());
        // Checked straight after the click: the panel is destroyed at once and does not wait for
        // the width to come down to 0.
        QVERIFY(!firstPanel); // the conversation goes with the panel
        QTRY_COMPARE(shell.panelWidth(), 0);
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(shell.findChild<QWidget*>(u"aiChatPanel"_s));
    }

    void botCallbacksRenewTheShownList()
    {
        HomeShell shell;
        shell.show();
        shell.navigateTo(1, 0);
        QCOMPARE(shell.currentScreenIdentity(), u"docs_견적서_0"_s);
        // The callback belongs to the service and not to a window, so the shell must have set it
        // by now. Without that the call below has no target.
        QVERIFY(TelegramService::onDocCreated);
        TelegramService::onDocCreated();
        QCOMPARE(shell.currentScreenIdentity(), u"docs_견적서_1"_s);
        TelegramService::onInvoiceRegistered();
        QCOMPARE(shell.keys().invoicesKey, 1);
        QCOMPARE(shell.currentScreenIdentity(), u"docs_견적서_1"_s); // another screen: nothing visible changes
    }

    // A server address and a key make the relay configured; the switch decides whether it polls.
    // Without a key it stays idle even when switched on, and with a key but switched off it is
    // configured and silent.
    void phpRelayStartsOnlyWhenConfigured_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("configured");
        QTest::addColumn<bool>("polling");
        QTest::newRow("no key") << u"http://127.0.0.1:9/api.php"_s << QString() << true << false << false;
        QTest::newRow("switched off") << u"http://127.0.0.1:9/api.php"_s << u"key"_s << false << true << false;
        QTest::newRow("switched on") << u"http://127.0.0.1:9/api.php"_s << u"key"_s << true << true << true;
    }

    void phpRelayStartsOnlyWhenConfigured()
    {
        QFETCH(QString, url);
        QFETCH(QString, key);
        QFETCH(bool, enabled);
        // The service is one instance for the whole process and would carry the previous row's
        // address, key and polling into this one.
        KakaoPhpService::instance().stopPolling();
        KakaoPhpService::instance().init(QString(), QString());
        MessengerSettings settings;
        settings.kakao_php_server_url = url;
        settings.kakao_php_api_key = key;
        settings.kakao_php_enabled = enabled;
        // Saved and awaited before the shell exists, because the shell reads these settings once
        // it is shown and starts the relay from them.
        TestSupport::wait(DbHelper::saveMessengerSettings(settings));
        {
            HomeShell shell;
            QSignalSpy read(&shell, &HomeShell::startupSettingsRead);
            shell.show();
            // The relay is started from the settings read, so its state means nothing before this
            // signal. Unlike wait(), this also passes when the signal has already come.
            QTRY_COMPARE(read.count(), 1);
            QTEST(KakaoPhpService::instance().isConfigured(), "configured");
            QTEST(KakaoPhpService::instance().isPolling(), "polling");
        }
        // The window stops the relay's polling when it goes.
        QVERIFY(!KakaoPhpService::instance().isPolling());
        // The database is shared with the tests that follow, whose windows would otherwise start
        // with this row's relay settings.
        TestSupport::execSql(u"DELETE FROM messenger_settings"_s);
    }

    // Both ways of sending a notice are switched on, each with its own local server. One answers
    // with error 500 and the other accepts, so the direct notice has to go out whatever becomes of
    // the other.
    void assistantResultsSendKakaoNotices()
    {
        Fakes::ScriptedHttpServer playMcp;
        Fakes::ScriptedHttpServer kakao;
        QVERIFY(playMcp.start());
        QVERIFY(kakao.start());
        playMcp.script({Fakes::Answer{500, "{}"}});
        kakao.script({Fakes::Answer{200, R"({"result_code":0})"}});
        // The variables direct the services to the local servers and must be set before a notice
        // is sent. They hold for the whole process, so they are removed at the end.
        qputenv("QUORVAN_PLAYMCP_URL", playMcp.url().toUtf8());
        qputenv("QUORVAN_KAKAO_API", kakao.url().toUtf8());
        MessengerSettings settings;
        settings.kakao_play_mcp_notify = true;
        settings.kakao_play_mcp_access_token = u"mcp-token"_s;
        settings.kakao_direct_notify = true;
        settings.kakao_direct_access_token = u"direct-token"_s;
        TestSupport::wait(DbHelper::saveMessengerSettings(settings));

        HomeShell shell;
        shell.show();
        shell.onAiInvoiceRegistered();
        // The counter has moved by the time the call returns. The notices go over the network and
        // arrive later, so they are awaited.
        QCOMPARE(shell.keys().invoicesKey, 1);
        QTRY_COMPARE(kakao.requests.size(), 1);
        QTRY_VERIFY(!playMcp.requests.isEmpty());
        // The text travels percent-encoded in the body. The receipt sign at its start is four
        // bytes in UTF-8, each written with three characters, so the first 12, %F0%9F%A7%BE, are
        // just that sign and no escape is cut in half.
        QVERIFY(kakao.requests.first().body.contains(
            QUrl::toPercentEncoding(
                u"🧾 세금계산서가 등록되었습니다. 앱 → 계산서에서 확인하세요."_s)
                .left(12)));
        QCOMPARE(playMcp.requests.first().path, QByteArray("/mcp"));
        TestSupport::execSql(u"DELETE FROM messenger_settings"_s);
        qunsetenv("QUORVAN_PLAYMCP_URL");
        qunsetenv("QUORVAN_KAKAO_API");
    }

    void dotPulsesOnlyWhenShown()
    {
        QWidget host;
        auto* shown = new Dot(50, &host);
        auto* hidden = new Dot(0, &host);
        // Needed before the host is shown: a child made before its parent appears becomes visible
        // along with it unless it was hidden explicitly.
        hidden->hide();
        host.show();
        // Showing the host does not start the pulse within the call; it begins later, from the
        // event loop.
        QVERIFY(!shown->isPulsing());
        QTRY_VERIFY(shown->isPulsing());
        // Gives the hidden dot further time in the event loop, so that finding it still is not
        // merely a matter of looking too early.
        QTest::qWait(30);
        QVERIFY(!hidden->isPulsing());
        QTRY_VERIFY(shown->opacity() > 0.0);
    }
};

// Creates the application object that widgets need and runs the tests in the order they are
// declared, which is what lets the font registration come first.
QTEST_MAIN(TestHomeShell)
#include "test_home_shell.moc"
