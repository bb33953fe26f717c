// The PHP relay client against a fake "api.php" on 127.0.0.1: the request of every action with its verdict and
// failure texts, the queue poll and what it hands on, overlapping polls, and the poll timer.
#include "core/errors.h"
#include "fakes/fake_http_server.h"
#include "services/http_client.h"
#include "services/messengers/kakao_php_service.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QUrlQuery>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {
// A distinctive text, so that tests can tell whether an error message repeats the key: one row
// expects it masked as "***", and noAnswer() searches each failure text for it.
const QString apiKey = u"relay-SECRET-key"_s;

using Fakes::Answer;
using Fakes::Request;

// Unscoped, so the values turn into the plain int that the test tables carry in their "action"
// column.
enum Action { TestConnection, SendToSelf, SendToUser, ExchangeCode };

// A call's end as a plain value. The text stays empty on success, and the answer is filled only by
// a connection test that succeeds.
struct Outcome {
    bool failed = false;
    QString text; // the error's message
    QJsonObject answer;
};

// Turns the thrown AppError into a value, so that a table row can expect success and failure in
// the same way. Any other exception passes through and fails the test. The service is held by
// reference across the waits, so it must outlive the task.
QCoro::Task<Outcome> settle(KakaoPhpService& service, int action)
{
    Outcome outcome;
    try {
        switch (action) {
        // The braces keep "answer" in a scope of its own; without them the later labels would jump
        // over its initialisation, which does not compile.
        case TestConnection: {
            const QJsonObject answer = co_await service.testConnection();
            outcome.answer = answer;
            break;
        }
        case SendToSelf:
            co_await service.sendToSelf();
            break;
        case SendToUser:
            co_await service.sendToUser(u"uuid-1"_s);
            break;
        default:
            co_await service.exchangeCode(u"c0de"_s);
        }
    } catch (const AppError& error) {
        outcome.failed = true;
        outcome.text = error.message();
    }
    co_return outcome;
}

// Waits in a local event loop, so network events and timers go on being served while the test
// stands still here. The service therefore outlives the task that refers to it.
Outcome run(KakaoPhpService& service, int action)
{
    return QCoro::waitFor(settle(service, action));
}

// The body is passed on unchecked, so rows also use this for answers that are not JSON, such as
// "<html>".
Answer json(const QByteArray& body, int status = 200)
{
    return {status, body};
}

// "id|user id|utterance" of each message handed on.
void collectInto(KakaoPhpService& service, QStringList& handed)
{
    // Only a reference to the list is kept, so the list must stay alive for as long as messages
    // can arrive. A missing field leaves its place empty: id 7 with only the utterance "a" becomes
    // "7||a".
    service.onMessage = [&handed](const KakaoPhpMessage& message) {
        handed << QString::number(message.id) + u"|"_s + message.userId + u"|"_s + message.utterance;
    };
}

// The recorded path still carries its query, as in
// "/relay/api.php?action=poll&since_id=0&limit=20", which gives "0". The result is text, so an
// absent parameter (empty) stays distinct from zero.
QString sinceId(const Request& request)
{
    return QUrlQuery(QUrl(QString::fromUtf8(request.path)).query()).queryItemValue(u"since_id"_s);
}

// A failed QCOMPARE leaves only this helper: the failure is recorded, but the calling test runs
// on. The content type is expected on GET requests too, although they have no body.
void verifyRelayHeaders(const Request& request)
{
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
    QCOMPARE(request.header("X-Api-Key"), apiKey.toUtf8());
}
} // namespace

// Qt Test runs the private slots and feeds each test the rows of the slot with the same name plus
// "_data". One fake server serves the whole run, while nearly every test builds its own service,
// so the last seen id and the timer start afresh.
class TestKakaoPhpService : public QObject {
    Q_OBJECT

private slots:
    // If the server cannot start, the failure here makes Qt Test skip the test functions.
    void initTestCase() { QVERIFY(m_fake.start()); }
    void init()
    {
        // The waits are static and shared by all services. This runs before each test row, so a
        // test may shorten them without putting them back, even when it ends early on a failure.
        KakaoPhpService::timing() = {};
        m_fake.setHandler({});
    }
    void cleanupTestCase()
    {
        // The product's waits stay as they are meant to be.
        QCOMPARE(KakaoPhpService::Timing{}.pollInterval, 5s);
        // Freshly built values are compared here, not the shared timing(), which a test may have
        // shortened.
        QCOMPARE(KakaoPhpService::Timing{}.pollTimeout, 10s);
        QCOMPARE(KakaoPhpService::Timing{}.requestTimeout, 15s);
    }

    void actions_data();
    void actions();
    void unconfigured_data();
    void unconfigured();
    void noAnswer_data();
    void noAnswer();
    void initAddress_data();
    void initAddress();
    void poll_data();
    void poll();
    void messagesSentAgainAreNotHandedTwice();
    void overlappingPollsHandEachMessageOnce();
    void pollingRunsUntilStopped();
    void pollingNotAllowed_data();
    void pollingNotAllowed();
    void sharedInstance();

private:
    // The sub-path shows that "api.php" is placed below the configured address and not at the
    // server's root.
    QString relay() const { return m_fake.url() + u"/relay"_s; }

    Fakes::ScriptedHttpServer m_fake;
};

void TestKakaoPhpService::actions_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QString>("error");

    // Bodies are compared byte for byte, so spacing and key order count. In the next body
    // "receiver_uuid" stands before "message", an order that a QJsonObject would not give, since
    // it sorts its keys.
    const QByteArray self = R"({"message":"[ZelvoAI] PHP 릴레이 테스트 ✅"})";
    const QByteArray user = R"({"receiver_uuid":"uuid-1","message":"[ZelvoAI] PHP 릴레이 1:1 테스트 ✅"})";
    const QByteArray code = R"({"code":"c0de"})";
    const QByteArray selfPath = "/relay/api.php?action=send_self";
    const QByteArray tokenInfo = "/relay/api.php?action=token_info";

    // This answer has no "ok" at all and still passes. The connection test fails on an explicit
    // refusal, whereas the sends below need "ok" to be true.
    QTest::newRow("connection test") << int(TestConnection)
                                     << json(R"({"has_token":true,"token_preview":"abc…","expires_at":"2026-01-01"})")
                                     << QByteArray("GET") << tokenInfo << QByteArray() << false << QString();
    // A relay that holds no token yet was still reached with a valid key, so this is a success and
    // the caller reads "has_token" from the answer.
    QTest::newRow("connection test without a token")
        << int(TestConnection) << json(R"({"ok":true,"has_token":false})") << QByteArray("GET") << tokenInfo
        << QByteArray() << false << QString();
    // A refused key is a failed test, so the screen can point at the key.
    QTest::newRow("connection test refused")
        << int(TestConnection) << json(R"({"ok":false,"error":"Unauthorized"})", 401) << QByteArray("GET") << tokenInfo
        << QByteArray() << true << u"Unauthorized"_s;
    // The number in parentheses is the HTTP status, which is all that can be reported when the
    // body cannot be read.
    QTest::newRow("connection test not JSON")
        << int(TestConnection) << json("<html>Bad Gateway</html>", 502) << QByteArray("GET") << tokenInfo
        << QByteArray() << true << u"JSON 파싱 오류 (502)"_s;

    QTest::newRow("send to self") << int(SendToSelf) << json(R"({"ok":true})") << QByteArray("POST") << selfPath << self
                                  << false << QString();
    // The body decides, not the status: "ok" true wins over a 500. poll() differs, as its "status
    // 500" row shows.
    QTest::newRow("send to self, ok with status 500") << int(SendToSelf) << json(R"({"ok":true})", 500)
                                                      << QByteArray("POST") << selfPath << self << false << QString();
    QTest::newRow("send to self refused") << int(SendToSelf) << json(R"({"ok":false})") << QByteArray("POST")
                                          << selfPath << self << true << u"전송 실패"_s;
    // Only the JSON boolean counts. The text "true" is a refusal, and without an "error" field the
    // fallback text is used.
    QTest::newRow("send to self, ok as text") << int(SendToSelf) << json(R"({"ok":"true"})") << QByteArray("POST")
                                              << selfPath << self << true << u"전송 실패"_s;
    QTest::newRow("send to self with error") << int(SendToSelf) << json(R"({"ok":false,"error":"토큰 없음"})")
                                             << QByteArray("POST") << selfPath << self << true << u"토큰 없음"_s;
    QTest::newRow("send to self not JSON") << int(SendToSelf) << json("Bad Gateway", 502) << QByteArray("POST")
                                           << selfPath << self << true << u"JSON 파싱 오류 (502)"_s;
    // The relay's own error text reaches the user, so the key is masked in it.
    QTest::newRow("error that repeats the key")
        << int(SendToSelf) << json(R"({"ok":false,"error":"wrong key relay-SECRET-key"})") << QByteArray("POST")
        << selfPath << self << true << u"wrong key ***"_s;

    QTest::newRow("send to user") << int(SendToUser) << json(R"({"ok":true})") << QByteArray("POST")
                                  << QByteArray("/relay/api.php?action=send_user") << user << false << QString();
    QTest::newRow("send to user refused")
        << int(SendToUser) << json(R"({"ok":false})") << QByteArray("POST")
        << QByteArray("/relay/api.php?action=send_user") << user << true << u"전송 실패"_s;
    QTest::newRow("exchange") << int(ExchangeCode) << json(R"({"ok":true})") << QByteArray("POST")
                              << QByteArray("/relay/api.php?action=exchange") << code << false << QString();
    // The exchange has a fallback text of its own; the next row shows that the relay's "error"
    // takes its place when there is one.
    QTest::newRow("exchange refused") << int(ExchangeCode) << json(R"({"ok":false})") << QByteArray("POST")
                                      << QByteArray("/relay/api.php?action=exchange") << code << true
                                      << u"토큰 발급 실패"_s;
    QTest::newRow("exchange with error") << int(ExchangeCode) << json(R"({"ok":false,"error":"KOE320"})")
                                         << QByteArray("POST") << QByteArray("/relay/api.php?action=exchange") << code
                                         << true << u"KOE320"_s;
}

void TestKakaoPhpService::actions()
{
    QFETCH(int, action);
    QFETCH(Answer, answer);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, body);
    QFETCH(bool, failed);
    QFETCH(QString, error);

    KakaoPhpService service;
    // The extra slash must be trimmed by init(), or the path would come out as "/relay//api.php"
    // and miss the expected one.
    service.init(apiKey, relay() + u"/"_s);
    m_fake.script({answer});
    const Outcome outcome = run(service, action);

    // The text is compared before the flag, so an unexpected failure shows its message in the test
    // log.
    QCOMPARE(outcome.text, error);
    QCOMPARE(outcome.failed, failed);
    // Both sides are parsed objects here, so spacing and key order in the answer do not matter.
    if (action == TestConnection && !failed)
        QCOMPARE(outcome.answer, QJsonDocument::fromJson(answer.body).object());
    // Exactly one request: a failure is not retried. The check also guards first() below, which
    // must not be called on an empty list.
    QCOMPARE(m_fake.requests.size(), 1);
    const Request& request = m_fake.requests.first();
    QCOMPARE(request.method, method);
    QCOMPARE(request.path, path);
    QCOMPARE(request.body, body);
    verifyRelayHeaders(request);
}

void TestKakaoPhpService::unconfigured_data()
{
    // In the "url" column "-" stands for the fake server's address, which the test puts in. The
    // connection test has its own wording for missing settings; the other actions share one text.
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("error");

    const QString notSet = u"서버 URL과 API 키가 설정되지 않았습니다."_s;
    QTest::newRow("connection test without key")
        << int(TestConnection) << QString() << u"-"_s << u"서버 URL과 API 키를 먼저 설정하세요."_s;
    QTest::newRow("connection test without address")
        << int(TestConnection) << apiKey << QString() << u"서버 URL과 API 키를 먼저 설정하세요."_s;
    QTest::newRow("send to self without key") << int(SendToSelf) << QString() << u"-"_s << notSet;
    // Trimming the slashes leaves nothing, so this counts as no address.
    QTest::newRow("send to user, address of slashes") << int(SendToUser) << apiKey << u"///"_s << notSet;
    QTest::newRow("exchange without address") << int(ExchangeCode) << apiKey << QString() << notSet;
}

void TestKakaoPhpService::unconfigured()
{
    QFETCH(int, action);
    QFETCH(QString, key);
    QFETCH(QString, url);
    QFETCH(QString, error);

    KakaoPhpService service;
    service.init(key, url == u"-"_s ? relay() : url);
    // An answer that would succeed is ready, so a request sent in spite of the missing settings
    // would show up as a success and in the recorded requests.
    m_fake.script({json(R"({"ok":true})")});
    const Outcome outcome = run(service, action);

    QVERIFY(outcome.failed);
    QCOMPARE(outcome.text, error);
    QVERIFY(m_fake.requests.isEmpty());
}

void TestKakaoPhpService::noAnswer_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<QString>("error"); // empty: the network's own text

    // The 50ms must match the requestTimeout set in noAnswer(), since the expected text is built
    // from it.
    QTest::newRow("time-out") << Fakes::hang() << true << Http::timeoutText(50ms);
    QTest::newRow("dropped") << Fakes::drop() << true << QString();
    // The answer is not used in this row; the test points the service at a port where no server is
    // expected.
    QTest::newRow("nobody listens") << Answer{} << false << QString();
}

void TestKakaoPhpService::noAnswer()
{
    QFETCH(Answer, answer);
    QFETCH(bool, reachable);
    QFETCH(QString, error);

    KakaoPhpService::timing().requestTimeout = 50ms;
    KakaoPhpService service;
    const QString base = reachable ? relay() : u"http://127.0.0.1:1"_s;
    service.init(apiKey, base);
    m_fake.script({answer});
    // One GET and one POST, so both ways of sending are checked for their failure text.
    for (int action : {TestConnection, SendToSelf}) {
        const Outcome outcome = run(service, action);
        QVERIFY(outcome.failed);
        QVERIFY(!outcome.text.isEmpty());
        // The wording of a network error is not fixed, but it must not carry the key.
        QVERIFY2(!outcome.text.contains(apiKey), qPrintable(outcome.text));
        if (!error.isEmpty())
            QCOMPARE(outcome.text, error);
    }
}

void TestKakaoPhpService::initAddress_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("stored");

    // The blanks at the end go first, then the slashes they were hiding.
    QTest::newRow("slashes and blanks") << u"https://host/kakao_relay///  "_s << u"https://host/kakao_relay"_s;
    QTest::newRow("leading blank stays") << u" https://host/"_s << u" https://host"_s;
    QTest::newRow("blank between slashes") << u"https://host/ / "_s << u"https://host/ "_s;
    QTest::newRow("unchanged") << u"https://host"_s << u"https://host"_s;
}

void TestKakaoPhpService::initAddress()
{
    QFETCH(QString, given);
    QFETCH(QString, stored);

    KakaoPhpService service;
    service.init(apiKey, given, true);
    QCOMPARE(service.serverUrl(), stored);
    QVERIFY(service.enabled());
    // Without the third argument polling is off, so a second init() also withdraws an earlier
    // permission.
    service.init(apiKey, given);
    QVERIFY(!service.enabled());
}

// "nextSince" is the last id taken over: as a number it is what lastId() must return, and as text
// it is the "since_id" of the following poll. "0" means that nothing was taken.
void TestKakaoPhpService::poll_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QStringList>("handed");
    QTest::addColumn<QString>("nextSince");

    QTest::newRow("two messages") << json(R"({"ok":true,"messages":[{"id":7,"utterance":"/start"},)"
                                          R"({"id":8,"utterance":"안녕"}]})")
                                  << QStringList{u"7||/start"_s, u"8||안녕"_s} << u"8"_s;
    // Only the user id and the utterance show up in the collected text; the other keys must be
    // accepted without upsetting the message.
    QTest::newRow("every key") << json(R"({"ok":true,"messages":[{"id":3,"user_id":"u-1","user_key":"k",)"
                                       R"("received_at":"2026-01-02 10:00:00","utterance":"재고"}]})")
                               << QStringList{u"3|u-1|재고"_s} << u"3"_s;
    // A poll needs status 200 as well as "ok", so the message in this body is left for a later
    // poll.
    QTest::newRow("status 500") << json(R"({"ok":true,"messages":[{"id":7}]})", 500) << QStringList{} << u"0"_s;
    QTest::newRow("ok false") << json(R"({"ok":false,"messages":[{"id":7}]})") << QStringList{} << u"0"_s;
    QTest::newRow("not JSON") << json("<html>") << QStringList{} << u"0"_s;
    QTest::newRow("no messages") << json(R"({"ok":true})") << QStringList{} << u"0"_s;
    // The fraction is cut off, not rounded: 7.9 becomes 7, where rounding would give 8 and skip a
    // real message 8.
    QTest::newRow("fractional id") << json(R"({"ok":true,"messages":[{"id":7.9,"utterance":"a"}]})")
                                   << QStringList{u"7||a"_s} << u"7"_s;
    // Reading stops at the first malformed entry. 7 is handed on, "8" is text and ends the walk,
    // and 9 is not reached. The last id stays 7, so the next poll asks for everything above 7
    // again instead of losing 8.
    QTest::newRow("id not a number holds up the rest")
        << json(R"({"ok":true,"messages":[{"id":7},{"id":"8"},{"id":9}]})") << QStringList{u"7||"_s} << u"7"_s;
    QTest::newRow("no id") << json(R"({"ok":true,"messages":[{"utterance":"a"}]})") << QStringList{} << u"0"_s;
    // The first entry is already malformed, so the well-formed 8 behind it is held back too and
    // the last id stays 0.
    QTest::newRow("user key not text") << json(R"({"ok":true,"messages":[{"id":7,"user_key":5},{"id":8}]})")
                                       << QStringList{} << u"0"_s;
    // Fields that the collected text does not show are still checked for their type: 6 gets
    // through and 7 stops the walk.
    QTest::newRow("received at not text")
        << json(R"({"ok":true,"messages":[{"id":6},{"id":7,"received_at":1}]})") << QStringList{u"6||"_s} << u"6"_s;
    QTest::newRow("messages not a list") << json(R"({"ok":true,"messages":{"id":7}})") << QStringList{} << u"0"_s;
}

void TestKakaoPhpService::poll()
{
    QFETCH(Answer, answer);
    QFETCH(QStringList, handed);
    QFETCH(QString, nextSince);

    KakaoPhpService service;
    service.init(apiKey, relay());
    QStringList got;
    collectInto(service, got);
    // The second answer is an empty queue, so the second poll serves only to show which "since_id"
    // the first one left behind.
    m_fake.script({answer, json(R"({"ok":true,"messages":[]})")});

    // A bad answer must not surface as an exception: waitFor() would rethrow it and fail the row.
    QCoro::waitFor(service.poll());
    QCOMPARE(got, handed);
    QCOMPARE(service.lastId(), nextSince.toLongLong());
    QCoro::waitFor(service.poll());
    QCOMPARE(got, handed);

    QCOMPARE(m_fake.requests.size(), 2);
    const Request& first = m_fake.requests.first();
    QCOMPARE(first.method, QByteArray("GET"));
    // A new service starts from 0 and asks for at most 20 messages at a time.
    QCOMPARE(first.path, QByteArray("/relay/api.php?action=poll&since_id=0&limit=20"));
    QVERIFY(first.body.isEmpty());
    verifyRelayHeaders(first);
    QCOMPARE(sinceId(m_fake.requests.last()), nextSince);
}

void TestKakaoPhpService::messagesSentAgainAreNotHandedTwice()
{
    KakaoPhpService service;
    service.init(apiKey, relay());
    QStringList got;
    collectInto(service, got);
    // A relay that ignores "since_id" answers with the whole queue each time.
    m_fake.script({json(R"({"ok":true,"messages":[{"id":7,"utterance":"a"},{"id":8,"utterance":"b"}]})"),
                   json(R"({"ok":true,"messages":[{"id":7,"utterance":"a"},{"id":8,"utterance":"b"},)"
                        R"({"id":9,"utterance":"c"}]})")});
    QCoro::waitFor(service.poll());
    QCoro::waitFor(service.poll());
    // After the first poll the last id is 8, so of the second answer's 7, 8 and 9 only 9 is handed
    // on. The outer parentheses keep the macro from splitting the list at its commas.
    QCOMPARE(got, (QStringList{u"7||a"_s, u"8||b"_s, u"9||c"_s}));
    QCOMPARE(service.lastId(), 9);
}

void TestKakaoPhpService::overlappingPollsHandEachMessageOnce()
{
    KakaoPhpService service;
    service.init(apiKey, relay());
    QStringList got;
    collectInto(service, got);
    // The first request is kept waiting until answerHeld(), which holds the poll open for as long
    // as the test needs.
    m_fake.script({Fakes::hold(), json(R"({"ok":true,"messages":[]})")});

    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
    // being awaited.
    service.poll();
    // Only when the request has reached the server is the first poll sure to be in progress, so
    // the next calls really overlap it.
    QTRY_COMPARE(m_fake.heldCount(), 1);
    // Ticks while the relay is slow.
    service.poll();
    service.poll();
    QVERIFY(m_fake.answerHeld(json(R"({"ok":true,"messages":[{"id":7,"utterance":"a"},{"id":8,"utterance":"b"}]})")));
    QTRY_COMPARE(got, (QStringList{u"7||a"_s, u"8||b"_s}));

    // Once the slow poll has ended, a new one must go out again; a service still thinking itself
    // busy would send nothing.
    QCoro::waitFor(service.poll());
    QCOMPARE(got.size(), 2);
    // Four calls to poll() but two requests: the two made during the wait sent nothing.
    QCOMPARE(m_fake.requests.size(), 2);
    QCOMPARE(sinceId(m_fake.requests.last()), u"8"_s);
}

void TestKakaoPhpService::pollingRunsUntilStopped()
{
    KakaoPhpService::timing().pollInterval = 10ms;
    // A relay that keeps its queue and answers what lies above "since_id".
    QList<int> queue{1, 2, 3};
    // The handler refers to the local queue, so it is taken away again at the end of the test,
    // before the queue goes. Changes to the queue show in the next answer.
    m_fake.setHandler([&queue](const Request& request) {
        QByteArrayList items;
        for (int id : queue)
            if (id > sinceId(request).toInt())
                items << "{\"id\":" + QByteArray::number(id) + ",\"utterance\":\"m" + QByteArray::number(id) + "\"}";
        return json("{\"ok\":true,\"messages\":[" + items.join(',') + "]}");
    });
    // Requests of earlier tests would otherwise count towards the numbers checked below.
    m_fake.requests.clear();

    KakaoPhpService service;
    service.init(apiKey, relay(), true);
    QStringList got;
    collectInto(service, got);
    service.startPolling();
    QVERIFY(service.isPolling());
    QTRY_COMPARE(got, (QStringList{u"1||m1"_s, u"2||m2"_s, u"3||m3"_s}));
    // The last id is 3 by now, so 4 alone lies above it and is handed on once.
    queue << 4;
    QTRY_COMPARE(got.size(), 4);
    QCOMPARE(got.last(), u"4||m4"_s);
    // The timer has to go on asking, whether or not there is anything new.
    QTRY_VERIFY(m_fake.requests.size() >= 4);

    // Starting again restarts rather than adding a second timer.
    service.startPolling();
    QVERIFY(service.isPolling());
    // One stop must be enough after two starts. A leftover second timer would go on sending and
    // change the count taken below.
    service.stopPolling();
    QVERIFY(!service.isPolling());
    QTest::qWait(50); // a request already on its way still arrives
    const qsizetype count = m_fake.requests.size();
    // A message that a live timer would fetch: at an interval of 10ms, the 100ms wait leaves room
    // for several polls.
    queue << 5;
    QTest::qWait(100);
    QCOMPARE(m_fake.requests.size(), count);
    QCOMPARE(got.size(), 4);
    m_fake.setHandler({});
}

// Each row takes away one condition for polling and keeps the other, so neither is enough alone.
void TestKakaoPhpService::pollingNotAllowed_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("not enabled") << apiKey << false;
    QTest::newRow("no key") << QString() << true;
}

void TestKakaoPhpService::pollingNotAllowed()
{
    QFETCH(QString, key);
    QFETCH(bool, enabled);

    KakaoPhpService::timing().pollInterval = 10ms;
    m_fake.script({json(R"({"ok":true,"messages":[{"id":1}]})")});
    KakaoPhpService service;
    // Polling first runs with everything allowed, so that the later silence can only come from the
    // second start.
    service.init(apiKey, relay(), true);
    service.startPolling();
    QVERIFY(service.isPolling());
    QTRY_VERIFY(!m_fake.requests.isEmpty());

    // Starting again with polling not allowed stops the running timer.
    service.init(key, relay(), enabled);
    service.startPolling();
    QVERIFY(!service.isPolling());
    // Lets a request already under way arrive before the list is cleared; after that, a single new
    // entry means the timer still runs.
    QTest::qWait(50);
    m_fake.requests.clear();
    QTest::qWait(100);
    QVERIFY(m_fake.requests.isEmpty());
}

void TestKakaoPhpService::sharedInstance()
{
    KakaoPhpService& first = KakaoPhpService::instance();
    QCOMPARE(&KakaoPhpService::instance(), &first);
    // The other tests use services of their own, so the shared one has had no init() and must
    // still be without settings and idle.
    QVERIFY(!first.isConfigured());
    QVERIFY(!first.isPolling());
    // The text names the message's id and utterance and leaves out the user id.
    QCOMPARE((KakaoPhpMessage{12, u"u"_s, u"견적서"_s}.toString()), u"[KakaoPhp #12] 견적서"_s);
}

// Runs on a QCoreApplication, which gives the event loop that the network and timers need without
// requiring a display.
QTEST_GUILESS_MAIN(TestKakaoPhpService)
#include "test_kakao_php_service.moc"
