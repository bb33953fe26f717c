// The messenger settings screen against the real database and fake Telegram, Kakao and PHP relay servers on
// 127.0.0.1: loading and saving, the Telegram look-up and test, the direct connection's token flows and chatbot
// switch, the relay's tests, the busy flags and the status boxes.
#include "core/local_settings.h"
#include "db/db_helper.h"
#include "fakes/fake_browser.h"
#include "fakes/fake_http_server.h"
#include "services/messengers/kakao_direct_service.h"
#include "services/messengers/kakao_php_service.h"
#include "services/messengers/telegram_service.h"
#include "support/test_support.h"
#include "ui/settings/messenger_settings_screen.h"
#include "widgets/settings_parts.h"
#include "widgets/snackbar.h"
#include "widgets/switch.h"

#include <QClipboard>
#include <QCoroTask>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace TestSupport;
using Fakes::Answer;

namespace {
// The word SECRET inside the token lets the tests check that no status text gives the token away,
// although it is part of every Telegram request path.
const QString botToken = u"123:SECRET-bot"_s;

// Wraps updates, already joined by commas, into a successful getUpdates answer. An empty argument
// gives an empty list, the case of a bot nobody has written to yet.
QByteArray updatesOf(const QByteArray& results)
{
    return R"({"ok":true,"result":[)" + results + "]}";
}

// Reads the record straight from the table, past the screen and its cached values. With no row, or
// more than one, the map is empty, and a value looked up in it reads as 0 or empty text.
QVariantMap stored()
{
    const auto rows = selectSql(u"SELECT * FROM messenger_settings"_s);
    return rows.size() == 1 ? rows.first() : QVariantMap();
}

// A plain enum, so that its values convert to the int column of the data tables.
enum RelayAction { Connection, Exchange, SendToSelf, SendToUser, Login };

// Runs one of the relay section's actions and gives the status it shows.
QString runRelayAction(MessengerSettingsScreen* screen, int action)
{
    // The statuses are shared: the exchange and the login write the token status, and both sends
    // write the send status. `waitFor` runs the event loop until the action is finished, so the
    // text read afterwards is the final one and not the progress message.
    switch (action) {
    case Connection:
        QCoro::waitFor(screen->testPhpConnection());
        return screen->phpServerStatus();
    case Exchange:
        QCoro::waitFor(screen->exchangePhpCode());
        return screen->phpTokenStatus();
    case SendToSelf:
        QCoro::waitFor(screen->sendPhpToSelf());
        return screen->phpSendStatus();
    case SendToUser:
        QCoro::waitFor(screen->sendPhpToUser());
        return screen->phpSendStatus();
    // Stands for `Login`, which is not awaited: the status is read directly after the call.
    default:
        screen->openPhpLogin();
        return screen->phpTokenStatus();
    }
}

// Finds a widget by object name at any depth below the parent. A missing or renamed widget aborts
// the whole run with its name, so callers can use the result without a null check.
template <typename T> T* child(QObject* parent, const QString& name)
{
    T* found = parent->findChild<T*>(name);
    if (!found)
        qFatal("no child %s", qPrintable(name));
    return found;
}
} // namespace

// Three fake servers are started once and shared, while the table, the scripts and the request
// logs are reset before each test and each data row. A test fills the table if it needs a record,
// opens the screen, works its widgets or calls its coroutines, and then compares the status texts,
// the stored row and the requests the fakes received. The services are shared by the whole
// process, so they are reset as well.
class TestMessengerSettingsScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_docs.use());
        QVERIFY(m_telegram.start());
        QVERIFY(m_kakao.start());
        QVERIFY(m_relay.start());
        // The services are directed to the fakes through the environment. Kakao's API and its
        // login address share one server, so both kinds of call end up in the same request log.
        qputenv("QUORVAN_TELEGRAM_API", m_telegram.url().toUtf8());
        qputenv("QUORVAN_KAKAO_API", m_kakao.url().toUtf8());
        qputenv("QUORVAN_KAKAO_AUTH", m_kakao.url().toUtf8());
        // Rows in which the server stays silent must run into the timeout. At 400 ms they cost
        // less than half a second each instead of 10 or 15.
        TelegramService::timing().lookupTimeout = 400ms;
        TelegramService::timing().testTimeout = 400ms;
        // Relay polling asks once when it starts. With 60 s until the next round, no second poll
        // should slip into the request log while a test is looking at it.
        KakaoPhpService::timing().pollInterval = 60s;
    }

    void init()
    {
        // Without a record each test begins like a first start. It also means the next save has to
        // insert a row, which the tests that refuse inserts depend on.
        execSql(u"DELETE FROM messenger_settings"_s);
        for (Fakes::ScriptedHttpServer* fake : {&m_telegram, &m_kakao, &m_relay}) {
            // Drops any handler and script left by the test before and gives a plain success as
            // the standing answer, so a test scripts only the replies it cares about. The log is
            // emptied because many tests look at its first entry or its size.
            fake->setHandler({});
            fake->script({{200, R"({"ok":true})"}});
            fake->requests.clear();
        }
        m_browser.opened.clear();
        KakaoPhpService::instance().stopPolling();
        // The relay service is a single instance for the process. Empty settings remove the
        // address and key that the previous test gave it.
        KakaoPhpService::instance().init(QString(), QString());
        KakaoDirectService::stop();
    }

    void cleanup()
    {
        // Lifts a write refusal first. This runs after a failed test too, so one that stopped
        // halfway does not make the saves of the following tests fail.
        allowWrites();
        // Deletes the screen along with its window. The pointer is cleared because `open()` and
        // this function both delete it, and a second delete of the same window would crash.
        delete m_window;
        m_window = nullptr;
        KakaoDirectService::stop();
        KakaoPhpService::instance().stopPolling();
    }

    // A newly made `Timing` holds the built-in values and is not touched by the 400 ms that
    // `initTestCase` wrote into the shared one. This guards against a short test value ending up
    // as the default.
    void cleanupTestCase()
    {
        // The product keeps the specified waits.
        QCOMPARE(TelegramService::Timing{}.lookupTimeout, 10s);
        QCOMPARE(TelegramService::Timing{}.testTimeout, 15s);
    }

    void opensEmptyWithoutARecordAndSavingCreatesOne()
    {
        auto* screen = open();
        QVERIFY(screen);
        QCOMPARE(screen->currentTab(), MessengerSettingsScreen::Tab::Telegram);
        for (const QString& name : {u"botTokenLineEdit"_s, u"chatIdLineEdit"_s, u"directTokenLineEdit"_s,
                                    u"phpUrlLineEdit"_s, u"phpApiKeyLineEdit"_s, u"phpReceiverLineEdit"_s})
            QVERIFY2(child<QLineEdit>(screen, name)->text().isEmpty(), qPrintable(name));
        // The port is the one field that is filled without a record.
        QCOMPARE(child<QLineEdit>(screen, u"portLineEdit"_s)->text(), u"18080"_s);
        for (const QString& name :
             {u"telegramEnabledSwitch"_s, u"directNotifySwitch"_s, u"chatbotEnabledSwitch"_s, u"phpEnabledSwitch"_s})
            QVERIFY2(!child<Switch>(screen, name)->isChecked(), qPrintable(name));
        QCOMPARE(child<QLineEdit>(screen, u"botTokenLineEdit"_s)->echoMode(), QLineEdit::Password);
        // Opening and loading must not create a row; the first save does that.
        QCOMPARE(countRows(u"messenger_settings"_s), 0);

        // Every text is typed with blanks around it, and the stored values further down must have
        // lost them. A pasted token with a trailing blank would otherwise end up in the request
        // address.
        typeInto(child<QLineEdit>(screen, u"botTokenLineEdit"_s), u"  "_s + botToken + u" "_s);
        typeInto(child<QLineEdit>(screen, u"chatIdLineEdit"_s), u" 42 "_s);
        child<Switch>(screen, u"telegramEnabledSwitch"_s)->click();
        typeInto(child<QLineEdit>(screen, u"phpUrlLineEdit"_s), u" "_s + m_relay.url() + u" "_s);
        typeInto(child<QLineEdit>(screen, u"phpApiKeyLineEdit"_s), u" relay-key "_s);
        typeInto(child<QLineEdit>(screen, u"phpReceiverLineEdit"_s), u" uuid-9 "_s);
        clickButton(screen, u"saveMessengerButton"_s);
        // The saving flag is already set when the click returns, so this waits for the end of the
        // save and cannot pass before it has begun.
        QTRY_VERIFY(!screen->isSaving());

        const QVariantMap row = stored();
        QCOMPARE(row.value(u"telegram_bot_token"_s).toString(), botToken);
        QCOMPARE(row.value(u"telegram_chat_id"_s).toString(), u"42"_s);
        QCOMPARE(row.value(u"telegram_enabled"_s).toInt(), 1);
        QCOMPARE(row.value(u"kakao_direct_port"_s).toInt(), 18080);
        QCOMPARE(row.value(u"kakao_php_server_url"_s).toString(), m_relay.url());
        QCOMPARE(row.value(u"kakao_php_api_key"_s).toString(), u"relay-key"_s);
        QCOMPARE(row.value(u"kakao_php_send_user_id"_s).toString(), u"uuid-9"_s);
        // The screen has no field for this address. A new record still receives the default one
        // instead of an empty text.
        QCOMPARE(row.value(u"kakao_relay_url"_s).toString(), MessengerSettings::defaultRelayUrl());
        Snackbar* notice = Snackbar::current(screen);
        QVERIFY(notice);
        QCOMPARE(notice->text(), u"저장 완료"_s);
        QCOMPARE(notice->kind(), Snackbar::Kind::Success);
        // The relay follows the saved switch, which is off.
        QCOMPARE(KakaoPhpService::instance().serverUrl(), m_relay.url());
        QVERIFY(!KakaoPhpService::instance().isPolling());
    }

    void loadsTheStoredRecordAndRestartsRelayPolling()
    {
        // Most fields get a value that differs from what an empty screen shows, such as port 19090
        // instead of 18080, so a field that was not loaded cannot pass by accident.
        MessengerSettings settings;
        settings.telegram_bot_token = botToken;
        settings.telegram_chat_id = u"-100"_s;
        settings.telegram_enabled = true;
        settings.kakao_direct_access_token = u"AT-1"_s;
        settings.kakao_direct_refresh_token = u"RT-1"_s;
        settings.kakao_direct_notify = true;
        settings.kakao_direct_port = 19090;
        settings.kakao_php_server_url = m_relay.url();
        settings.kakao_php_api_key = u"relay-key"_s;
        settings.kakao_php_enabled = true;
        settings.kakao_php_send_user_id = u"uuid-1"_s;
        wait(DbHelper::saveMessengerSettings(settings));
        // Scripted before the screen opens, because the stored switch is on and loading the record
        // already sends the first poll.
        m_relay.script({{200, R"({"ok":true,"messages":[]})"}});

        auto* screen = open();
        QVERIFY(screen);
        QCOMPARE(child<QLineEdit>(screen, u"botTokenLineEdit"_s)->text(), botToken);
        QCOMPARE(child<QLineEdit>(screen, u"chatIdLineEdit"_s)->text(), u"-100"_s);
        QVERIFY(child<Switch>(screen, u"telegramEnabledSwitch"_s)->isChecked());
        QCOMPARE(screen->directAccessToken(), u"AT-1"_s);
        QCOMPARE(screen->directRefreshToken(), u"RT-1"_s);
        QCOMPARE(child<QLineEdit>(screen, u"directTokenLineEdit"_s)->text(), u"AT-1"_s);
        QVERIFY(child<Switch>(screen, u"directNotifySwitch"_s)->isChecked());
        QCOMPARE(child<QLineEdit>(screen, u"portLineEdit"_s)->text(), u"19090"_s);
        QCOMPARE(child<QLineEdit>(screen, u"phpReceiverLineEdit"_s)->text(), u"uuid-1"_s);
        QVERIFY(child<Switch>(screen, u"phpEnabledSwitch"_s)->isChecked());

        // Opening the screen set the relay up from the stored record and polled at once.
        QVERIFY(KakaoPhpService::instance().isPolling());
        QCOMPARE(KakaoPhpService::instance().serverUrl(), m_relay.url());
        QTRY_VERIFY(!m_relay.requests.isEmpty());
        QVERIFY(m_relay.requests.first().path.contains("action=poll"));
        // The text names 5 seconds although this test set the interval to 60 s: the expected
        // wording is fixed and does not follow the timing.
        QCOMPARE(child<StateLine>(screen, u"phpPollingStateLine"_s)->text(), u"폴링 중 (5초 간격)"_s);
        QVERIFY(child<StateLine>(screen, u"phpPollingStateLine"_s)->isOn());
    }

    // Fills the columns that have no widget on this screen and then changes a single visible
    // field. Saving must carry the hidden values over from the stored row, not replace them with
    // defaults.
    void savingKeepsWhatTheScreenDoesNotShow()
    {
        MessengerSettings settings;
        settings.kakao_relay_url = u"https://relay.example"_s;
        settings.kakao_relay_token = u"relay-token"_s;
        settings.kakao_enabled = true;
        settings.kakao_play_mcp_access_token = u"mcp-at"_s;
        settings.kakao_play_mcp_refresh_token = u"mcp-rt"_s;
        settings.kakao_play_mcp_notify = true;
        wait(DbHelper::saveMessengerSettings(settings));
        auto* screen = open();
        QVERIFY(screen);
        // A service renews its tokens while the screen is open; the save must not write them over.
        execSql(u"UPDATE messenger_settings SET kakao_play_mcp_access_token = 'mcp-renewed'"_s);
        typeInto(child<QLineEdit>(screen, u"chatIdLineEdit"_s), u"7"_s);
        QVERIFY(QCoro::waitFor(screen->save()));

        const QVariantMap row = stored();
        QCOMPARE(row.value(u"telegram_chat_id"_s).toString(), u"7"_s);
        QCOMPARE(row.value(u"kakao_relay_url"_s).toString(), u"https://relay.example"_s);
        QCOMPARE(row.value(u"kakao_relay_token"_s).toString(), u"relay-token"_s);
        QCOMPARE(row.value(u"kakao_enabled"_s).toInt(), 1);
        // Tells where the save took its base from: mcp-at would be the value read when the screen
        // opened, mcp-renewed is the one written since. Writing back the older token would cut off
        // the service that had just renewed it.
        QCOMPARE(row.value(u"kakao_play_mcp_access_token"_s).toString(), u"mcp-renewed"_s);
        QCOMPARE(row.value(u"kakao_play_mcp_refresh_token"_s).toString(), u"mcp-rt"_s);
        QCOMPARE(row.value(u"kakao_play_mcp_notify"_s).toInt(), 1);
        QCOMPARE(countRows(u"messenger_settings"_s), 1);
    }

    // Text that is not a number must not stop the save or be stored as 0. The default 18080 goes
    // into the table, while the field keeps what was typed so the user can see and correct it.
    void unreadablePortIsStoredAsTheDefault()
    {
        auto* screen = open();
        QVERIFY(screen);
        typeInto(child<QLineEdit>(screen, u"portLineEdit"_s), u"abc"_s);
        QVERIFY(QCoro::waitFor(screen->save()));
        QCOMPARE(stored().value(u"kakao_direct_port"_s).toInt(), 18080);
        QCOMPARE(child<QLineEdit>(screen, u"portLineEdit"_s)->text(), u"abc"_s);
    }

    void failedSaveTellsAndKeepsTheFields()
    {
        auto* screen = open();
        QVERIFY(screen);
        // The table is empty here, so the save has to insert and runs into the refusal.
        refuseWrites(u"BEFORE INSERT ON messenger_settings"_s);
        typeInto(child<QLineEdit>(screen, u"botTokenLineEdit"_s), botToken);
        QVERIFY(!QCoro::waitFor(screen->save()));
        Snackbar* notice = Snackbar::current(screen);
        QVERIFY(notice);
        QCOMPARE(notice->kind(), Snackbar::Kind::Failure);
        QVERIFY2(notice->text().startsWith(u"저장 실패: "_s), qPrintable(notice->text()));
        // The notice has to carry the database's own reason, not just the fact that saving failed.
        // The typed token stays in its field and the button works again, so the user can simply
        // retry.
        QVERIFY(notice->text().contains(u"refused"_s));
        QCOMPARE(child<QLineEdit>(screen, u"botTokenLineEdit"_s)->text(), botToken);
        QVERIFY(child<QPushButton>(screen, u"saveMessengerButton"_s)->isEnabled());
        QCOMPARE(countRows(u"messenger_settings"_s), 0);
    }

    void saveButtonsWaitWhileSaving()
    {
        auto* screen = open();
        QVERIFY(screen);
        auto* bottom = child<BusyButton>(screen, u"saveMessengerButton"_s);
        auto* php = child<QPushButton>(screen, u"phpSaveButton"_s);
        {
            // While the gate exists the save cannot finish, which gives the checks in this block a
            // steady intermediate state to look at. Leaving the block lets the save run to its
            // end.
            WorkerGate gate;
            bottom->click();
            QVERIFY(screen->isSaving());
            QVERIFY(!bottom->isEnabled());
            // Both buttons save the same record, so a save started from one locks the other as
            // well.
            QVERIFY(!php->isEnabled());
            QCOMPARE(bottom->text(), u"저장 중..."_s);
            QVERIFY(bottom->isSpinning());
        }
        QTRY_VERIFY(!screen->isSaving());
        QCOMPARE(bottom->text(), u"저장"_s);
        QVERIFY(bottom->isEnabled() && php->isEnabled());
        QCOMPARE(countRows(u"messenger_settings"_s), 1);
    }

    // Each row gives one server answer, the status it leads to and the chat ID expected in the
    // field. An empty chat ID means that the look-up found nothing and must leave the field as it
    // was.
    void chatIdLookUp_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("chatId");

        const QByteArray privateChat = R"({"update_id":1,"message":{"chat":{"id":111,"type":"private",
            "first_name":"민수"}}})";
        const QByteArray groupChat = R"({"update_id":2,"message":{"chat":{"id":-222,"type":"group",
            "title":"우리 가게"}}})";
        const QByteArray channelPost = R"({"update_id":3,"channel_post":{"chat":{"id":-100333,"type":"channel",
            "title":"공지"}}})";
        // A channel can also turn up inside an ordinary `message`. The chat's type has to be
        // checked, not only the kind of update it came in.
        const QByteArray channelChat = R"({"update_id":4,"message":{"chat":{"id":-100444,"type":"channel"}}})";
        // For a pressed inline button the chat sits one level deeper, inside the message the
        // button belongs to. It has neither title nor first name, so the ID is shown in place of a
        // name.
        const QByteArray callback = R"({"update_id":5,"callback_query":{"message":{"chat":{"id":555,
            "type":"supergroup"}}}})";
        const QByteArray noId = R"({"update_id":6,"message":{"chat":{"type":"private","first_name":"x"}}})";
        // Here the ID is text instead of a number, and both forms must be understood. The chat has
        // no name either, so 777 appears twice in the status.
        const QByteArray nameless = R"({"update_id":7,"message":{"chat":{"id":"777","type":"private"}}})";
        auto found = [](const QString& id, const QString& name) -> QString {
            return u"✅ Chat ID 조회 성공!\nID: "_s + id + u"  ("_s + name +
                   u")\n\n[테스트 메시지 전송]으로 확인하세요."_s;
        };
        const QString noChat =
            u"⚠️ 개인/그룹 채팅을 찾을 수 없습니다.\n봇(@봇이름)에게 /start 를 보낸 후 다시 시도하세요."_s;

        // The updates are listed oldest first, so the last usable one wins: the group -222 and not
        // the private chat 111.
        QTest::newRow("newest of private and group")
            << Answer{200, updatesOf(privateChat + "," + groupChat)} << found(u"-222"_s, u"우리 가게"_s) << u"-222"_s;
        // The newest update belongs to a channel and is passed over; the search goes on backwards
        // and finds the private chat.
        QTest::newRow("private after a channel")
            << Answer{200, updatesOf(privateChat + "," + channelChat)} << found(u"111"_s, u"민수"_s) << u"111"_s;
        QTest::newRow("callback query, id as name")
            << Answer{200, updatesOf(callback)} << found(u"555"_s, u"555"_s) << u"555"_s;
        // An update without a chat ID is skipped as well, even though it is the newest. Taking it
        // would put an empty ID into the field.
        QTest::newRow("id as text, missing id skipped")
            << Answer{200, updatesOf(nameless + "," + noId)} << found(u"777"_s, u"777"_s) << u"777"_s;
        QTest::newRow("channel post only") << Answer{200, updatesOf(channelPost)} << noChat << QString();
        QTest::newRow("channel chat only") << Answer{200, updatesOf(channelChat)} << noChat << QString();
        QTest::newRow("no updates")
            << Answer{200, updatesOf("")}
            << u"⚠️ 업데이트가 없습니다.\n\n① Telegram에서 생성한 봇(@봇이름)을 검색\n② "
               u"봇과의 채팅창에서 /start "
               u"전송\n③ 이 버튼을 다시 클릭"_s
            << QString();
        // Telegram refused the request and said why, so its own description is shown. The rows
        // below have no such answer to quote and start with 조회 실패 instead of 오류.
        QTest::newRow("refused") << Answer{401, R"({"ok":false,"error_code":401,"description":"Unauthorized"})"}
                                 << u"❌ 오류: Unauthorized"_s << QString();
        QTest::newRow("not JSON") << Answer{502, "<html>Bad Gateway</html>"}
                                  << u"❌ 조회 실패: 잘못된 응답 (HTTP 502): illegal value"_s << QString();
        // Valid JSON, but not an object. It needs a message of its own, since the parser reports
        // no error that could be shown.
        QTest::newRow("array") << Answer{200, "[1]"} << u"❌ 조회 실패: 잘못된 응답 (HTTP 200): JSON 객체가 아닙니다"_s
                               << QString();
        // The reason after the prefix comes from the network layer, so the row gives only the
        // beginning, and the test checks separately that something follows it.
        QTest::newRow("no answer in time") << Fakes::hang() << u"❌ 조회 실패: "_s << QString();
    }

    void chatIdLookUp()
    {
        QFETCH(Answer, answer);
        QFETCH(QString, status);
        QFETCH(QString, chatId);
        auto* screen = open();
        QVERIFY(screen);
        typeInto(child<QLineEdit>(screen, u"botTokenLineEdit"_s), u" "_s + botToken + u" "_s);
        // A value from before the look-up: it shows whether a failed look-up leaves the field
        // alone and a successful one replaces it.
        typeInto(child<QLineEdit>(screen, u"chatIdLineEdit"_s), u"old"_s);
        m_telegram.script({answer});

        QCoro::waitFor(screen->fetchChatId());
        QVERIFY2(screen->telegramStatus().startsWith(status), qPrintable(screen->telegramStatus()));
        if (answer.kind == Answer::Hang)
            QVERIFY(screen->telegramStatus().size() > status.size());
        QCOMPARE(child<QLineEdit>(screen, u"chatIdLineEdit"_s)->text(), chatId.isEmpty() ? u"old"_s : chatId);
        QVERIFY(!screen->isTelegramBusy());
        // The token is part of the request address, and network error texts often quote that
        // address. The status must not pass it on.
        QVERIFY(!screen->telegramStatus().contains(u"SECRET"_s));
        auto* box = child<StatusBox>(screen, u"telegramStatusBox"_s);
        QVERIFY(box->isVisible());
        QCOMPARE(box->text(), screen->telegramStatus());
        // The box turns green for success only; warnings and errors share the other look.
        QCOMPARE(box->isGreen(), status.startsWith(u"✅"_s));

        QCOMPARE(m_telegram.requests.size(), 1);
        const Fakes::Request request = m_telegram.requests.first();
        QCOMPARE(request.method, QByteArray("GET"));
        // No offset: the bot's own polling still sees every update.
        QCOMPARE(request.path, QByteArray("/bot123:SECRET-bot/getUpdates?limit=20"));
        // Nothing is stored until "저장".
        QCOMPARE(countRows(u"messenger_settings"_s), 0);
    }

    // Besides the server's description the status may carry a hint, chosen by words in that
    // description. `prefixOnly` marks the rows whose reason is written by the network layer and
    // cannot be compared word for word.
    void telegramTest_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("prefixOnly");

        QTest::newRow("sent") << Answer{200, R"({"ok":true,"result":{}})"}
                              << u"✅ 연결 성공! 텔레그램에서 메시지를 확인하세요."_s << false;
        // A wrong chat and a wrong token both end in a refusal but need different advice: here the
        // user is sent to /start and the chat ID look-up, in the next two rows to the bot token.
        QTest::newRow("chat not found")
            << Answer{400, R"({"ok":false,"description":"Bad Request: chat not found"})"}
            << u"❌ 오류: Bad Request: chat not found\n\n💡 봇(@봇이름)에게 /start 를 보낸 후 [Chat ID 자동 조회]를 "
               u"클릭하세요."_s
            << false;
        QTest::newRow("unauthorized")
            << Answer{401, R"({"ok":false,"description":"Unauthorized"})"}
            << u"❌ 오류: Unauthorized\n\n💡 Bot Token이 올바르지 않습니다. @BotFather에서 다시 확인하세요."_s << false;
        // The word "token" in the description is enough for the token hint; neither "Unauthorized"
        // nor status 401 is needed.
        QTest::newRow("token word") << Answer{404, R"({"ok":false,"description":"Not Found: invalid token"})"}
                                    << u"❌ 오류: Not Found: invalid token\n\n💡 Bot Token이 올바르지 않습니다. "
                                       u"@BotFather에서 다시 확인하세요."_s
                                    << false;
        // A refusal that fits no known cause is shown without a hint, since a guessed one would
        // mislead.
        QTest::newRow("other refusal") << Answer{429, R"({"ok":false,"description":"Too Many Requests"})"}
                                       << u"❌ 오류: Too Many Requests"_s << false;
        QTest::newRow("no description") << Answer{500, R"({"ok":false})"} << u"❌ 오류: "_s << false;
        QTest::newRow("dropped") << Fakes::drop() << u"❌ 연결 실패: "_s << true;
        QTest::newRow("no answer in time") << Fakes::hang() << u"❌ 연결 실패: "_s << true;
    }

    void telegramTest()
    {
        QFETCH(Answer, answer);
        QFETCH(QString, status);
        QFETCH(bool, prefixOnly);
        auto* screen = open();
        QVERIFY(screen);
        typeInto(child<QLineEdit>(screen, u"botTokenLineEdit"_s), botToken);
        typeInto(child<QLineEdit>(screen, u"chatIdLineEdit"_s), u" -222 "_s);
        m_telegram.script({answer});

        QCoro::waitFor(screen->testTelegram());
        if (prefixOnly) {
            QVERIFY2(screen->telegramStatus().startsWith(status), qPrintable(screen->telegramStatus()));
            QVERIFY(screen->telegramStatus().size() > status.size());
        } else {
            QCOMPARE(screen->telegramStatus(), status);
        }
        QVERIFY(!screen->telegramStatus().contains(u"SECRET"_s));
        QCOMPARE(child<StatusBox>(screen, u"telegramStatusBox"_s)->isGreen(), status.startsWith(u"✅"_s));
        const Fakes::Request request = m_telegram.requests.first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray("/bot123:SECRET-bot/sendMessage"));
        QCOMPARE(request.header("content-type"), QByteArray("application/json"));
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        // The ID is sent trimmed and as JSON text, not as a number. Comparing a `QJsonValue`
        // checks the type along with the value.
        QCOMPARE(body.value(u"chat_id"_s), QJsonValue(u"-222"_s));
        QCOMPARE(body.value(u"text"_s).toString(), u"✅ [ZelvoAI,vada] 텔레그램 연결 테스트 성공!"_s);
    }

    void telegramNeedsItsFields_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("chatId");
        QTest::addColumn<bool>("lookUp");
        QTest::addColumn<QString>("status");
        // The look-up needs the token alone, while the test message needs the chat ID too, hence
        // the two wordings. Fields holding nothing but blanks count as empty.
        QTest::newRow("look-up without token") << u"  "_s << QString() << true << u"❌ Bot Token을 먼저 입력하세요."_s;
        QTest::newRow("test without token") << QString() << u"1"_s << false << u"❌ Bot Token과 Chat ID를 입력하세요."_s;
        QTest::newRow("test without chat") << botToken << u" "_s << false << u"❌ Bot Token과 Chat ID를 입력하세요."_s;
    }

    void telegramNeedsItsFields()
    {
        QFETCH(QString, token);
        QFETCH(QString, chatId);
        QFETCH(bool, lookUp);
        QFETCH(QString, status);
        auto* screen = open();
        QVERIFY(screen);
        typeInto(child<QLineEdit>(screen, u"botTokenLineEdit"_s), token);
        typeInto(child<QLineEdit>(screen, u"chatIdLineEdit"_s), chatId);
        // Only the chosen coroutine is started. Both return the same kind of task, so one
        // `waitFor` serves either of them.
        QCoro::waitFor(lookUp ? screen->fetchChatId() : screen->testTelegram());
        QCOMPARE(screen->telegramStatus(), status);
        QVERIFY(!child<StatusBox>(screen, u"telegramStatusBox"_s)->isGreen());
        // Missing input has to be noticed before anything is sent.
        QVERIFY(m_telegram.requests.isEmpty());
    }

    void telegramGroupRunsOneRequestAtATime()
    {
        auto* screen = open();
        QVERIFY(screen);
        typeInto(child<QLineEdit>(screen, u"botTokenLineEdit"_s), botToken);
        typeInto(child<QLineEdit>(screen, u"chatIdLineEdit"_s), u"1"_s);
        // The fake takes the request and keeps it unanswered until `answerHeld`, so the busy state
        // lasts as long as the test needs and does not depend on timing.
        m_telegram.script({Fakes::hold()});
        auto* fetch = child<QPushButton>(screen, u"fetchChatIdButton"_s);
        auto* test = child<BusyButton>(screen, u"telegramTestButton"_s);
        test->click();
        // Waits until the request has really arrived. From here on a log of one entry means that
        // nothing was sent in addition.
        QTRY_COMPARE(m_telegram.heldCount(), qsizetype(1));
        QVERIFY(screen->isTelegramBusy());
        // The look-up and the test share one busy flag, so running either locks both buttons.
        QVERIFY(!fetch->isEnabled());
        QVERIFY(!test->isEnabled());
        QCOMPARE(test->text(), u"테스트 중..."_s);
        // Pressed anyway (by code), neither starts a second request.
        screen->fetchChatId();
        screen->testTelegram();
        // Gives a wrongly started second request time to reach the server; counted at once, it
        // could be missed.
        QTest::qWait(100);
        QCOMPARE(m_telegram.requests.size(), 1);
        QVERIFY(m_telegram.answerHeld({200, R"({"ok":true})"}));
        QTRY_VERIFY(!screen->isTelegramBusy());
        QVERIFY(fetch->isEnabled() && test->isEnabled());
        QCOMPARE(test->text(), u"테스트 메시지 전송"_s);
        QCOMPARE(screen->telegramStatus(), u"✅ 연결 성공! 텔레그램에서 메시지를 확인하세요."_s);
    }

    void pollingStateLine()
    {
        // `init()` does not stop the Telegram bot, so the test does it here before the screen
        // reads the state.
        TelegramService::stop();
        auto* screen = open();
        QVERIFY(screen);
        auto* line = child<StateLine>(screen, u"telegramStateLine"_s);
        QCOMPARE(line->text(), u"중지됨"_s);
        QVERIFY(!line->isOn());
    }

    // Covers the three ways the login can go: no key, browser opened, and browser not opened. In
    // the last case the status shows the full address, so the user can still log in by pasting it
    // into a browser.
    void directLogin_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("authHost");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("opened");
        QTest::newRow("no key") << u"  "_s << QString() << u"❌ REST API 키를 입력하세요."_s << false;
        QTest::newRow("opened") << u" rest-key "_s << QString()
                                << u"✅ 브라우저가 열렸습니다.\n\n카카오 계정으로 로그인 후 "
                                   u"리다이렉트된\nURL(https://localhost?code=...)에서\n"
                                   u"\"code=\" 뒤의 값을 복사하여 아래에 붙여넣으세요."_s
                                << true;
        // An ftp address stands in for a browser that does not open. It also appears at the front
        // of the address in the status, which shows that the login page follows the environment
        // variable.
        QTest::newRow("browser refused") << u"rest-key"_s << u"ftp://auth.invalid"_s
                                         << u"아래 URL을 브라우저에 직접 붙여넣으세요:\n\nftp://auth.invalid/oauth/"
                                            u"authorize?client_id=rest-key&redirect_uri=https://localhost&response_"
                                            u"type=code&scope=talk_message"_s
                                         << false;
    }

    void directLogin()
    {
        QFETCH(QString, key);
        QFETCH(QString, authHost);
        QFETCH(QString, status);
        QFETCH(bool, opened);
        if (!authHost.isEmpty())
            qputenv("QUORVAN_KAKAO_AUTH", authHost.toUtf8());
        // A failing check leaves the function early, and the guard puts the fake's address back
        // even then. Otherwise the following tests would go on using the ftp address.
        auto restore = qScopeGuard([this] { qputenv("QUORVAN_KAKAO_AUTH", m_kakao.url().toUtf8()); });
        auto* screen = open();
        QVERIFY(screen);
        screen->showTab(MessengerSettingsScreen::Tab::KakaoTalk);
        typeInto(child<QLineEdit>(screen, u"directRestKeyLineEdit"_s), key);
        clickButton(screen, u"directLoginButton"_s);
        QCOMPARE(screen->directStatus(), status);
        QCOMPARE(m_browser.opened.size(), opened ? 1 : 0);
        // Expects the address for the trimmed key, although it was typed with blanks around it.
        if (opened)
            QCOMPARE(m_browser.opened.first().toString(), KakaoDirectService::buildAuthUrl(u"rest-key"_s));
        // The status shows in both cards of the direct connection.
        QCOMPARE(child<StatusBox>(screen, u"directLoginStatusBox"_s)->text(), status);
        QCOMPARE(child<StatusBox>(screen, u"directSendStatusBox"_s)->text(), status);
        QCOMPARE(child<StatusBox>(screen, u"directLoginStatusBox"_s)->isGreen(), opened);
    }

    // Goes through three attempts on one screen: empty fields, a code the server refuses, and a
    // code it accepts. Nothing may be stored before the last one, which fills in both tokens,
    // turns the notification on and saves by itself.
    void directExchange()
    {
        auto* screen = open();
        QVERIFY(screen);
        // The chatbot switch stays locked until there is an access token; at the end of the test
        // it must have become usable without the screen being opened again.
        QVERIFY(!child<Switch>(screen, u"chatbotEnabledSwitch"_s)->isEnabled());
        QCoro::waitFor(screen->exchangeDirectCode());
        QCOMPARE(screen->directStatus(), u"❌ REST API 키와 인가 코드를 모두 입력하세요."_s);

        typeInto(child<QLineEdit>(screen, u"directRestKeyLineEdit"_s), u" rest-key "_s);
        typeInto(child<QLineEdit>(screen, u"directCodeLineEdit"_s), u" c0de "_s);
        m_kakao.script({{400, R"({"error":"invalid_grant","error_description":"bad code"})"}});
        QCoro::waitFor(screen->exchangeDirectCode());
        QCOMPARE(screen->directStatus(), u"❌ 발급 실패: Exception: 토큰 발급 실패: bad code"_s);
        QVERIFY(!screen->isDirectExchangeBusy());
        // After a refusal the code stays exactly as typed, blanks included, so it can be
        // corrected. After a success it is cleared.
        QCOMPARE(child<QLineEdit>(screen, u"directCodeLineEdit"_s)->text(), u" c0de "_s);
        QCOMPARE(countRows(u"messenger_settings"_s), 0);

        // Empties the log so that its first entry is the accepted attempt and not the refused one.
        m_kakao.requests.clear();
        m_kakao.script({{200, R"({"access_token":"AT-new","refresh_token":"RT-new"})"}});
        QCoro::waitFor(screen->exchangeDirectCode());
        // The body is form data, not JSON. The redirect address must be percent-encoded, since its
        // colon and slashes may not stand as they are, and the code is sent without its blanks.
        QCOMPARE(m_kakao.requests.first().body,
                 QByteArray("grant_type=authorization_code&client_id=rest-key&redirect_uri=https%3A%2F%2Flocalhost&"
                            "code=c0de"));
        QCOMPARE(screen->directStatus(), u"✅ 액세스 토큰 발급 성공!\n저장 버튼을 눌러 저장하세요."_s);
        QCOMPARE(screen->directAccessToken(), u"AT-new"_s);
        QCOMPARE(screen->directRefreshToken(), u"RT-new"_s);
        QCOMPARE(child<QLineEdit>(screen, u"directTokenLineEdit"_s)->text(), u"AT-new"_s);
        QVERIFY(child<QLineEdit>(screen, u"directCodeLineEdit"_s)->text().isEmpty());
        QVERIFY(child<Switch>(screen, u"directNotifySwitch"_s)->isChecked());
        // Stored at once, with its notice.
        QTRY_COMPARE(stored().value(u"kakao_direct_access_token"_s).toString(), u"AT-new"_s);
        QCOMPARE(stored().value(u"kakao_direct_refresh_token"_s).toString(), u"RT-new"_s);
        QCOMPARE(stored().value(u"kakao_direct_notify"_s).toInt(), 1);
        QCOMPARE(Snackbar::current(screen)->text(), u"저장 완료"_s);
        QVERIFY(child<Switch>(screen, u"chatbotEnabledSwitch"_s)->isEnabled());
    }

    // The screen holds the token apart from the text in its field. The general save writes the
    // held value, AT-old, and only the token's own button takes over what was typed, so a
    // half-edited field cannot replace a working token by accident.
    void tokenFieldIsStoredOnlyByItsOwnButton()
    {
        MessengerSettings settings;
        settings.kakao_direct_access_token = u"AT-old"_s;
        settings.kakao_direct_refresh_token = u"RT-old"_s;
        wait(DbHelper::saveMessengerSettings(settings));
        auto* screen = open();
        QVERIFY(screen);
        auto* field = child<QLineEdit>(screen, u"directTokenLineEdit"_s);
        typeInto(field, u" AT-typed "_s);
        clickButton(screen, u"saveMessengerButton"_s);
        QTRY_VERIFY(!screen->isSaving());
        QCOMPARE(stored().value(u"kakao_direct_access_token"_s).toString(), u"AT-old"_s);

        clickButton(screen, u"saveTokenButton"_s);
        QTRY_COMPARE(screen->directStatus(), u"✅ 토큰이 저장되었습니다."_s);
        QCOMPARE(screen->directAccessToken(), u"AT-typed"_s);
        QCOMPARE(stored().value(u"kakao_direct_access_token"_s).toString(), u"AT-typed"_s);
        // Replacing the access token by hand leaves the refresh token as it was and turns the
        // notification on.
        QCOMPARE(stored().value(u"kakao_direct_refresh_token"_s).toString(), u"RT-old"_s);
        QCOMPARE(stored().value(u"kakao_direct_notify"_s).toInt(), 1);

        typeInto(field, u"  "_s);
        // Blank text is refused and does not clear the token; removing it is the job of the
        // release button.
        QCoro::waitFor(screen->saveDirectToken());
        QCOMPARE(screen->directStatus(), u"❌ 액세스 토큰을 입력하세요."_s);
        QCOMPARE(screen->directAccessToken(), u"AT-typed"_s);
    }

    // The success text may appear only after the write has succeeded. Here the insert is refused,
    // so the direct status stays empty and the failure notice is the only message.
    void tokenSaveThatFailsIsNotCalledStored()
    {
        auto* screen = open();
        QVERIFY(screen);
        refuseWrites(u"BEFORE INSERT ON messenger_settings"_s);
        typeInto(child<QLineEdit>(screen, u"directTokenLineEdit"_s), u"AT"_s);
        QCoro::waitFor(screen->saveDirectToken());
        QVERIFY(screen->directStatus().isEmpty());
        QCOMPARE(Snackbar::current(screen)->kind(), Snackbar::Kind::Failure);
    }

    void releaseHidesTheTokenControls()
    {
        MessengerSettings settings;
        settings.kakao_direct_access_token = u"AT"_s;
        settings.kakao_direct_refresh_token = u"RT"_s;
        settings.kakao_direct_notify = true;
        wait(DbHelper::saveMessengerSettings(settings));
        auto* screen = open();
        QVERIFY(screen);
        // Needed for the visibility checks: a widget on a tab that is not shown counts as
        // invisible, whatever its own state.
        screen->showTab(MessengerSettingsScreen::Tab::KakaoTalk);
        auto* notify = child<Switch>(screen, u"directNotifySwitch"_s);
        auto* test = child<QPushButton>(screen, u"directTestButton"_s);
        auto* release = child<QPushButton>(screen, u"releaseTokenButton"_s);
        auto* state = child<StateLine>(screen, u"directTokenStateLine"_s);
        QVERIFY(notify->isVisible() && test->isVisible() && release->isVisible());
        QCOMPARE(state->text(), u"액세스 토큰 설정됨 — 나에게 보내기 준비"_s);
        QVERIFY(state->isOn());

        release->click();
        QTRY_VERIFY(!screen->isSaving());
        // Without a token there is nothing to notify with, test or release, so the three controls
        // disappear together. The chatbot switch stays in sight but is locked.
        QVERIFY(!notify->isVisible() && !test->isVisible() && !release->isVisible());
        QCOMPARE(state->text(), u"미설정"_s);
        QVERIFY(child<QLineEdit>(screen, u"directTokenLineEdit"_s)->text().isEmpty());
        QVERIFY(!child<Switch>(screen, u"chatbotEnabledSwitch"_s)->isEnabled());
        const QVariantMap row = stored();
        // Releasing clears both tokens in the table too. If only the screen forgot them, they
        // would be back at the next opening.
        QVERIFY(row.value(u"kakao_direct_access_token"_s).toString().isEmpty());
        QVERIFY(row.value(u"kakao_direct_refresh_token"_s).toString().isEmpty());
        QCOMPARE(row.value(u"kakao_direct_notify"_s).toInt(), 0);
    }

    // This switch writes its new state without a press of the save button, unlike the relay
    // switch, which `savingSetsRelayPolling` shows waiting for a save.
    void notificationSwitchSavesAtOnce()
    {
        MessengerSettings settings;
        settings.kakao_direct_access_token = u"AT"_s;
        wait(DbHelper::saveMessengerSettings(settings));
        auto* screen = open();
        QVERIFY(screen);
        screen->showTab(MessengerSettingsScreen::Tab::KakaoTalk);
        child<Switch>(screen, u"directNotifySwitch"_s)->click();
        QTRY_COMPARE(stored().value(u"kakao_direct_notify"_s).toInt(), 1);
    }

    void directTestSend_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QString>("status");
        QTest::newRow("sent") << Answer{200, R"({"result_code":0})"}
                              << u"✅ 테스트 전송 완료! 카카오톡 나와의 채팅방을 확인하세요."_s;
        // An expired token is reported with advice to issue a new one, as repeating the test would
        // not help.
        QTest::newRow("expired") << Answer{401, "{}"}
                                 << u"❌ 전송 실패: Exception: 401: 토큰 만료\n\n액세스 토큰이 만료되었거나 올바르지 "
                                    u"않습니다.\n새 토큰을 발급 후 재입력하세요."_s;
    }

    void directTestSend()
    {
        QFETCH(Answer, answer);
        QFETCH(QString, status);
        MessengerSettings settings;
        settings.kakao_direct_access_token = u"AT-stored"_s;
        wait(DbHelper::saveMessengerSettings(settings));
        auto* screen = open();
        QVERIFY(screen);
        // The test uses the token value, not what the field shows.
        typeInto(child<QLineEdit>(screen, u"directTokenLineEdit"_s), u"AT-typed"_s);
        // Holds the request so the progress text and the locked buttons can be checked first; the
        // row's own answer is given afterwards.
        m_kakao.script({Fakes::hold()});
        auto* test = child<BusyButton>(screen, u"directTestButton"_s);
        test->click();
        QTRY_COMPARE(m_kakao.heldCount(), qsizetype(1));
        QCOMPARE(screen->directStatus(), u"테스트 메시지 전송 중..."_s);
        QCOMPARE(test->text(), u"전송 중..."_s);
        QVERIFY(!test->isEnabled());
        // The token cannot be replaced while a message is being sent with it.
        QVERIFY(!child<QPushButton>(screen, u"saveTokenButton"_s)->isEnabled());
        QVERIFY(m_kakao.answerHeld(answer));
        QTRY_VERIFY(!screen->isDirectTestBusy());
        QCOMPARE(screen->directStatus(), status);
        QCOMPARE(m_kakao.requests.first().header("Authorization"), QByteArray("Bearer AT-stored"));
        QVERIFY(child<QPushButton>(screen, u"saveTokenButton"_s)->isEnabled());
        QCOMPARE(test->text(), u"테스트 전송"_s);
    }

    void chatbotSwitchStartsTheServerOnTheStoredPort()
    {
        // A port that was free a moment ago, so the server does not collide with another program
        // on the usual one. A 0 means none was found.
        const quint16 port = Fakes::freePort();
        QVERIFY(port != 0);
        MessengerSettings settings;
        settings.kakao_direct_access_token = u"AT"_s;
        wait(DbHelper::saveMessengerSettings(settings));
        auto* screen = open();
        QVERIFY(screen);
        screen->showTab(MessengerSettingsScreen::Tab::KakaoTalk);
        auto* line = child<StateLine>(screen, u"serverStateLine"_s);
        QCOMPARE(line->text(), u"서버 중지됨"_s);
        // The port is typed but not saved. Turning the switch on must store it together with the
        // switch and start the server on it, not on the default.
        typeInto(child<QLineEdit>(screen, u"portLineEdit"_s), QString::number(port));
        auto* toggle = child<Switch>(screen, u"chatbotEnabledSwitch"_s);
        QVERIFY(toggle->isEnabled());
        toggle->click();
        QTRY_VERIFY(KakaoDirectService::isRunning());
        QTRY_COMPARE(line->text(), u"서버 실행 중 (포트 %1)"_s.arg(port));
        QVERIFY(line->isOn());
        QCOMPARE(KakaoDirectService::serverPort(), std::optional<quint16>(port));
        // Read without waiting: once the line reports the running server, switch and port must
        // already be in the table.
        QCOMPARE(stored().value(u"kakao_direct_bot_enabled"_s).toInt(), 1);
        QCOMPARE(stored().value(u"kakao_direct_port"_s).toInt(), int(port));

        toggle->click();
        QTRY_VERIFY(!KakaoDirectService::isRunning());
        QTRY_COMPARE(line->text(), u"서버 중지됨"_s);
        // Turning the switch off is stored as well, so the record does not keep asking for a
        // server the user has stopped.
        QCOMPARE(stored().value(u"kakao_direct_bot_enabled"_s).toInt(), 0);
    }

    void skillAddressCopiedAndRenewed()
    {
        auto* screen = open();
        QVERIFY(screen);
        screen->showTab(MessengerSettingsScreen::Tab::KakaoTalk);
        auto* address = child<QLineEdit>(screen, u"webhookAddressLineEdit"_s);
        const QString token = KakaoDirectService::webhookToken();
        QVERIFY(address->isReadOnly());
        QVERIFY(address->text().startsWith(u"http://"_s));
        QVERIFY2(address->text().endsWith(u":18080/kakao/"_s + token), qPrintable(address->text()));
        // The address follows the port typed.
        typeInto(child<QLineEdit>(screen, u"portLineEdit"_s), u"19090"_s);
        QVERIFY(address->text().endsWith(u":19090/kakao/"_s + token));

        // Emptied first, so the comparison below cannot pass on text left over from earlier.
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(child<QPushButton>(screen, u"copyAddressButton"_s), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), address->text());

        // Asked first; cancelled, nothing changes.
        for (const QString& button : {u"cancelButton"_s, u"confirmRenewButton"_s}) {
            QTest::mouseClick(child<QPushButton>(screen, u"renewTokenButton"_s), Qt::LeftButton);
            auto* dialog = waitForChild<QDialog>(screen, u"confirmDialog"_s);
            QVERIFY(dialog);
            QTest::mouseClick(child<QPushButton>(dialog, button), Qt::LeftButton);
            // Waits until the dialog is really gone; otherwise the second round could find the
            // first one's dialog and press a button in it.
            QTRY_VERIFY(!screen->findChild<QDialog*>(u"confirmDialog"_s));
        }
        const QString renewed = KakaoDirectService::webhookToken();
        QVERIFY(renewed != token);
        // Renewing replaces only the last part of the address. The port typed earlier, still
        // unsaved, has to stay in it.
        QTRY_VERIFY(address->text().endsWith(u":19090/kakao/"_s + renewed));
    }

    // The notice is meant for users whose chatbot was already set up with an earlier address.
    // Someone who never turned the chatbot on has nothing to update and must not see it.
    void skillAddressChangedForAnExistingServer_data()
    {
        QTest::addColumn<bool>("botEnabled");
        QTest::newRow("chatbot server set up") << true;
        QTest::newRow("never set up") << false;
    }

    void skillAddressChangedForAnExistingServer()
    {
        QFETCH(bool, botEnabled);
        // Clears what earlier tests left in the local settings, such as an address already copied,
        // so that alone does not decide whether the notice shows.
        LocalSettings::open()->remove(u"skillServer"_s);
        MessengerSettings settings;
        settings.kakao_direct_access_token = u"AT"_s;
        settings.kakao_direct_bot_enabled = botEnabled;
        settings.kakao_direct_port = Fakes::freePort();
        wait(DbHelper::saveMessengerSettings(settings));
        auto* screen = open();
        QVERIFY(screen);
        screen->showTab(MessengerSettingsScreen::Tab::KakaoTalk);
        auto* notice = child<QLabel>(screen, u"addressChangedLabel"_s);
        QCOMPARE(notice->isVisible(), botEnabled);
        QVERIFY(child<QLineEdit>(screen, u"webhookAddressLineEdit"_s)
                    ->text()
                    .endsWith(u"/kakao/"_s + KakaoDirectService::webhookToken()));
        // Said again on the next visit, until the new address was copied.
        screen = open();
        screen->showTab(MessengerSettingsScreen::Tab::KakaoTalk);
        // `open()` deleted the former window, so the label has to be looked up again; the old
        // pointer leads nowhere.
        notice = child<QLabel>(screen, u"addressChangedLabel"_s);
        QCOMPARE(notice->isVisible(), botEnabled);
        // Copying the address counts as having taken note of it: the notice goes at once and stays
        // away when the screen is opened again.
        QTest::mouseClick(child<QPushButton>(screen, u"copyAddressButton"_s), Qt::LeftButton);
        QVERIFY(!notice->isVisible());
        screen = open();
        QVERIFY(!child<QLabel>(screen, u"addressChangedLabel"_s)->isVisibleTo(screen));
    }

    void chatbotSwitchNeedsAToken()
    {
        auto* screen = open();
        QVERIFY(screen);
        // Called directly because the switch is locked without a token and a click would do
        // nothing. The function itself has to refuse, set the switch back and leave server and
        // table alone.
        QCoro::waitFor(screen->setChatbotEnabled(true));
        QVERIFY(!child<Switch>(screen, u"chatbotEnabledSwitch"_s)->isChecked());
        QVERIFY(!KakaoDirectService::isRunning());
        QCOMPARE(countRows(u"messenger_settings"_s), 0);
    }

    // Each row names the action, the relay's answer, the status text and the request path. The
    // address typed in the test is that of the bare server, so the paths also show that /api.php
    // is added to it.
    void relayTests_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QByteArray>("path");

        const QByteArray info = "/api.php?action=token_info";
        QTest::newRow("connection with token")
            << int(Connection)
            << Answer{200, R"({"ok":true,"has_token":true,"token_preview":"abc…","expires_at":"2026-12-31"})"}
            << u"✅ 연결 성공!\n토큰: abc…  만료: 2026-12-31"_s << info;
        // `has_token` is enough for a success. Missing details leave their places in the text
        // empty instead of turning the answer into an error.
        QTest::newRow("connection with token, no details")
            << int(Connection) << Answer{200, R"({"has_token":true})"} << u"✅ 연결 성공!\n토큰:   만료: "_s << info;
        QTest::newRow("connection without token") << int(Connection) << Answer{200, R"({"ok":true,"has_token":false})"}
                                                  << u"✅ 서버 연결 성공 (토큰 미발급)"_s << info;
        // A refused key is the one failure that comes with a hint, pointing to the key in the
        // relay's own configuration. The next row shows another error passed on without advice.
        QTest::newRow("connection unauthorized")
            << int(Connection) << Answer{401, R"({"ok":false,"error":"Unauthorized"})"}
            << u"❌ 연결 실패: Exception: Unauthorized\n\n💡 config.php 의 API_KEY 값과 위에 입력한 API 키가 "
               u"일치하는지 확인하세요."_s
            << info;
        QTest::newRow("connection, other failure")
            << int(Connection) << Answer{500, R"({"ok":false,"error":"DB 오류"})"}
            << u"❌ 연결 실패: Exception: DB 오류"_s << info;
        QTest::newRow("exchange") << int(Exchange) << Answer{200, R"({"ok":true})"}
                                  << u"✅ 토큰 발급 완료! PHP 서버 DB에 저장되었습니다."_s
                                  << QByteArray("/api.php?action=exchange");
        QTest::newRow("exchange unauthorized")
            << int(Exchange) << Answer{401, R"({"ok":false,"error":"Unauthorized"})"}
            << u"❌ 토큰 교환 실패: Exception: Unauthorized\n\n💡 config.php 의 API_KEY 값과 \"서버 연결 설정\"의 API "
               u"키가 일치하는지 확인하세요."_s
            << QByteArray("/api.php?action=exchange");
        QTest::newRow("send to self") << int(SendToSelf) << Answer{200, R"({"ok":true})"}
                                      << u"✅ 전송 완료! 카카오톡 나와의 채팅방을 확인하세요."_s
                                      << QByteArray("/api.php?action=send_self");
        // The relay can report a failure with HTTP status 200, so the `ok` field decides and not
        // the status code.
        QTest::newRow("send to self refused")
            << int(SendToSelf) << Answer{200, R"({"ok":false,"error":"토큰 없음"})"}
            << u"❌ 전송 실패: Exception: 토큰 없음\n\nPHP 서버에 토큰이 발급되었는지 확인하세요."_s
            << QByteArray("/api.php?action=send_self");
        QTest::newRow("send to user") << int(SendToUser) << Answer{200, R"({"ok":true})"} << u"✅ 1:1 전송 완료!"_s
                                      << QByteArray("/api.php?action=send_user");
        // With no `error` in the answer a general text takes its place, which is why 전송 실패 appears
        // twice in the status.
        QTest::newRow("send to user refused")
            << int(SendToUser) << Answer{200, R"({"ok":false})"} << u"❌ 전송 실패: Exception: 전송 실패"_s
            << QByteArray("/api.php?action=send_user");
    }

    void relayTests()
    {
        QFETCH(int, action);
        QFETCH(Answer, answer);
        QFETCH(QString, status);
        QFETCH(QByteArray, path);
        auto* screen = open();
        QVERIFY(screen);
        // The fields are typed and not saved, because the tests have to work with what the screen
        // shows before the user commits to it. The blanks around each value must not reach the
        // relay.
        typeInto(child<QLineEdit>(screen, u"phpUrlLineEdit"_s), u" "_s + m_relay.url() + u" "_s);
        typeInto(child<QLineEdit>(screen, u"phpApiKeyLineEdit"_s), u" relay-key "_s);
        typeInto(child<QLineEdit>(screen, u"phpCodeLineEdit"_s), u" c0de "_s);
        typeInto(child<QLineEdit>(screen, u"phpReceiverLineEdit"_s), u" uuid-1 "_s);
        m_relay.script({answer});

        const QString shown = runRelayAction(screen, action);
        if (action == Exchange) {
            // The code is cleared after a success only; after a failure it stays so that the user
            // can try again.
            QCOMPARE(child<QLineEdit>(screen, u"phpCodeLineEdit"_s)->text().isEmpty(), status.startsWith(u"✅"_s));
            QCOMPARE(m_relay.requests.first().body, QByteArray(R"({"code":"c0de"})"));
        }
        if (action == SendToUser)
            QVERIFY(m_relay.requests.first().body.contains(R"("receiver_uuid":"uuid-1")"));
        QCOMPARE(shown, status);
        QVERIFY(!shown.contains(u"relay-key"_s));
        // Checked before the path, so that the first entry of the log is known to be the only one.
        QCOMPARE(m_relay.requests.size(), 1);
        QCOMPARE(m_relay.requests.first().path, path);
        QVERIFY(!screen->isPhpBusy() && !screen->isPhpExchangeBusy());
        // Each test sets the relay up from the fields without touching polling or storing anything.
        QCOMPARE(KakaoPhpService::instance().serverUrl(), m_relay.url());
        QVERIFY(!KakaoPhpService::instance().isPolling());
        QCOMPARE(countRows(u"messenger_settings"_s), 0);
    }

    // Each message names what its own section lacks. `withServer` fills in both address and key,
    // `withCode` the authorization code, and the receiver and both REST keys stay empty
    // throughout.
    void relayTestsNeedTheirFields_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("withServer");
        QTest::addColumn<bool>("withCode");
        QTest::addColumn<QString>("status");
        QTest::newRow("connection") << int(Connection) << false << false << u"❌ 서버 URL과 API 키를 입력하세요."_s;
        QTest::newRow("exchange without code") << int(Exchange) << true << false << u"❌ 인가 코드를 입력하세요."_s;
        QTest::newRow("exchange without server")
            << int(Exchange) << false << true << u"❌ 위 \"서버 연결 설정\"에서 서버 URL과 API 키를 먼저 저장하세요."_s;
        QTest::newRow("send to self") << int(SendToSelf) << false << false
                                      << u"❌ 서버 URL과 API 키를 먼저 저장하세요."_s;
        QTest::newRow("send to user without receiver")
            << int(SendToUser) << true << false << u"❌ 수신자 UUID·서버 URL·API 키를 입력하세요."_s;
        QTest::newRow("login without keys") << int(Login) << true << false << u"❌ REST API 키를 위에 입력하세요."_s;
    }

    void relayTestsNeedTheirFields()
    {
        QFETCH(int, action);
        QFETCH(bool, withServer);
        QFETCH(bool, withCode);
        QFETCH(QString, status);
        auto* screen = open();
        QVERIFY(screen);
        if (withServer) {
            typeInto(child<QLineEdit>(screen, u"phpUrlLineEdit"_s), m_relay.url());
            typeInto(child<QLineEdit>(screen, u"phpApiKeyLineEdit"_s), u"k"_s);
        } else {
            // Fills in the key but not the address: half a connection has to be refused like none
            // at all.
            typeInto(child<QLineEdit>(screen, u"phpApiKeyLineEdit"_s), u"k"_s);
        }
        if (withCode)
            typeInto(child<QLineEdit>(screen, u"phpCodeLineEdit"_s), u"c"_s);
        const QString shown = runRelayAction(screen, action);
        QCOMPARE(shown, status);
        QVERIFY(m_relay.requests.isEmpty());
        // The login goes through the browser and not the relay, so an empty request log alone
        // would not show that it was held back.
        QVERIFY(m_browser.opened.isEmpty());
    }

    // Both logins may use the same Kakao app, so the key from the direct connection serves while
    // the relay's own field is empty. Once that field is filled, it takes precedence, as the
    // second click shows.
    void relayLoginFallsBackToTheDirectKey()
    {
        auto* screen = open();
        QVERIFY(screen);
        typeInto(child<QLineEdit>(screen, u"directRestKeyLineEdit"_s), u" direct-key "_s);
        clickButton(screen, u"phpLoginButton"_s);
        QCOMPARE(m_browser.opened.size(), 1);
        QCOMPARE(m_browser.opened.first().toString(), KakaoDirectService::buildAuthUrl(u"direct-key"_s));
        QCOMPARE(screen->phpTokenStatus(),
                 u"✅ 브라우저가 열렸습니다.\n\n카카오 로그인 후 리다이렉트 URL(https://localhost?code=...)의\n"
                 u"\"code=\" 뒤 값을 아래 입력란에 붙여넣으세요."_s);
        typeInto(child<QLineEdit>(screen, u"phpRestKeyLineEdit"_s), u"php-key"_s);
        clickButton(screen, u"phpLoginButton"_s);
        QCOMPARE(m_browser.opened.last().toString(), KakaoDirectService::buildAuthUrl(u"php-key"_s));
    }

    // The connection check and the message to oneself run under one flag: starting one locks both
    // buttons and gives both their progress text. The send to another user is not covered by it,
    // and its button stays usable.
    void relayConnectionAndSelfTestShareTheBusyFlag()
    {
        auto* screen = open();
        QVERIFY(screen);
        typeInto(child<QLineEdit>(screen, u"phpUrlLineEdit"_s), m_relay.url());
        typeInto(child<QLineEdit>(screen, u"phpApiKeyLineEdit"_s), u"k"_s);
        m_relay.script({Fakes::hold()});
        auto* test = child<BusyButton>(screen, u"phpTestButton"_s);
        auto* self = child<BusyButton>(screen, u"phpSelfTestButton"_s);
        test->click();
        QTRY_COMPARE(m_relay.heldCount(), qsizetype(1));
        QCOMPARE(screen->phpServerStatus(), u"연결 확인 중..."_s);
        QCOMPARE(test->text(), u"확인 중..."_s);
        QCOMPARE(self->text(), u"전송 중..."_s);
        QVERIFY(!test->isEnabled() && !self->isEnabled());
        QVERIFY(child<QPushButton>(screen, u"phpUserTestButton"_s)->isEnabled());
        // Called by code, past the locked button: the action has to check the flag itself. The
        // short wait that follows gives a wrong second request time to arrive.
        screen->sendPhpToSelf();
        QTest::qWait(100);
        QCOMPARE(m_relay.requests.size(), 1);
        QVERIFY(m_relay.answerHeld({200, R"({"has_token":false})"}));
        QTRY_VERIFY(!screen->isPhpBusy());
        QVERIFY(test->isEnabled() && self->isEnabled());
        QCOMPARE(screen->phpServerStatus(), u"✅ 서버 연결 성공 (토큰 미발급)"_s);
    }

    void savingSetsRelayPolling()
    {
        auto* screen = open();
        QVERIFY(screen);
        // An empty message list, so the poll that starts with the save has nothing to process.
        m_relay.script({{200, R"({"ok":true,"messages":[]})"}});
        typeInto(child<QLineEdit>(screen, u"phpUrlLineEdit"_s), m_relay.url());
        typeInto(child<QLineEdit>(screen, u"phpApiKeyLineEdit"_s), u"k"_s);
        child<Switch>(screen, u"phpEnabledSwitch"_s)->click();
        // The switch alone changes nothing until saved.
        QVERIFY(!KakaoPhpService::instance().isPolling());
        clickButton(screen, u"phpSaveButton"_s);
        QTRY_VERIFY(KakaoPhpService::instance().isPolling());
        // Read without waiting: the row must have been written by the time polling starts.
        QCOMPARE(stored().value(u"kakao_php_enabled"_s).toInt(), 1);
        QCOMPARE(child<StateLine>(screen, u"phpPollingStateLine"_s)->text(), u"폴링 중 (5초 간격)"_s);
        child<Switch>(screen, u"phpEnabledSwitch"_s)->click();
        QVERIFY(QCoro::waitFor(screen->save()));
        // Checked directly after the save has returned, so stopping the polling has to be part of
        // the save and not follow some time later.
        QVERIFY(!KakaoPhpService::instance().isPolling());
        QCOMPARE(child<StateLine>(screen, u"phpPollingStateLine"_s)->text(), u"폴링 중지"_s);
    }

    // Tab bar and switches have to be reachable with the Tab key and usable without a mouse: the
    // arrow keys change the tab and the space bar flips a switch.
    void tabsAndSwitchesWorkFromTheKeyboard()
    {
        auto* screen = open();
        QVERIFY(screen);
        // Keyboard focus takes effect in the active window, so the window is activated before
        // focus is set.
        m_window->activateWindow();
        auto* tabs = child<QTabBar>(screen, u"messengerTabBar"_s);
        QVERIFY(tabs->focusPolicy() & Qt::TabFocus);
        tabs->setFocus();
        QTest::keyClick(tabs, Qt::Key_Right);
        QCOMPARE(screen->currentTab(), MessengerSettingsScreen::Tab::KakaoTalk);
        auto* relay = child<Switch>(screen, u"phpEnabledSwitch"_s);
        QVERIFY(relay->focusPolicy() & Qt::TabFocus);
        relay->setFocus();
        QTest::keyClick(relay, Qt::Key_Space);
        QVERIFY(relay->isChecked());
        QTest::keyClick(tabs, Qt::Key_Left);
        QCOMPARE(screen->currentTab(), MessengerSettingsScreen::Tab::Telegram);
    }

    // Deletes the window while a request is still waiting for its answer. The coroutine behind it
    // must not go on to write a status or a chat ID into widgets that no longer exist.
    void closingMidTestDropsTheResult()
    {
        auto* screen = open();
        QVERIFY(screen);
        typeInto(child<QLineEdit>(screen, u"botTokenLineEdit"_s), botToken);
        m_telegram.script({Fakes::hold()});
        // The returned task is dropped on purpose. It starts at once and runs up to the network
        // request, where the test leaves it hanging.
        screen->fetchChatId();
        QTRY_COMPARE(m_telegram.heldCount(), qsizetype(1));
        delete m_window;
        m_window = nullptr;
        QVERIFY(m_telegram.answerHeld({200, updatesOf("")}));
        QTest::qWait(100); // the answer arrives for a screen that is gone; nothing may touch it
        QCOMPARE(countRows(u"messenger_settings"_s), 0);
    }

private:
    // Opens a new screen in a window of its own and waits for its record to be loaded. Settings
    // have to be stored before the call, as the screen reads them while opening. Calling it again
    // within a test stands for a later visit: the earlier screen is deleted, and pointers to its
    // widgets are no longer valid. Callers check the result before using it.
    MessengerSettingsScreen* open()
    {
        delete m_window;
        m_window = new QWidget;
        QSignalSpy* loaded = nullptr;
        return openScreenAndWaitForLoad<MessengerSettingsScreen>(*m_window, loaded, QSize(1000, 700));
    }

    FreshDocumentsDir m_docs;
    // One fake for each service, so a request can be told apart by the server that received it,
    // and a test can hold or refuse one service without touching the others.
    Fakes::ScriptedHttpServer m_telegram;
    Fakes::ScriptedHttpServer m_kakao;
    Fakes::ScriptedHttpServer m_relay;
    // Takes the place of the real browser and records the addresses the screen tries to open.
    Fakes::Browser m_browser;
    // Owned by the fixture and parent of the open screen. It is null between tests, and deleting
    // it takes the screen along.
    QWidget* m_window = nullptr;
};

// Needs the full widget application, since real widgets are shown, clicked and given focus.
QTEST_MAIN(TestMessengerSettingsScreen)
#include "test_messenger_settings_screen.moc"
