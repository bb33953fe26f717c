// The window that goes to the tray instead of closing: the bots keep answering a fake Telegram on 127.0.0.1 while
// it is hidden, "열기" brings it back with the new document in its list, "종료" stops the bots in their order, a
// start in the background shows no window, and without a tray closing is closing.
#include "db/db_helper.h"
#include "fakes/fake_http_server.h"
#include "fakes/fake_tray.h"
#include "services/ai/ai_service.h"
#include "services/messengers/kakao_channel_service.h"
#include "services/messengers/kakao_direct_service.h"
#include "services/messengers/kakao_php_service.h"
#include "services/messengers/telegram_service.h"
#include "support/test_support.h"
#include "ui/common/background_mode.h"
#include "ui/documents/document_table_model.h"
#include "ui/documents/documents_screen.h"
#include "ui/shell/home_shell.h"
#include "ui/shell/messenger_services.h"
#include "ui/shell/tray_icon.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMetaEnum>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace TestSupport;

namespace {
const QString token = u"777:tray-token"_s;

using Fakes::lastTraySurface;

// Chooses an entry of the tray's own menu, as a user does.
void choose(HomeShell& shell, const QString& name)
{
    QVERIFY(shell.trayIcon());
    auto* action = shell.trayIcon()->menu()->findChild<QAction*>(name);
    QVERIFY(action);
    QVERIFY(action->isEnabled());
    action->trigger();
}
} // namespace

class TestBackgroundRun : public QObject {
    Q_OBJECT
    FreshDocumentsDir m_documents;
    Fakes::ScriptedHttpServer m_telegram;
    Fakes::ScriptedHttpServer m_provider;
    QJsonArray m_pending; // updates the fake Bot API hands out from the offset asked for

    static QString running()
    {
        QString marks;
        for (const bool on : {TelegramService::isRunning(), KakaoChannelService::isRunning(),
                              KakaoDirectService::isRunning(), KakaoPhpService::instance().isPolling()})
            marks += on ? u'+' : u'-';
        return marks;
    }

    QByteArray answerTelegram(const Fakes::Request& request)
    {
        const QString path = QString::fromUtf8(request.path);
        if (path.contains(u"/sendMessage"_s))
            return R"({"ok":true})";
        const qint64 offset = QUrlQuery(QUrl(path).query()).queryItemValue(u"offset"_s).toLongLong();
        QJsonArray due;
        for (const QJsonValue& update : std::as_const(m_pending))
            if (update[u"update_id"_s].toInteger() >= offset)
                due << update;
        return QJsonDocument(QJsonObject{{u"ok"_s, true}, {u"result"_s, due}}).toJson(QJsonDocument::Compact);
    }

    void send(qint64 updateId, const QString& text)
    {
        m_pending << QJsonObject{
            {u"update_id"_s, updateId},
            {u"message"_s,
             QJsonObject{{u"message_id"_s, updateId}, {u"chat"_s, QJsonObject{{u"id"_s, 42}}}, {u"text"_s, text}}}};
    }

    static void startShown(HomeShell& shell)
    {
        QSignalSpy read(&shell, &HomeShell::startupSettingsRead);
        shell.show();
        QTRY_COMPARE_WITH_TIMEOUT(read.count(), 1, 5000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_documents.use());
        QVERIFY(m_telegram.start());
        QVERIFY(m_provider.start());
        m_telegram.setHandler([this](const Fakes::Request& request) {
            return Fakes::Answer{200, answerTelegram(request)};
        });
        m_provider.script({Fakes::openAiAnswer(
            uR"({"action":"create_doc","customerName":"","items":[{"name":"노트북","qty":2,"price":900000}]})"_s)});
        qputenv("QUORVAN_TELEGRAM_API", m_telegram.url().toUtf8());
        TelegramService::timing().pollInterval = 50ms;
        AiService::timing().requestTimeout = 5s;
        TestSupport::useOpenAiAt(m_provider.url());
        MessengerSettings settings;
        settings.telegram_enabled = true;
        settings.telegram_bot_token = token;
        settings.telegram_chat_id = u"42"_s;
        wait(DbHelper::saveMessengerSettings(settings));
    }
    void init()
    {
        Fakes::useFakeTray();
        BackgroundMode::setKeepBotsOnClose(true);
    }
    void cleanup()
    {
        BackgroundMode::setKeepBotsOnClose(false);
        Fakes::useSystemTray();
        TelegramService::stop();
    }

    // Closed, the window hides and the bots go on: a message to the bot stores a document, and "열기" shows the
    // window again on the list it showed, with that document in it.
    void botsAnswerWhileHiddenAndOpenShowsTheirWork()
    {
        HomeShell shell;
        startShown(shell);
        shell.navigateTo(1, 0);
        QVERIFY(shell.trayIcon());
        QVERIFY(lastTraySurface() && lastTraySurface()->isVisible());
        QVERIFY(!lastTraySurface()->icon.isNull());
        QCOMPARE(lastTraySurface()->menu, shell.trayIcon()->menu());
        QTRY_COMPARE(lastTraySurface()->toolTip, TrayIcon::toolTipFor({u"Telegram"_s}));

        QVERIFY(!shell.close());
        QVERIFY(!shell.isVisible());
        QVERIFY(shell.isInTray());
        QVERIFY(TelegramService::isRunning());
        QCOMPARE(lastTraySurface()->messages.size(), 1);
        QVERIFY(lastTraySurface()->messages.first().endsWith(TrayIcon::hiddenMessage()));

        send(5001, u"ABC상사 노트북 2대 견적"_s);
        QTRY_COMPARE_WITH_TIMEOUT(countRows(u"documents"_s), 1, 10000);
        QTRY_COMPARE(shell.keys().docsKey, 1);
        QVERIFY(!shell.isVisible());

        choose(shell, u"trayOpenAction"_s);
        QTRY_VERIFY(shell.isVisible());
        QVERIFY(!shell.isInTray());
        QCOMPARE(shell.currentScreenName(), u"견적관리 > 견적서"_s);
        auto* screen = qobject_cast<DocumentsScreen*>(shell.currentScreen());
        QVERIFY(screen);
        QTRY_COMPARE(screen->model()->rowCount(), 1);
        QVERIFY(cellText(screen->model(), 0, DocumentTableModel::DocNo).startsWith(u"EST-"_s));
        // The setting is on, so the icon stays for the next close; its message is told only once.
        QVERIFY(lastTraySurface()->isVisible());
        QVERIFY(!shell.close());
        QCOMPARE(lastTraySurface()->messages.size(), 1);
        lastTraySurface()->doubleClick();
        QVERIFY(shell.isVisible());
    }

    // "종료" stops the bots in their order before the program is asked to end.
    void quitStopsTheBotsInOrderThenEnds()
    {
        HomeShell shell;
        startShown(shell);
        QVERIFY(!shell.close());
        QStringList seen;
        connect(shell.messengerServices(), &MessengerServices::stopped, this, [&seen](MessengerServices::Bot bot) {
            seen << QString::fromLatin1(QMetaEnum::fromType<MessengerServices::Bot>().valueToKey(int(bot)));
        });
        QSignalSpy quit(&shell, &HomeShell::quitRequested);
        connect(&shell, &HomeShell::quitRequested, this, [&seen] { seen << u"quit "_s + running(); });
        choose(shell, u"trayQuitAction"_s);
        QTRY_COMPARE(quit.count(), 1);
        QCOMPARE(seen,
                 (QStringList{u"Telegram"_s, u"KakaoChannel"_s, u"KakaoDirect"_s, u"KakaoRelay"_s, u"quit ----"_s}));
        QVERIFY(!lastTraySurface()->isVisible());
        // Ending the program closes its windows, and this one no longer goes to the tray instead.
        shell.bringToFront();
        QVERIFY(shell.close());
    }

    // Started in the background: no window, the bots and the tray icon; a second start brings the window.
    void backgroundStartShowsNoWindow()
    {
        BackgroundMode::setKeepBotsOnClose(false);
        HomeShell shell;
        QSignalSpy firstFrame(&shell, &HomeShell::firstFrameShown);
        QSignalSpy read(&shell, &HomeShell::startupSettingsRead);
        QVERIFY(shell.startInBackground());
        QTRY_COMPARE_WITH_TIMEOUT(read.count(), 1, 5000);
        QCOMPARE(firstFrame.count(), 1); // the one-copy socket listens on this
        QVERIFY(!shell.isVisible());
        QVERIFY(TelegramService::isRunning());
        QVERIFY(lastTraySurface() && lastTraySurface()->isVisible());
        QVERIFY(!shell.startInBackground());

        shell.bringToFront();
        QVERIFY(shell.isVisible());
        // With the setting off the icon goes once the window is back, and closing is closing again.
        QVERIFY(!lastTraySurface()->isVisible());
        QVERIFY(shell.close());
        QCOMPARE(firstFrame.count(), 1);
    }

    // No tray: the background start is refused, closing closes, and no icon is ever made.
    void withoutTrayClosingCloses()
    {
        BackgroundMode::setTrayAvailability([] { return false; });
        HomeShell shell;
        QVERIFY(!shell.startInBackground());
        startShown(shell);
        QVERIFY(shell.close());
        QVERIFY(!shell.isVisible());
        QVERIFY(!shell.isInTray());
        QVERIFY(!shell.trayIcon());
    }

    void toolTipNamesTheBotsThatAnswer_data()
    {
        QTest::addColumn<QStringList>("bots");
        QTest::addColumn<QString>("line");
        QTest::newRow("none") << QStringList() << u"켜진 메신저 봇 없음"_s;
        QTest::newRow("two") << QStringList{u"Telegram"_s, u"PHP 릴레이"_s} << u"응답 중인 봇: Telegram, PHP 릴레이"_s;
    }
    void toolTipNamesTheBotsThatAnswer()
    {
        QFETCH(QStringList, bots);
        const QStringList lines = TrayIcon::toolTipFor(bots).split(u'\n');
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.first(), QApplication::applicationDisplayName());
        QTEST(lines.last(), "line");
    }
};

QTEST_MAIN(TestBackgroundRun)
#include "test_background_run.moc"
