// PlayMCP notices against a fake PlayMCP server on 127.0.0.1: the JSON-RPC exchange and its headers, the session,
// the choice of the memo tool, the answers of one request, and the single token renewal with the stored tokens.
#include "core/errors.h"
#include "db/db_helper.h"
#include "fakes/fake_http_server.h"
#include "services/http_client.h"
#include "services/messengers/kakao_play_mcp_service.h"
#include "support/test_support.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using TestSupport::wait;

namespace {
using Fakes::Answer;
using Fakes::Request;

const QString notice = u"📄 문서가 등록되었습니다. 앱 → 견적관리에서 확인하세요."_s;
const QByteArray refreshPath = "/api/v1/auths/tokens:refresh";

// A task's end as a value, so that a test can compare it after the wait. On success text stays
// empty, which lets the data rows use an empty error to mean no failure.
struct Outcome {
    bool failed = false;
    QString text; // the error's message
};

// The task is taken by value so that the coroutine frame owns it while it is suspended. Only
// AppError becomes an outcome; an exception of another type passes through to the caller of run().
QCoro::Task<Outcome> settle(QCoro::Task<> task)
{
    Outcome outcome;
    try {
        co_await std::move(task);
    } catch (const AppError& error) {
        outcome.failed = true;
        outcome.text = error.message();
    }
    co_return outcome;
}

Outcome run(QCoro::Task<> task)
{
    // waitFor spins an event loop until the task ends, so network replies and timers are still
    // handled while the test function blocks here.
    return QCoro::waitFor(settle(std::move(task)));
}

Answer json(const QByteArray& body, int status = 200)
{
    return {status, body};
}

QByteArray methodOf(const Request& request)
{
    // A body that is not a JSON object, or one without a method, gives an empty array here rather
    // than an error.
    return QJsonDocument::fromJson(request.body).object().value(u"method"_s).toString().toUtf8();
}

// A PlayMCP server that knows one valid access token.
struct FakePlayMcp {
    // Compared as the whole header value "Bearer " plus this token. Setting it to a token the
    // client does not hold makes the server refuse that client.
    QByteArray validToken = "acc-1";
    // Raw JSON text that is spliced into the tools/list answer, so it must be a complete array.
    QByteArray tools = R"([{"name":"send_message","description":"카카오톡 메시지 보내기"}])";
    // Sent with the initialize answer alone. Clearing the list turns this into a server that works
    // without sessions.
    QList<QPair<QByteArray, QByteArray>> sessionHeader{{"Mcp-Session-Id", "s-1"}};
    // Given to every renewal request, whatever refresh token it carries; renewal() checks the
    // request body itself.
    Answer refresh = json(R"({"accessToken":{"tokenValue":"acc-2"},"refreshToken":{"tokenValue":"ref-2"}})");
    Answer invalidToken = json(R"({"error":"expired"})", 401);

    Answer operator()(const Request& request) const
    {
        // This comes before the token check because a renewal carries no Authorization header and
        // would otherwise be answered with invalidToken.
        if (request.path == refreshPath)
            return refresh;
        if (request.header("Authorization") != "Bearer " + validToken)
            return invalidToken;
        const QByteArray method = methodOf(request);
        if (method == "initialize")
            return {200, R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"2025-03-26"}})", Answer::Reply,
                    "application/json", sessionHeader};
        // A JSON-RPC notification has no id and gets no result, so it is accepted with 202 and an
        // empty body.
        if (method == "notifications/initialized")
            return json({}, 202);
        if (method == "tools/list")
            return json(R"({"jsonrpc":"2.0","id":2,"result":{"tools":)" + tools + "}}");
        // Every remaining method is answered as a successful tool call. The ids in these answers
        // are fixed: a later call with id 4 is still answered with id 3, and the tests expect it
        // to succeed.
        return json(R"({"jsonrpc":"2.0","id":3,"result":{"content":[{"type":"text","text":"ok"}]}})");
    }
};

// What each request was: the JSON-RPC method, or "refresh".
QByteArrayList exchange(const QList<Request>& requests)
{
    // The list keeps the order of the recorded requests, so comparing it checks the number of
    // requests and their sequence at once.
    QByteArrayList out;
    for (const Request& request : requests)
        out << (request.path == refreshPath ? QByteArray("refresh") : methodOf(request));
    return out;
}

// Settings with every other messenger filled in, so a renewal that touched them would show.
MessengerSettings settingsWith(const QString& access, const QString& refresh, bool notify = true)
{
    MessengerSettings s;
    s.telegram_bot_token = u"tg-token"_s;
    s.telegram_chat_id = u"42"_s;
    s.telegram_enabled = true;
    s.kakao_relay_token = u"relay-token"_s;
    s.kakao_enabled = true;
    s.kakao_direct_access_token = u"direct-token"_s;
    s.kakao_direct_notify = true;
    s.kakao_direct_port = 18181;
    s.kakao_php_server_url = u"https://relay.example/kakao_relay"_s;
    s.kakao_php_api_key = u"php-key"_s;
    s.kakao_php_enabled = true;
    s.kakao_play_mcp_access_token = access;
    s.kakao_play_mcp_refresh_token = refresh;
    s.kakao_play_mcp_notify = notify;
    return s;
}

MessengerSettings stored()
{
    // A missing record becomes default settings, so a lost row shows up as a difference in the
    // comparison instead of stopping the helper.
    return wait(DbHelper::getMessengerSettings()).value_or(MessengerSettings{});
}
} // namespace

// The service keeps its session, chosen tool, request ids and timing for the whole process, so the
// tests are not independent by themselves. Qt Test runs the slots in the order of declaration, and
// init() runs before every test function and every data row to put the shared state back.
class TestKakaoPlayMcpService : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_documents.use());
        QVERIFY(m_fake.start());
        // The address is known once the fake server has started. The service follows later changes
        // of this variable too, which the last test uses to point it at a closed port.
        qputenv("QUORVAN_PLAYMCP_URL", m_fake.url().toUtf8());
    }
    void init()
    {
        // This drops the remembered session and tool, without which a test would begin with
        // tools/call where it expects initialize. The request ids keep counting, which is why
        // exact ids are checked only in the first test and after a renewal.
        KakaoPlayMcpService::forgetSession();
        m_fake.setHandler(FakePlayMcp{});
        m_fake.requests.clear();
        // Written anew each time because renewal() replaces the stored tokens and nothingSent()
        // deletes the record.
        wait(DbHelper::saveMessengerSettings(settingsWith(u"acc-1"_s, u"ref-1"_s)));
    }
    void cleanupTestCase()
    {
        // The product's waits stay as they are meant to be.
        QCOMPARE(KakaoPlayMcpService::Timing{}.requestTimeout, 20s);
        QCOMPARE(KakaoPlayMcpService::Timing{}.initializedTimeout, 5s);
        QCOMPARE(KakaoPlayMcpService::Timing{}.refreshTimeout, 15s);
    }

    // First: the exact request ids assume a process that has made no request yet.
    void firstNoticeOpensTheSessionAndLaterOnesReuseIt();
    void serverWithoutSessionInitializesEveryTime();
    void memoTool_data();
    void memoTool();
    void noMemoTool();
    void answers_data();
    void answers();
    void renewal_data();
    void renewal();
    void nothingSent_data();
    void nothingSent();
    void sendNotificationNeverFailsNorHoldsUp();

private:
    TestSupport::FreshDocumentsDir m_documents;
    Fakes::ScriptedHttpServer m_fake;
};

void TestKakaoPlayMcpService::firstNoticeOpensTheSessionAndLaterOnesReuseIt()
{
    // sendNotification takes the token from the stored settings and swallows delivery failures, so
    // the absence of a failure says little here; the recorded exchange is what shows that the
    // notice went out.
    const Outcome outcome = run(KakaoPlayMcpService::sendNotification(notice));
    QVERIFY(!outcome.failed);

    const QList<Request>& requests = m_fake.requests;
    QCOMPARE(exchange(requests),
             (QByteArrayList{"initialize", "notifications/initialized", "tools/list", "tools/call"}));
    for (const Request& request : requests) {
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray("/mcp"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer acc-1"));
    }
    // Bodies are compared byte for byte, so the order of the keys counts. It is not the
    // alphabetical order in which QJsonObject writes its keys, so building the body from one would
    // break this check.
    QCOMPARE(requests[0].body, QByteArray(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":)"
                                          R"({"protocolVersion":"2025-03-26","clientInfo":)"
                                          R"({"name":"ZelvoAI","version":"1.0.0"},"capabilities":{}}})"));
    // The session id arrives with the answer to this very request, so it can be sent from the
    // second request on.
    QVERIFY(!requests[0].hasHeader("Mcp-Session-Id"));
    QCOMPARE(requests[0].header("Accept"), QByteArray("application/json, text/event-stream"));
    // The notification has no id and uses none up, so initialize has 1, tools/list has 2 and
    // tools/call has 3.
    QCOMPARE(requests[1].body, QByteArray(R"({"jsonrpc":"2.0","method":"notifications/initialized"})"));
    QCOMPARE(requests[1].header("Mcp-Session-Id"), QByteArray("s-1"));
    QVERIFY(!requests[1].hasHeader("Accept"));
    QCOMPARE(requests[2].body, QByteArray(R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})"));
    QCOMPARE(requests[3].body, QByteArray(R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":)"
                                          R"({"name":"send_message","arguments":{"text":")" +
                                          notice.toUtf8() + "\"}}}"));
    // mid(2) leaves tools/list and tools/call, the two requests that both carry the session and
    // expect an answer.
    for (const Request& request : requests.mid(2)) {
        QCOMPARE(request.header("Mcp-Session-Id"), QByteArray("s-1"));
        QCOMPARE(request.header("Accept"), QByteArray("application/json, text/event-stream"));
    }

    // The session and the tool are remembered: the next notice is a single call with the next id.
    m_fake.requests.clear();
    QVERIFY(!run(KakaoPlayMcpService::sendNotification(u"두 번째"_s)).failed);
    QCOMPARE(exchange(m_fake.requests), QByteArrayList{"tools/call"});
    QCOMPARE(m_fake.requests[0].body, QByteArray(R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":)"
                                                 R"({"name":"send_message","arguments":{"text":"두 번째"}}})"));
    QCOMPARE(KakaoPlayMcpService::sessionId(), u"s-1"_s);
}

void TestKakaoPlayMcpService::serverWithoutSessionInitializesEveryTime()
{
    FakePlayMcp server;
    server.sessionHeader.clear();
    m_fake.setHandler(server);

    // sendToMyChat is given its access token directly, so this test does not depend on the stored
    // one.
    QVERIFY(!run(KakaoPlayMcpService::sendToMyChat(u"acc-1"_s, notice)).failed);
    QCOMPARE(exchange(m_fake.requests),
             (QByteArrayList{"initialize", "notifications/initialized", "tools/list", "tools/call"}));
    for (const Request& request : m_fake.requests)
        QVERIFY(!request.hasHeader("Mcp-Session-Id"));
    QVERIFY(!KakaoPlayMcpService::sessionId());

    // The tool is remembered; a new tools list would open a session again.
    m_fake.requests.clear();
    // Without a session id the call still goes straight to the tool, because a remembered tool is
    // enough to skip the opening steps.
    QVERIFY(!run(KakaoPlayMcpService::sendToMyChat(u"acc-1"_s, notice)).failed);
    QCOMPARE(exchange(m_fake.requests), QByteArrayList{"tools/call"});
    m_fake.requests.clear();
    // fetchToolsList asks the server even when a tool is remembered, and with no session id to
    // reuse it has to initialize first.
    QCOMPARE(QCoro::waitFor(KakaoPlayMcpService::fetchToolsList(u"acc-1"_s)).size(), 1);
    QCOMPARE(exchange(m_fake.requests), (QByteArrayList{"initialize", "notifications/initialized", "tools/list"}));
}

void TestKakaoPlayMcpService::memoTool_data()
{
    QTest::addColumn<QByteArray>("tools");
    QTest::addColumn<QString>("chosen"); // empty: none

    // "send_message" contains "me" at the start of "message", so it is taken although "memo"
    // further down the list looks like the better match.
    QTest::newRow("\"me\" inside a word comes first")
        << QByteArray(R"([{"name":"send_message"},{"name":"memo"}])") << u"send_message"_s;
    // Neither name contains "me", so the description decides: the second tool mentions the chat
    // with oneself, the first a list of friends.
    QTest::newRow("by description") << QByteArray(R"([{"name":"kakao_talk_friends","description":"친구 목록"},)"
                                                  R"({"name":"kakao_talk_send","description":"나와의 채팅방에 전송"}])")
                                    << u"kakao_talk_send"_s;
    // Matching ignores case, but the name comes back as the server spelled it, since it is sent
    // back in tools/call.
    QTest::newRow("capitals") << QByteArray(R"([{"name":"Calendar"},{"name":"TALK_ME"}])") << u"TALK_ME"_s;
    QTest::newRow("none matches: the first")
        << QByteArray(R"([{"name":"kakao_talk","description":"카카오톡"}])") << u"kakao_talk"_s;
    // The fallback looks at the first entry alone. That one has no name, so the result is none
    // although the second entry has one.
    QTest::newRow("none matches, first without a name")
        << QByteArray(R"([{"description":"카카오톡"},{"name":"kakao_talk"}])") << QString();
    QTest::newRow("empty list") << QByteArray("[]") << QString();
}

void TestKakaoPlayMcpService::memoTool()
{
    QFETCH(QByteArray, tools);
    QFETCH(QString, chosen);

    const std::optional<QString> tool = KakaoPlayMcpService::chooseMemoTool(QJsonDocument::fromJson(tools).array());
    QCOMPARE(tool.value_or(QString()), chosen);
    // value_or() makes no tool and an empty tool name look the same; this line tells them apart.
    QCOMPARE(tool.has_value(), !chosen.isEmpty());
}

void TestKakaoPlayMcpService::noMemoTool()
{
    FakePlayMcp server;
    server.tools = "[]";
    m_fake.setHandler(server);

    // The empty list relies on init() having forgotten the tool of earlier tests; a remembered one
    // would be called without asking for the list.
    const Outcome outcome = run(KakaoPlayMcpService::sendToMyChat(u"acc-1"_s, notice));
    QVERIFY(outcome.failed);
    QCOMPARE(outcome.text,
             u"나와의 채팅방 도구를 찾을 수 없습니다.\nPlayMCP 도구함에 카카오톡 서버가 추가되어 있는지 확인하세요."_s);
    QVERIFY(!exchange(m_fake.requests).contains("tools/call"));
}

void TestKakaoPlayMcpService::answers_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("error");     // empty: no failure
    QTest::addColumn<QByteArray>("result"); // the result as compact JSON; empty: none

    // The error text is cut by characters, not bytes. The body has 300 characters in 500 bytes,
    // and its first 150 characters are 100 Hangul syllables and 50 times x; 150 bytes would hold
    // just 50 syllables.
    const QString longBody = QString(u"가"_s).repeated(100) + QString(u"x"_s).repeated(200);
    QTest::newRow("result") << json(R"({"jsonrpc":"2.0","id":3,"result":{"content":[]}})") << QString()
                            << QByteArray(R"({"content":[]})");
    // A result of another JSON type counts as no result, not as a failure.
    QTest::newRow("result not an object")
        << json(R"({"jsonrpc":"2.0","id":3,"result":[1]})") << QString() << QByteArray();
    QTest::newRow("accepted") << json({}, 202) << QString() << QByteArray();
    QTest::newRow("empty body") << json({}) << QString() << QByteArray();
    QTest::newRow("error with message") << json(R"({"jsonrpc":"2.0","id":3,"error":{"code":-32602,"message":"bad"}})")
                                        << u"MCP 오류: bad"_s << QByteArray();
    QTest::newRow("error as text") << json(R"({"jsonrpc":"2.0","id":3,"error":"oops"})") << u"MCP 오류: oops"_s
                                   << QByteArray();
    // Without a message the error object itself is shown, in a short form with no quotes around
    // its keys.
    QTest::newRow("error without message")
        << json(R"({"jsonrpc":"2.0","id":3,"error":{"code":-1}})") << u"MCP 오류: {code: -1}"_s << QByteArray();
    // A 401 gives a fixed text and leaves the body out, unlike the 500 rows below, which quote it.
    QTest::newRow("expired") << json(R"({"error":"invalid_token"})", 401) << u"401: 액세스 토큰이 만료되었습니다."_s
                             << QByteArray();
    QTest::newRow("500 with a long body")
        << json(longBody.toUtf8(), 500) << u"MCP 오류 (500): "_s + longBody.left(150) << QByteArray();
    QTest::newRow("500 with a short body") << json("down", 500) << u"MCP 오류 (500): down"_s << QByteArray();
    // Servers may answer as an event stream; the answer is the data of its event.
    QTest::newRow("event stream")
        << Answer{200, "event: message\r\ndata: {\"jsonrpc\":\"2.0\",\"id\":3,\"result\":{\"content\":[]}}\r\n\r\n",
                  Answer::Reply, "text/event-stream"}
        << QString() << QByteArray(R"({"content":[]})");
    // The first event is a notification with no id and must be passed over. The second spreads its
    // JSON over two data lines, which have to be joined before parsing. This row also uses bare
    // line feeds and a content type with a charset, where the row above has CRLF and none.
    QTest::newRow("event stream with a notification first")
        << Answer{200,
                  "data: {\"jsonrpc\":\"2.0\",\"method\":\"notifications/progress\"}\n\n"
                  "data: {\"jsonrpc\":\"2.0\",\"id\":3,\n"
                  "data: \"error\":{\"message\":\"bad\"}}\n\n",
                  Answer::Reply, "text/event-stream; charset=utf-8"}
        << u"MCP 오류: bad"_s << QByteArray();
}

void TestKakaoPlayMcpService::answers()
{
    QFETCH(Answer, answer);
    QFETCH(QString, error);
    QFETCH(QByteArray, result);

    // The session id is taken from any answer that carries one, whatever its status.
    answer.headers = {{"mcp-session-id", "s-9"}};
    // Every request gets the same answer, so the test can call post() directly without opening a
    // session first.
    m_fake.setHandler([answer](const Request&) { return answer; });

    struct Got {
        Outcome outcome;
        std::optional<QJsonObject> result;
    };
    Got got;
    const QByteArray message = R"({"jsonrpc":"2.0","id":3,"method":"tools/call"})";
    // The lambda captures nothing because a coroutine's captures live in the lambda object and not
    // in its frame, while parameters are kept in the frame. The reference to got stays valid since
    // run() returns after the task has ended.
    got.outcome = run([](Got& into, QByteArray body) -> QCoro::Task<> {
        // When post() throws, this assignment does not happen and the result stays empty, as the
        // error rows expect.
        into.result = co_await KakaoPlayMcpService::post(u"acc-1"_s, body);
    }(got, message));

    QCOMPARE(got.outcome.text, error);
    QCOMPARE(got.outcome.failed, !error.isEmpty());
    QCOMPARE(got.result ? QJsonDocument(*got.result).toJson(QJsonDocument::Compact) : QByteArray(), result);
    QCOMPARE(KakaoPlayMcpService::sessionId(), u"s-9"_s);
    QCOMPARE(m_fake.requests.size(), 1);
    QCOMPARE(m_fake.requests[0].body, message);
    QCOMPARE(m_fake.requests[0].header("Accept"), QByteArray("application/json, text/event-stream"));
}

void TestKakaoPlayMcpService::renewal_data()
{
    QTest::addColumn<Answer>("invalidToken"); // what the server says to the stored token
    QTest::addColumn<QString>("storedRefresh");
    QTest::addColumn<Answer>("refresh");
    QTest::addColumn<QByteArray>("validToken");
    QTest::addColumn<QString>("error"); // empty: the notice went out
    QTest::addColumn<QByteArrayList>("exchange");
    QTest::addColumn<QString>("access");    // stored afterwards
    QTest::addColumn<QString>("refreshed"); // stored afterwards

    const Answer expired = json(R"({"error":"expired"})", 401);
    const Answer renewed = json(R"({"accessToken":{"tokenValue":"acc-2"},"refreshToken":{"tokenValue":"ref-2"}})");
    // The first initialize is refused with 401, the token is renewed, and then the whole opening
    // is repeated with the new token.
    const QByteArrayList retried{"initialize", "refresh",   "initialize", "notifications/initialized",
                                 "tools/list", "tools/call"};
    // The retried initialize is refused as well, and the exchange ends there without a second
    // refresh.
    const QByteArrayList gaveUp{"initialize", "refresh", "initialize"};
    const QString expiredText = u"401: 액세스 토큰이 만료되었습니다."_s;

    QTest::newRow("renewed and sent again")
        << expired << u"ref-1"_s << renewed << QByteArray("acc-2") << QString() << retried << u"acc-2"_s << u"ref-2"_s;
    QTest::newRow("renewal without a refresh token keeps the old one")
        << expired << u"ref-1"_s << json(R"({"accessToken":{"tokenValue":"acc-2"}})") << QByteArray("acc-2")
        << QString() << retried << u"acc-2"_s << u"ref-1"_s;
    // The server accepts acc-3 but the renewal hands out acc-2, so the retry fails too. The
    // renewed pair is stored all the same.
    QTest::newRow("expired again: one renewal only")
        << expired << u"ref-1"_s << renewed << QByteArray("acc-3") << expiredText << gaveUp << u"acc-2"_s << u"ref-2"_s;
    QTest::newRow("renewal refused") << expired << u"ref-1"_s << json(R"({"error":"invalid_grant"})", 400)
                                     << QByteArray("acc-2") << u"토큰 갱신 실패 (400)"_s
                                     << QByteArrayList{"initialize", "refresh"} << u"acc-1"_s << u"ref-1"_s;
    // The answer does carry ref-2, but without an access token nothing of it is stored and both
    // old tokens remain.
    QTest::newRow("renewal without an access token")
        << expired << u"ref-1"_s << json(R"({"refreshToken":{"tokenValue":"ref-2"}})") << QByteArray("acc-2")
        << u"갱신된 액세스 토큰이 없습니다."_s << QByteArrayList{"initialize", "refresh"} << u"acc-1"_s << u"ref-1"_s;
    // With nothing to renew from, the original expiry error is reported and no refresh request is
    // made.
    QTest::newRow("no refresh token stored") << expired << QString() << renewed << QByteArray("acc-2") << expiredText
                                             << QByteArrayList{"initialize"} << u"acc-1"_s << QString();
    QTest::newRow("other failure: no renewal")
        << json("server down", 500) << u"ref-1"_s << renewed << QByteArray("acc-2") << u"MCP 오류 (500): server down"_s
        << QByteArrayList{"initialize"} << u"acc-1"_s << u"ref-1"_s;
}

void TestKakaoPlayMcpService::renewal()
{
    QFETCH(Answer, invalidToken);
    QFETCH(QString, storedRefresh);
    QFETCH(Answer, refresh);
    QFETCH(QByteArray, validToken);
    QFETCH(QString, error);
    // This local variable hides the helper function of the same name, hence the :: in the
    // comparison below.
    QFETCH(QByteArrayList, exchange);
    QFETCH(QString, access);
    QFETCH(QString, refreshed);

    const MessengerSettings before = settingsWith(u"acc-1"_s, storedRefresh);
    wait(DbHelper::saveMessengerSettings(before));
    FakePlayMcp server;
    server.invalidToken = invalidToken;
    server.refresh = refresh;
    server.validToken = validToken;
    m_fake.setHandler(server);

    // deliverNotification passes its error on, so the rows can compare the text that
    // sendNotification would swallow.
    const Outcome outcome = run(KakaoPlayMcpService::deliverNotification(notice));
    QCOMPARE(outcome.text, error);
    QCOMPARE(outcome.failed, !error.isEmpty());
    QCOMPARE(::exchange(m_fake.requests), exchange);

    for (const Request& request : m_fake.requests) {
        if (request.path != refreshPath)
            continue;
        QCOMPARE(request.method, QByteArray("POST"));
        // ref-1 can be fixed here because the one row that stores no refresh token sends no
        // renewal.
        QCOMPARE(request.body, QByteArray(R"({"refreshToken":"ref-1"})"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        QVERIFY(!request.hasHeader("Authorization"));
    }
    // After a renewal the session starts afresh and the ids go on from 10.
    const qsizetype renewedAt = exchange.indexOf("refresh");
    if (exchange.contains("tools/list")) {
        QVERIFY(!m_fake.requests[renewedAt + 1].hasHeader("Mcp-Session-Id"));
        QCOMPARE(m_fake.requests[renewedAt + 1].header("Authorization"), QByteArray("Bearer acc-2"));
        QVERIFY(m_fake.requests[renewedAt + 3].body.contains("\"id\":10,"));
        QVERIFY(m_fake.requests[renewedAt + 4].body.contains("\"id\":11,"));
        QVERIFY(m_fake.requests[renewedAt + 4].body.contains(notice.toUtf8()));
    }

    // Starting from the full earlier settings and changing just the two tokens makes the
    // comparison fail if a renewal alters a field of another messenger.
    MessengerSettings expected = before;
    expected.kakao_play_mcp_access_token = access;
    expected.kakao_play_mcp_refresh_token = refreshed;
    QCOMPARE(stored().toMap(), expected.toMap());

    // sendNotification swallows the same failure.
    wait(DbHelper::saveMessengerSettings(before));
    // Together with the restored tokens this makes the second run start from the same state as the
    // first.
    KakaoPlayMcpService::forgetSession();
    QVERIFY(!run(KakaoPlayMcpService::sendNotification(notice)).failed);
}

void TestKakaoPlayMcpService::nothingSent_data()
{
    QTest::addColumn<bool>("record");
    QTest::addColumn<QString>("access");
    QTest::addColumn<bool>("notify");

    QTest::newRow("no settings") << false << u"acc-1"_s << true;
    QTest::newRow("notices off") << true << u"acc-1"_s << false;
    QTest::newRow("no access token") << true << QString() << true;
}

void TestKakaoPlayMcpService::nothingSent()
{
    QFETCH(bool, record);
    QFETCH(QString, access);
    QFETCH(bool, notify);

    // init() has stored a record that would allow sending, so it has to go before the row's own
    // state is set up.
    TestSupport::execSql(u"DELETE FROM messenger_settings"_s);
    if (record)
        wait(DbHelper::saveMessengerSettings(settingsWith(access, u"ref-1"_s, notify)));
    QVERIFY(!run(KakaoPlayMcpService::deliverNotification(notice)).failed);
    QVERIFY(!run(KakaoPlayMcpService::sendNotification(notice)).failed);
    // Checked after both calls, so it covers both: in these states the service returns quietly
    // without contacting the server.
    QVERIFY(m_fake.requests.isEmpty());
}

void TestKakaoPlayMcpService::sendNotificationNeverFailsNorHoldsUp()
{
    m_fake.setHandler([](const Request&) { return Fakes::hold(); });
    QCoro::Task<> task = KakaoPlayMcpService::sendNotification(notice);
    // The task is still pending after the call has returned, which shows that the caller is not
    // kept waiting for the server.
    QVERIFY(!task.isReady());
    // This runs the event loop until the request has reached the server; before that there is no
    // held request to answer.
    QTRY_COMPARE(m_fake.heldCount(), 1);
    QVERIFY(m_fake.answerHeld(json("down", 500)));
    QVERIFY(!run(std::move(task)).failed);

    // Nobody listening and a time-out end quietly as well.
    KakaoPlayMcpService::timing().requestTimeout = 50ms;
    m_fake.setHandler([](const Request&) { return Fakes::hang(); });
    QCOMPARE(run(KakaoPlayMcpService::deliverNotification(notice)).text, Http::timeoutText(50ms));
    QVERIFY(!run(KakaoPlayMcpService::sendNotification(notice)).failed);
    KakaoPlayMcpService::timing() = {};
    // Nothing is expected to listen on port 1, so the connection itself fails, a different path
    // from the time-out above.
    qputenv("QUORVAN_PLAYMCP_URL", "http://127.0.0.1:1");
    QVERIFY(run(KakaoPlayMcpService::deliverNotification(notice)).failed);
    QVERIFY(!run(KakaoPlayMcpService::sendNotification(notice)).failed);
    // initTestCase() sets the address just once and init() does not repeat it, so it is put back
    // here.
    qputenv("QUORVAN_PLAYMCP_URL", m_fake.url().toUtf8());
}

QTEST_GUILESS_MAIN(TestKakaoPlayMcpService)
#include "test_kakao_play_mcp_service.moc"
