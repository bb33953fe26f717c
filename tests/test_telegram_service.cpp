// The Telegram bot against a fake Bot API and a fake AI provider on 127.0.0.1: the poll request and
// its offset, the chat check, the replies through sendMessage, overlapping polls that never hand an update on
// twice, and a send that never fails.
#include "db/db_helper.h"
#include "fakes/fake_http_server.h"
#include "services/ai/ai_service.h"
#include "services/messengers/telegram_service.h"
#include "support/test_support.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace TestSupport;
using Fakes::Answer;
using Fakes::Request;

namespace {
const QString token = u"123456:SECRET-token_x"_s;
// Compared with the raw request path, so the token must arrive unescaped, colon included. It has
// to spell the same token as the constant above.
const QByteArray tokenPath = "/bot123456:SECRET-token_x";
const QString progress = u"⏳ AI가 분석 중입니다..."_s;

// Builds one update in the Bot API's shape. An undefined text leaves the key out, but a default
// QJsonValue is null, not undefined, and is sent as "text": null. The default chat, 42, is the one
// init() authorises.
QJsonObject update(qint64 updateId, const QJsonValue& text, qint64 chat = 42)
{
    QJsonObject message{{u"message_id"_s, updateId * 10}, {u"chat"_s, QJsonObject{{u"id"_s, chat}}}};
    if (!text.isUndefined())
        message.insert(u"text"_s, text);
    return {{u"update_id"_s, updateId}, {u"message"_s, message}};
}

QByteArray updatesBody(const QJsonArray& updates)
{
    return QJsonDocument(QJsonObject{{u"ok"_s, true}, {u"result"_s, updates}}).toJson(QJsonDocument::Compact);
}

// Reads the offset out of the recorded request. A request without one, or with one that is not a
// number, counts as 0.
qint64 offsetOf(const Request& request)
{
    const QUrlQuery query(QUrl(QString::fromUtf8(request.path)).query());
    return query.queryItemValue(u"offset"_s).toLongLong();
}

// Blocks until the task is done while the event loop keeps turning, so network replies and timers
// are still handled in the meantime.
void runTask(QCoro::Task<void> task)
{
    QCoro::waitFor(std::move(task));
}
} // namespace

// A fake Bot API that serves pending updates the way Telegram does: those at or above the offset asked for.
class FakeTelegram {
public:
    // The handler is set before the server listens, so the first request already finds it. It
    // captures this, so the object must stay where it is while the server runs.
    bool start()
    {
        m_server.setHandler([this](const Request& request) { return answer(request); });
        return m_server.start();
    }
    QString url() const { return m_server.url(); }
    // Forgets the recorded requests and the prepared answers but leaves the server and its handler
    // running, so the URL stays valid between tests.
    void reset()
    {
        m_server.requests.clear();
        pending = QJsonArray();
        getUpdatesAnswer.reset();
    }
    QList<Request> getUpdates() const { return requestsTo("/getUpdates"); }
    QList<Request> sends() const { return requestsTo("/sendMessage"); }
    // Texts in the order the sends arrived, which lets a test check the sequence of replies and
    // not just their number.
    QStringList sentTexts() const
    {
        QStringList texts;
        for (const Request& request : sends())
            texts << QJsonDocument::fromJson(request.body)[u"text"_s].toString();
        return texts;
    }
    // The whole log, whatever the path, for tests that must see no traffic at all.
    const QList<Request>& requests() const { return m_server.requests; }

    // Nothing here removes an update once it has been served. Only a higher offset hides it, so a
    // service that failed to move its offset would be given it again.
    QJsonArray pending;
    // Served whatever offset was asked for, so a test can replay old ids or send a malformed
    // batch.
    std::optional<Answer> getUpdatesAnswer; // instead of the pending updates

private:
    // Matches by prefix because getUpdates carries a query string after the method name. The
    // result is a copy, so requests that arrive later do not change it.
    QList<Request> requestsTo(const QByteArray& method) const
    {
        QList<Request> found;
        for (const Request& request : m_server.requests)
            if (request.path.startsWith(QByteArray(tokenPath + method)))
                found << request;
        return found;
    }
    // The order of the checks matters: sends are answered before getUpdatesAnswer is looked at, so
    // replies succeed even while polls are made to fail.
    Answer answer(const Request& request)
    {
        if (request.path.startsWith(QByteArray(tokenPath + "/sendMessage")))
            return {200, R"({"ok":true})"};
        // Any other path, including one with a different token, gets a 404.
        if (!request.path.startsWith(QByteArray(tokenPath + "/getUpdates")))
            return {404, R"({"ok":false})"};
        if (getUpdatesAnswer)
            return *getUpdatesAnswer;
        QJsonArray due;
        // With update 7 pending, offset 7 still returns it and offset 8 returns an empty list. An
        // update without an id counts as 0.
        for (const QJsonValue& value : pending)
            if (value[u"update_id"_s].toInteger() >= offsetOf(request))
                due << value;
        return {200, updatesBody(due)};
    }
    Fakes::ScriptedHttpServer m_server;
};

// The service keeps its offset, timing and callback in static state that outlives each test. The
// tests therefore number their updates with id(), relative to the offset init() finds, and never
// assume a fresh start.
class TestTelegramService : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_documents.use());
        QVERIFY(m_telegram.start());
        QVERIFY(m_provider.start());
        // Points the service at the fake, so it must be set before the first poll in init().
        qputenv("QUORVAN_TELEGRAM_API", m_telegram.url().toUtf8());
        AiService::timing().requestTimeout = 5s;
        // Short enough for a test to see several ticks: a wait of 300 ms spans about six.
        TelegramService::timing().pollInterval = 50ms;
        TelegramService::timing().pollTimeout = 2s;
        TelegramService::timing().sendTimeout = 2s;
        TelegramService::onDocCreated = [this] { ++m_docCreated; };
    }
    void init()
    {
        // Stopped first, so that a timer left running by a failed test does not poll while the
        // tables and the fake are being reset.
        TelegramService::stop();
        m_telegram.reset();
        m_provider.setHandler({});
        // The default answer for tests that do not script their own: a plain reply from the
        // assistant.
        m_provider.script({Fakes::openAiAnswer(uR"({"action":"answer","text":"답변"})"_s)});
        execSql(u"DELETE FROM documents"_s);
        execSql(u"DELETE FROM document_items"_s);
        execSql(u"DELETE FROM ai_settings"_s);
        execSql(u"DELETE FROM messenger_settings"_s);
        TestSupport::useOpenAiAt(m_provider.url());
        // Must come before the poll below, because a disabled bot or one without a token sends no
        // request and there would be no offset to read.
        saveSettings(true, u"42"_s);
        m_docCreated = 0;
        // The offset lives as long as the process: each test numbers its updates after the last one handled.
        runTask(TelegramService::poll());
        // Nothing is pending, so this poll handles nothing and only shows the offset the service
        // would ask for next. If the last update handled was 107, the base is 108.
        m_base = offsetOf(m_telegram.getUpdates().last());
        // Drops that probing poll from the log, so each test counts its requests from zero.
        m_telegram.reset();
    }
    void cleanupTestCase()
    {
        TelegramService::stop();
        // A newly made Timing holds the defaults, untouched by the short values set in
        // initTestCase().
        QCOMPARE(TelegramService::Timing{}.pollInterval, 5s);
        QCOMPARE(TelegramService::Timing{}.pollTimeout, 8s);
        QCOMPARE(TelegramService::Timing{}.sendTimeout, 10s);
    }

    void pollRequest();
    void disabledOrWithoutToken_data();
    void disabledOrWithoutToken();
    void startGreeting();
    void unauthorisedChat_data();
    void unauthorisedChat();
    void ignoredUpdates();
    void blankText();
    void createDoc();
    void answerNotOk_data();
    void answerNotOk();
    void missingUpdateIdEndsThePoll();
    void replayedOrLowerIdsHandledOnce_data();
    void replayedOrLowerIdsHandledOnce();
    void overlappingPollsHandleEachUpdateOnce();
    void timerKeepsTicking();
    void sendNeverFails();

private:
    // Replaces whatever was stored, so one settings row is left, and waits for the save so that
    // the next poll sees it.
    void saveSettings(bool enabled, const QString& chatId, const QString& botToken = token)
    {
        execSql(u"DELETE FROM messenger_settings"_s);
        MessengerSettings settings;
        settings.telegram_enabled = enabled;
        settings.telegram_bot_token = botToken;
        settings.telegram_chat_id = chatId;
        wait(DbHelper::saveMessengerSettings(settings));
    }
    // With a base of 108, id(7) is 115. Ids made from zero upwards are at or above the offset, so
    // the service has not handled them yet.
    qint64 id(qint64 n) const { return m_base + n; }

    FreshDocumentsDir m_documents;
    qint64 m_base = 0;
    FakeTelegram m_telegram;
    Fakes::ScriptedHttpServer m_provider;
    int m_docCreated = 0;
};

void TestTelegramService::pollRequest()
{
    // The id leaves a gap after the base, so the next offset must come from the id itself, id(7) +
    // 1, and not from the number of updates handled.
    m_telegram.pending = {update(id(7), u"/start"_s)};
    runTask(TelegramService::poll());
    QCOMPARE(m_telegram.getUpdates().size(), 1);
    const Request first = m_telegram.getUpdates().first();
    QCOMPARE(first.method, QByteArray("GET"));
    // The offset is taken from the request itself; what is fixed here is the order of the
    // parameters, the zero timeout and the limit of 10.
    QVERIFY2(first.path.endsWith(
                 QByteArray("/getUpdates?offset=" + QByteArray::number(offsetOf(first)) + "&timeout=0&limit=10")),
             first.path.constData());
    // The next poll asks from the update after the last one handled.
    runTask(TelegramService::poll());
    QCOMPARE(offsetOf(m_telegram.getUpdates().last()), id(8));
    // Still one send after two polls: the update is still pending in the fake, but the new offset
    // hides it.
    QCOMPARE(m_telegram.sends().size(), 1);
}

void TestTelegramService::disabledOrWithoutToken_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("botToken");
    QTest::newRow("disabled") << false << token;
    QTest::newRow("no token") << true << QString();
}

void TestTelegramService::disabledOrWithoutToken()
{
    QFETCH(bool, enabled);
    QFETCH(QString, botToken);
    saveSettings(enabled, u"42"_s, botToken);
    runTask(TelegramService::poll());
    // The third case, next to the two data rows: no settings stored at all. The count below covers
    // both polls.
    execSql(u"DELETE FROM messenger_settings"_s);
    runTask(TelegramService::poll());
    QCOMPARE(m_telegram.requests().size(), 0);
}

void TestTelegramService::startGreeting()
{
    // The spaces and the line break around the command must be trimmed before it is recognised.
    m_telegram.pending = {update(id(100), u"  /start \n"_s)};
    runTask(TelegramService::poll());
    QCOMPARE(m_telegram.sends().size(), 1);
    const Request send = m_telegram.sends().first();
    QCOMPARE(send.method, QByteArray("POST"));
    QCOMPARE(send.path, tokenPath + "/sendMessage");
    QCOMPARE(send.header("content-type"), QByteArray("application/json"));
    const QString greeting =
        u"👋 ZelvoAI,vada 봇입니다!\n\n자연어로 명령하시면 자동 처리됩니다.\n\n📝 예시:\n"
        u"• \"네오 모니터 2개 50만원 견적서 작성\"\n• \"ABC회사 컴퓨터 3대 200만원 거래명세표\"\n"
        u"• \"오늘 매출 알려줘\"\n\n⚙️ AI가 내용을 분석해 견적서/거래명세표/입금표를 자동 등록합니다."_s;
    // Compares the body byte for byte, with the chat id as a string and before the text. To escape
    // the greeting as JSON it is wrapped in a one-element array, whose brackets are then cut off:
    // ["x"] becomes "x".
    QCOMPARE(send.body,
             QByteArray("{\"chat_id\":\"42\",\"text\":" +
                        QJsonDocument(QJsonArray{greeting}).toJson(QJsonDocument::Compact).mid(1).chopped(1) + "}"));
    // The command is answered by the service itself and never reaches the assistant.
    QCOMPARE(m_provider.requests.size(), 0);
}

void TestTelegramService::unauthorisedChat_data()
{
    QTest::addColumn<QString>("configured");
    QTest::newRow("other chat") << u"42"_s;
    QTest::newRow("no chat configured") << QString();
    // The sender is chat 99, but the stored id has a leading space. The ids are compared exactly,
    // so this does not match.
    QTest::newRow("not trimmed") << u" 99"_s;
}

void TestTelegramService::unauthorisedChat()
{
    QFETCH(QString, configured);
    saveSettings(true, configured);
    // Both messages come from chat 99 and both are refused: /start gets no exception. The refusal
    // goes to the chat that wrote, not to the configured one, and the assistant is not asked.
    m_telegram.pending = {update(id(1), u"견적서 작성"_s, 99), update(id(2), u"/start"_s, 99)};
    runTask(TelegramService::poll());
    QCOMPARE(m_telegram.sentTexts(), (QStringList{u"⚠️ 인증되지 않은 사용자입니다."_s,
                                                  u"⚠️ 인증되지 않은 사용자입니다."_s}));
    for (const Request& send : m_telegram.sends())
        QCOMPARE(QJsonDocument::fromJson(send.body)[u"chat_id"_s].toString(), u"99"_s);
    QCOMPARE(m_provider.requests.size(), 0);
}

void TestTelegramService::ignoredUpdates()
{
    // An edit carries its message under another key, so even a valid command inside it is not
    // acted on.
    QJsonObject edited{{u"update_id"_s, id(1)}, {u"edited_message"_s, update(id(1), u"/start"_s).value(u"message"_s)}};
    QJsonObject noChat = update(id(4), u"/start"_s);
    // toObject() returns a copy, so the message without its chat has to be inserted again.
    QJsonObject message = noChat.value(u"message"_s).toObject();
    message.remove(u"chat"_s);
    noChat.insert(u"message"_s, message);
    // In order: an edit, a null text, an empty text, a message without a chat and a numeric text.
    m_telegram.pending = {edited, update(id(2), QJsonValue()), update(id(3), u""_s), noChat, update(id(5), 17)};
    runTask(TelegramService::poll());
    QCOMPARE(m_telegram.sends().size(), 0);
    runTask(TelegramService::poll());
    // Ignored updates still move the offset, here past id(5). Otherwise they would come back with
    // every poll.
    QCOMPARE(offsetOf(m_telegram.getUpdates().last()), id(6));
}

// Differs from the empty text in ignoredUpdates(): three spaces are not empty when the update is
// checked, and become so only after trimming.
void TestTelegramService::blankText()
{
    // Trimmed to nothing, the text still goes to the assistant.
    m_telegram.pending = {update(id(1), u"   "_s)};
    runTask(TelegramService::poll());
    QCOMPARE(m_provider.requests.size(), 1);
    const QJsonArray messages = QJsonDocument::fromJson(m_provider.requests.first().body)[u"messages"_s].toArray();
    QCOMPARE(messages.last()[u"content"_s].toString(), QString());
    QCOMPARE(m_telegram.sentTexts(), (QStringList{progress, u"답변"_s}));
}

void TestTelegramService::createDoc()
{
    // The price is per unit: 2 × 220,000 gives a supply of 440,000, tax of 44,000 and a total of
    // 484,000, as in the reply below.
    m_provider.script({Fakes::openAiAnswer(
        uR"({"action":"create_doc","customerName":"","items":[{"name":"모니터","qty":2,"price":220000}]})"_s)});
    m_telegram.pending = {update(id(1), u"모니터 2개 총 44만원 견적서"_s)};
    runTask(TelegramService::poll());
    // The number ends in 001 because init() emptied the documents table. An empty customer name is
    // shown as (없음).
    const QString expected =
        u"✅ 견적서 등록 완료!\n\n📄 문서번호: EST-"_s + QDate::currentDate().toString(u"yyyyMMdd"_s) +
        u"-001\n🏢 거래처: (없음)\n📦 품목:\n  • 모니터 2개 × 220,000원\n\n💰 공급가액: 440,000원"
        u"\n🧾 세액: 44,000원\n💵 합계: 484,000원\n\n앱 → 견적관리 → 견적서 에서 확인하세요."_s;
    QCOMPARE(m_telegram.sentTexts(), (QStringList{progress, expected}));
    QCOMPARE(m_docCreated, 1);
    QCOMPARE(countRows(u"documents"_s), 1);
}

void TestTelegramService::answerNotOk_data()
{
    QTest::addColumn<Answer>("answer");
    // Carries a result in spite of ok being false, so a service that looked only at the result
    // would take an update from it.
    QTest::newRow("ok false") << Answer{200, R"({"ok":false,"result":[{"update_id":1}]})"};
    QTest::newRow("not JSON") << Answer{200, "<html>"};
    QTest::newRow("status 502") << Answer{502, "Bad gateway"};
    QTest::newRow("dropped") << Fakes::drop();
}

void TestTelegramService::answerNotOk()
{
    QFETCH(Answer, answer);
    m_telegram.pending = {update(id(1), u"/start"_s)};
    // The first poll gets the bad answer and the second the pending update, so the single send
    // below must come from the second.
    m_telegram.getUpdatesAnswer = answer;
    runTask(TelegramService::poll());
    m_telegram.getUpdatesAnswer.reset();
    runTask(TelegramService::poll());
    // The offset did not move: the update comes again and is handled once.
    QCOMPARE(offsetOf(m_telegram.getUpdates().last()), offsetOf(m_telegram.getUpdates().first()));
    QCOMPARE(m_telegram.sends().size(), 1);
}

void TestTelegramService::missingUpdateIdEndsThePoll()
{
    // Given as a fixed answer because the fake's offset filter would count the missing id as 0 and
    // could leave that update out.
    m_telegram.getUpdatesAnswer =
        Answer{200, updatesBody({update(id(1), u"/start"_s), QJsonObject{{u"message"_s, QJsonObject{}}},
                                 update(id(3), u"/help"_s)})};
    runTask(TelegramService::poll());
    // Only the first update is answered. The third is valid but comes after the broken one, so
    // this poll does not reach it.
    QCOMPARE(m_telegram.sends().size(), 1);
    m_telegram.getUpdatesAnswer.reset();
    runTask(TelegramService::poll());
    // The offset stops right after the last update handled, so the third is not skipped for good
    // and can be fetched again.
    QCOMPARE(offsetOf(m_telegram.getUpdates().last()), id(2));
}

void TestTelegramService::replayedOrLowerIdsHandledOnce_data()
{
    QTest::addColumn<QList<QList<qint64>>>("batches");
    // 900200 stands for the base of the test's ids plus 900200, so each row starts above what was handled before.
    QTest::newRow("replayed by later polls") << QList<QList<qint64>>{{900200}, {5}, {900200}};
    // The same ids within a single answer, so the check must hold between updates of one batch and
    // not only between polls.
    QTest::newRow("lower and replayed in one batch") << QList<QList<qint64>>{{900200, 5, 900200}};
}

void TestTelegramService::replayedOrLowerIdsHandledOnce()
{
    QFETCH(QList<QList<qint64>>, batches);
    // Only the first 900200 may be handled: the greeting once, and the assistant never (the lower id asks it).
    const qint64 high = id(900200);
    for (const QList<qint64>& batch : batches) {
        QJsonArray updates;
        // 5 is used as a literal id, below the high one in either row. Its text would go to the
        // assistant, so a provider request would reveal that it was handled.
        for (qint64 n : batch)
            updates << (n == 5 ? update(5, u"견적서 작성"_s) : update(high, u"/start"_s));
        // The fake's offset filter would hide old ids, so the batch is forced on the service,
        // which has to reject the repeats itself.
        m_telegram.getUpdatesAnswer = Answer{200, updatesBody(updates)};
        runTask(TelegramService::poll());
    }
    QCOMPARE(m_telegram.sends().size(), 1);
    QVERIFY(m_telegram.sentTexts().first().startsWith(u"👋"_s));
    QCOMPARE(m_provider.requests.size(), 0);
    // Every poll after the first asked from past the highest id seen.
    const QList<Request> polls = m_telegram.getUpdates();
    // Starts at 1 because the first poll still asks from the base. In the row with a single batch
    // there is nothing to compare here, and the poll below does the check.
    for (qsizetype i = 1; i < polls.size(); ++i)
        QCOMPARE(offsetOf(polls[i]), high + 1);
    m_telegram.getUpdatesAnswer.reset();
    runTask(TelegramService::poll());
    QCOMPARE(offsetOf(m_telegram.getUpdates().last()), high + 1);
}

void TestTelegramService::overlappingPollsHandleEachUpdateOnce()
{
    // The first update waits for a provider that holds its answer; meanwhile the timer keeps ticking.
    m_provider.script({Fakes::hold()});
    m_telegram.pending = {update(id(11), u"느린 요청"_s), update(id(12), u"/start"_s), update(id(13), u"/help"_s)};
    TelegramService::start();
    QVERIFY(TelegramService::isRunning());
    // From here on the first update is known to be waiting for the provider, so the ticks that
    // follow fall inside a running poll.
    QTRY_COMPARE(m_provider.heldCount(), 1);
    QTest::qWait(300); // six ticks
    // Six ticks, yet one request: a tick during a running poll must not fetch again, since the
    // offset could still hand out the same batch.
    QCOMPARE(m_telegram.getUpdates().size(), 1);
    QCOMPARE(m_telegram.sentTexts(), QStringList{progress});

    QVERIFY(m_provider.answerHeld(Fakes::openAiAnswer(uR"({"action":"answer","text":"늦은 답"})"_s)));
    // Four sends in all: the progress note and late answer for the first update, then one greeting
    // each for /start and /help.
    QTRY_COMPARE(m_telegram.sends().size(), 4);
    QTRY_VERIFY(m_telegram.getUpdates().size() >= 3); // polling goes on after the batch
    TelegramService::stop();
    QTest::qWait(200); // the last poll runs to its end

    QCOMPARE(m_provider.requests.size(), 1);
    const QStringList texts = m_telegram.sentTexts();
    QCOMPARE(texts.size(), 4);
    QCOMPARE(texts[0], progress);
    QCOMPARE(texts[1], u"늦은 답"_s);
    QVERIFY(texts[2].startsWith(u"👋"_s));
    QVERIFY(texts[3].startsWith(u"👋"_s));
    // Every poll after the first asks from past the batch.
    const QList<Request> polls = m_telegram.getUpdates();
    // The first poll asks from the base. The batch ends at id(13), so all later ones must ask from
    // id(14).
    QCOMPARE(offsetOf(polls.first()), m_base);
    for (qsizetype i = 1; i < polls.size(); ++i)
        QCOMPARE(offsetOf(polls[i]), id(14));
}

void TestTelegramService::timerKeepsTicking()
{
    saveSettings(false, u"42"_s);
    TelegramService::start();
    TelegramService::start(); // already running: nothing more
    // The timer runs on while the bot is disabled, but its ticks send nothing.
    QTest::qWait(300);
    QVERIFY(TelegramService::isRunning());
    QCOMPARE(m_telegram.requests().size(), 0);
    // Enabling takes effect at the next tick; nothing has to be restarted.
    saveSettings(true, u"42"_s);
    QTRY_VERIFY(m_telegram.getUpdates().size() >= 2);
    TelegramService::stop();
    QVERIFY(!TelegramService::isRunning());
    // Lets a poll already under way at the stop finish, so that the count taken next is final.
    QTest::qWait(200);
    const qsizetype after = m_telegram.getUpdates().size();
    QTest::qWait(300);
    QCOMPARE(m_telegram.getUpdates().size(), after);
    // A poll asked for after the stop still runs.
    runTask(TelegramService::poll());
    // poll() does not depend on the timer: it adds exactly one request although the service is
    // stopped.
    QCOMPARE(m_telegram.getUpdates().size(), after + 1);
}

void TestTelegramService::sendNeverFails()
{
    // Refused, unanswered and unreachable sends all complete normally.
    QTcpServer closed;
    // Port 0 makes the system pick a free port. Closing the socket again leaves an address where
    // nothing listens.
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const QByteArray unreachable = u"http://127.0.0.1:%1"_s.arg(closed.serverPort()).toUtf8();
    closed.close();
    runTask(TelegramService::send(token, u"42"_s, u"안녕"_s));
    QCOMPARE(m_telegram.sends().size(), 1);
    qputenv("QUORVAN_TELEGRAM_API", unreachable);
    // There is no result to compare: the test passes if the task finishes without throwing.
    runTask(TelegramService::send(token, u"42"_s, u"안녕"_s));
    // The variable belongs to the whole process, so the fake's address is put back for whatever
    // runs next.
    qputenv("QUORVAN_TELEGRAM_API", m_telegram.url().toUtf8());
}

// The service needs an event loop for its timer and network but no GUI, so the test also runs
// without a display.
QTEST_GUILESS_MAIN(TestTelegramService)
#include "test_telegram_service.moc"
