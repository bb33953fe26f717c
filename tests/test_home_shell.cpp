#include "app/dot.h"
#include "app/home_shell.h"
#include "db/db_helper.h"
#include "support/test_support.h"

#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestHomeShell : public QObject {
    Q_OBJECT
    TestSupport::FreshDocumentsDir m_documents;

    static void clickGroup(HomeShell& shell, int group)
    {
        auto* button = shell.findChild<QPushButton*>(u"topMenuButton%1"_s.arg(group));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static void clickTile(HomeShell& shell, int tile)
    {
        auto* button = shell.findChild<QPushButton*>(u"navTile%1"_s.arg(tile));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_documents.use());
    }

    void firstShowReadsSettingsAndOpensTheDatabase()
    {
        HomeShell shell;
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

    void menuClicks()
    {
        HomeShell shell;
        shell.show();
        // The clicked tile outlives its own click: it is restyled, not rebuilt.
        QPointer<QPushButton> tile = shell.findChild<QPushButton*>(u"navTile3"_s);
        clickTile(shell, 3);
        QCOMPARE(shell.currentScreenName(), u"계산서 > 합계표"_s);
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
        QCOMPARE(shell.sideIdx(), side);
        QCOMPARE(shell.currentScreenIdentity(), identity);
        QCOMPARE(shell.currentScreenName(), name);
        QCOMPARE(shell.highlightedTile(), highlight);
    }

    void screensRenewOnlyWhenTheirIdentityChanges()
    {
        HomeShell shell;
        shell.show();
        shell.navigateTo(1, 0);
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
        QCOMPARE(shell.keys().docsKey, 2);
        shell.navigateTo(0, 7); // clamped to the summary: a different screen
        QVERIFY(!sales);
        QPointer<QWidget> summary = shell.currentScreen();
        shell.navigateTo(0, 3); // the same summary screen, now highlighted
        QCOMPARE(shell.currentScreen(), summary.data());

        shell.navigateTo(0, 0);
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
        QTRY_COMPARE(shell.panelWidth(), HomeShell::panelOpenWidth);
        QPointer<QWidget> firstPanel = shell.findChild<QWidget*>(u"aiChatPanel"_s);
        QVERIFY(firstPanel);

        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(!shell.aiOpen());
        QVERIFY(!firstPanel); // the conversation goes with the panel
        QTRY_COMPARE(shell.panelWidth(), 0);
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(shell.findChild<QWidget*>(u"aiChatPanel"_s));
    }

    void dotPulsesOnlyWhenShown()
    {
        QWidget host;
        auto* shown = new Dot(50, &host);
        auto* hidden = new Dot(0, &host);
        hidden->hide();
        host.show();
        QVERIFY(!shown->isPulsing());
        QTRY_VERIFY(shown->isPulsing());
        QTest::qWait(30);
        QVERIFY(!hidden->isPulsing());
        QTRY_VERIFY(shown->opacity() > 0.0);
    }
};

QTEST_MAIN(TestHomeShell)
#include "test_home_shell.moc"
