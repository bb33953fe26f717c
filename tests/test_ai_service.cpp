// The provider client against a scripted fake provider on 127.0.0.1: the exact requests of each dialect, the
// replies, every failure message and Gemini's retries and fallbacks.
#include "core/errors.h"
#include "fakes/fake_http_server.h"
#include "services/ai/ai_service.h"

#include <QCoroTask>
#include <QRegularExpression>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {
// The non-ASCII last letter makes the expected headers depend on the key being sent as UTF-8. The
// failure and Gemini tests also search each outcome text for this value, so it must not be a
// string that could occur there by chance.
const QString apiKey = u"sk-SECRET-키"_s;

using Fakes::Answer;
using Fakes::drop;
using Fakes::hang;
using Fakes::Request;
using FakeProvider = Fakes::ScriptedHttpServer;

// Lets a test compare a success and a failure in the same way: `failed` says which of the two
// `text` holds.
struct Outcome {
    bool failed = false;
    QString text; // the reply, or the error's message
};

// Turns a thrown AppError into an ordinary value, so that the tests can check messages without try
// blocks of their own. Another exception type is not caught here and goes on to the caller. The
// task is taken by value, so it lives in this coroutine's frame for as long as it is awaited.
QCoro::Task<Outcome> settle(QCoro::Task<QString> task)
{
    Outcome outcome;
    try {
        // Awaited into a variable of its own: GCC 12 mishandles co_await inside an aggregate initializer.
        const QString text = co_await std::move(task);
        outcome.text = text;
    } catch (const AppError& error) {
        outcome.failed = true;
        outcome.text = error.message();
    }
    co_return outcome;
}

// Bridges from the coroutine to a plain test slot: waitFor runs an event loop until the task is
// done, which network replies need in order to arrive.
Outcome run(QCoro::Task<QString> task)
{
    return QCoro::waitFor(settle(std::move(task)));
}

// The key is set for each provider, so a row can also prove that it is not sent. An empty model
// makes the service choose its default for that provider.
AiSettings settings(const QString& provider, const QString& baseUrl, const QString& model = {})
{
    AiSettings s;
    s.provider = provider;
    s.api_key = apiKey;
    s.base_url = baseUrl;
    s.model = model;
    return s;
}

// The system entry's text appears in none of the expected bodies: a system message within the
// history is dropped, and the one given as an argument to chat() is sent instead. The quotation
// marks in the second entry check the JSON escaping.
QList<AiMessage> conversation()
{
    return {{u"system"_s, u"숨김"_s, false},
            {u"user"_s, u"견적서 \"작성\""_s, false},
            {u"assistant"_s, u"네"_s, false},
            {u"user"_s, u"다음"_s, false}};
}

Answer ok(const QByteArray& body)
{
    // The server announces another character set; the reply is read as UTF-8 all the same.
    return {200, body, Answer::Reply, "application/json; charset=iso-8859-1"};
}

// Builds a pattern that matches the whole message, with brackets, dots and braces taken literally.
// It lets fixed texts share the `pattern` column with the looser expressions that some rows need.
QString exactly(const QString& text)
{
    return u"^"_s + QRegularExpression::escape(text) + u"$"_s;
}

// Ends with an open bracket on purpose: each row appends its list of attempts and the closing
// bracket.
const QString overload = u"Gemini 서버 과부하 상태입니다. 잠시 후 다시 시도하세요.\n("_s;
} // namespace

// Each data-driven test loads the fake with answers, makes one chat() call through run(), then
// checks the outcome and the recorded requests. The fake and AiService::timing() are shared by all
// rows, so script() must come before the call, and init() puts the time limit back before each
// row.
class TestAiService : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The server must be listening before its address is read for the environment variable
        // below. Gemini calls take their address from that variable and not from the settings.
        QVERIFY(m_fake.start());
        qputenv("QUORVAN_GEMINI_API", m_fake.url().toUtf8());
        // Rows with three tries on up to five entries would otherwise wait for seconds between
        // tries. init() does not touch this value, so it holds for the whole run.
        AiService::timing().geminiRetryStep = 1ms;
    }
    // Runs before each data row as well, and so undoes the 300 ms that failures() and gemini()
    // set.
    void init() { AiService::timing().requestTimeout = 10s; }
    void cleanupTestCase()
    {
        // The product's waits stay as they are meant to be.
        QCOMPARE(AiService::Timing{}.requestTimeout, 60s);
        QCOMPARE(AiService::Timing{}.geminiRetryStep, 5s);
    }

    void dialects_data();
    void dialects();
    void failures_data();
    void failures();
    void gemini_data();
    void gemini();
    void testConnection();

private:
    // The request counts in the tests start from zero at each script() call. When a call makes
    // more requests than there are answers, the last answer is given again.
    FakeProvider m_fake;
};

void TestAiService::dialects_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("baseSuffix"); // appended to the fake's address; "-" stands for an unusable address
    QTest::addColumn<QString>("model");
    QTest::addColumn<QByteArray>("path");
    // Compared byte for byte, so the order of the keys and the absence of spaces are part of what
    // is tested.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArrayList>("headers"); // name=value; names compare without regard to case, as in HTTP
    QTest::addColumn<QByteArrayList>("absent");
    QTest::addColumn<QByteArray>("reply");

    const QByteArray history =
        "[{\"role\":\"user\",\"content\":\"견적서 "
        "\\\"작성\\\"\"},{\"role\":\"assistant\",\"content\":\"네\"},{\"role\":\"user\",\"content\":\"다음\"}]";
    // mid(1) drops the opening bracket of `history`, so that the system entry can go in front of
    // the user's first message within the same array.
    const QByteArray withSystem = R"([{"role":"system","content":"규칙"},)" + history.mid(1);
    const QByteArray key = apiKey.toUtf8();
    const QByteArray json = "content-type=application/json";

    // This dialect carries the system text in a field beside `messages`, so the row uses `history`
    // and not `withSystem`.
    QTest::newRow("claude") << u"claude"_s << u""_s << u"claude-x"_s << QByteArray("/v1/messages")
                            << QByteArray(R"({"model":"claude-x","max_tokens":1024,"system":"규칙","messages":)" +
                                          history + "}")
                            << QByteArrayList{"x-api-key=" + key, "anthropic-version=2023-06-01", json}
                            << QByteArrayList{"Authorization", "x-goog-api-key"}
                            << QByteArray(R"({"content":[{"type":"text","text":"답변 ✅"}]})");
    // The reply also lacks the `type` field of the row above: the text is accepted without it.
    QTest::newRow("claude default model")
        << u"claude"_s << u""_s << u""_s << QByteArray("/v1/messages")
        << QByteArray(R"({"model":"claude-sonnet-4-6","max_tokens":1024,"system":"규칙","messages":)" + history + "}")
        << QByteArrayList{json} << QByteArrayList{} << QByteArray(R"({"content":[{"text":"답변 ✅"}]})");
    const QByteArray openAiReply = R"({"choices":[{"message":{"role":"assistant","content":"답변 ✅"}}]})";
    const QByteArray openAiBody = R"({"model":"gpt-4o-mini","max_tokens":1024,"messages":)" + withSystem + "}";
    QTest::newRow("openai") << u"openai"_s << u""_s << u""_s << QByteArray("/v1/chat/completions") << openAiBody
                            << QByteArrayList{"Authorization=Bearer " + key, json}
                            << QByteArrayList{"x-api-key", "x-goog-api-key"} << openAiReply;
    // The base URL is used unchanged, so the path is asked for with a double slash.
    QTest::newRow("openai trailing slash") << u"openai"_s << u"/"_s << u""_s << QByteArray("//v1/chat/completions")
                                           << openAiBody << QByteArrayList{json} << QByteArrayList{} << openAiReply;
    // For custom the service adds just /chat/completions, so the version belongs to the base URL:
    // "/v1" gives /v1/chat/completions. For openai the service adds the /v1 itself.
    QTest::newRow("custom") << u"custom"_s << u"/v1"_s << u"local-m"_s << QByteArray("/v1/chat/completions")
                            << QByteArray(R"({"model":"local-m","max_tokens":1024,"messages":)" + withSystem + "}")
                            << QByteArrayList{"Authorization=Bearer " + key, json} << QByteArrayList{} << openAiReply;
    // Provider names are compared with regard to case, and a name that does not match is handled
    // as custom: no /v1 is added and the key goes out as a bearer token.
    QTest::newRow("capital Claude is custom")
        << u"Claude"_s << u""_s << u"m"_s << QByteArray("/chat/completions")
        << QByteArray(R"({"model":"m","max_tokens":1024,"messages":)" + withSystem + "}")
        << QByteArrayList{"Authorization=Bearer " + key} << QByteArrayList{"x-api-key"} << openAiReply;
    // The settings hold a key here too, but it must not be sent in any of the three headers. The
    // body has no max_tokens, and `stream` is false so that the answer comes as one JSON object.
    QTest::newRow("ollama") << u"ollama"_s << u""_s << u""_s << QByteArray("/api/chat")
                            << QByteArray(R"({"model":"llama3.2","messages":)" + withSystem + R"(,"stream":false})")
                            << QByteArrayList{json} << QByteArrayList{"Authorization", "x-api-key", "x-goog-api-key"}
                            << QByteArray(R"({"message":{"role":"assistant","content":"답변 ✅"},"done":true})");
    // The base address given here has no fake behind it, so the row passes just when the
    // environment variable decides. The assistant's role is renamed to `model`, and the system
    // text moves to a field of its own.
    QTest::newRow("gemini ignores the base URL")
        << u"gemini"_s << u"-"_s << u""_s << QByteArray("/v1beta/models/gemini-flash-latest:generateContent")
        << QByteArray(R"({"system_instruction":{"parts":[{"text":"규칙"}]},"contents":[)"
                      "{\"role\":\"user\",\"parts\":[{\"text\":\"견적서 \\\"작성\\\"\"}]},"
                      R"({"role":"model","parts":[{"text":"네"}]},)"
                      R"({"role":"user","parts":[{"text":"다음"}]}],"generationConfig":{"maxOutputTokens":1024}})")
        << QByteArrayList{json, "x-goog-api-key=" + key} << QByteArrayList{"Authorization", "x-api-key"}
        << QByteArray(R"({"candidates":[{"content":{"parts":[{"text":"답변 ✅"}],"role":"model"}}]})");
}

void TestAiService::dialects()
{
    QFETCH(QString, provider);
    QFETCH(QString, baseSuffix);
    QFETCH(QString, model);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, body);
    QFETCH(QByteArrayList, headers);
    QFETCH(QByteArrayList, absent);
    QFETCH(QByteArray, reply);

    // The default addresses of claude, openai and ollama are the real providers: those rows name the fake's.
    const QString base = baseSuffix == u"-"_s ? u"http://127.0.0.1:1"_s : m_fake.url() + baseSuffix;
    m_fake.script({ok(reply)});
    const Outcome outcome = run(AiService::chat(conversation(), settings(provider, base, model), u"규칙"_s));

    // Compared before `failed`, so that an unexpected error shows its message in the test log.
    QCOMPARE(outcome.text, u"답변 ✅"_s);
    QVERIFY(!outcome.failed);
    // Also guards first() below: a failed QCOMPARE leaves the function, so an empty list is never
    // read.
    QCOMPARE(m_fake.requests.size(), 1);
    const Request& request = m_fake.requests.first();
    QCOMPARE(request.method, QByteArray("POST"));
    // Qt before 6.8 folds a double slash in the path it sends; later versions send the path as asked.
    const QByteArray folded = QByteArray(path).replace("//", "/");
    QVERIFY2(request.path == path || request.path == folded, request.path.constData());
    QCOMPARE(request.body, body);
    for (const QByteArray& header : headers) {
        // Splits at the first equals sign: "content-type=application/json" has it at index 12,
        // which gives the name content-type and the value application/json. A later equals sign
        // would stay in the value.
        const qsizetype equals = header.indexOf('=');
        const QByteArray name = header.left(equals);
        QVERIFY2(request.hasHeader(name), name.constData());
        QCOMPARE(request.header(name), header.mid(equals + 1));
    }
    for (const QByteArray& name : absent)
        QVERIFY2(!request.hasHeader(name), name.constData());
}

void TestAiService::failures_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("requests");

    // Left open at the end, because the parser's own wording follows the prefix; it must merely
    // not be empty.
    const QString json = u"^JSON 해석 오류: .+"_s;
    QTest::newRow("claude error message")
        << u"claude"_s << Answer{401, R"({"type":"error","error":{"type":"auth","message":"invalid x-api-key"}})"}
        << exactly(u"Claude 오류: invalid x-api-key"_s) << 1;
    // Shows how a body without error.message is printed: keys in sorted order, strings without
    // quotation marks. `detail` comes first in the reply but `code` first in the message.
    QTest::newRow("claude object without message") << u"claude"_s << Answer{500, R"({"detail":"서버 고장","code":7})"}
                                                   << exactly(u"Claude 오류: {code: 7, detail: 서버 고장}"_s) << 1;
    QTest::newRow("claude null message prints the object")
        << u"claude"_s << Answer{500, R"({"error":{"message":null}})"}
        << exactly(u"Claude 오류: {error: {message: null}}"_s) << 1;
    QTest::newRow("claude list body") << u"claude"_s << Answer{529, R"([1.5,"a",true])"}
                                      << exactly(u"Claude 오류: [1.5, a, true]"_s) << 1;
    // The body is parsed before the status is reported, so the message speaks of JSON and the 500
    // does not appear.
    QTest::newRow("claude 500 not JSON") << u"claude"_s << Answer{500, "<html>Bad Gateway</html>"} << json << 1;
    QTest::newRow("claude 200 not JSON") << u"claude"_s << Answer{200, "답변"} << json << 1;
    QTest::newRow("claude 200 truncated") << u"claude"_s << Answer{200, R"({"content":[{"text":"답)"} << json << 1;
    QTest::newRow("claude 200 empty body") << u"claude"_s << Answer{200, ""} << json << 1;
    // The bytes FF and FE cannot occur in UTF-8. The reply must be refused, not shown with
    // replacement characters.
    QTest::newRow("claude 200 invalid UTF-8")
        << u"claude"_s << Answer{200, "{\"content\":[{\"text\":\"\xff\xfe\"}]}"} << json << 1;
    // The first value is complete by itself; what follows it makes the whole body invalid.
    QTest::newRow("claude 200 two values") << u"claude"_s << Answer{200, "{},{}"} << json << 1;
    // The brackets balance, so the nesting depth alone is what must end in a parse error here, and
    // not in a crash.
    QTest::newRow("claude 200 deeply nested")
        << u"claude"_s << Answer{200, QByteArray(100000, '[') + QByteArray(100000, ']')} << json << 1;
    // Valid JSON of the wrong shape has its own message, distinct from the parse error above.
    QTest::newRow("claude 200 without text")
        << u"claude"_s << Answer{200, R"({"content":[]})"} << exactly(u"예상치 못한 응답 형식"_s) << 1;
    QTest::newRow("openai without choices") << u"openai"_s << Answer{200, R"({"id":"x","choices":[]})"}
                                            << exactly(u"응답에 choices가 없습니다: {choices: [], id: x}"_s) << 1;
    QTest::newRow("openai choices not a list") << u"openai"_s << Answer{200, R"({"choices":"none"})"}
                                               << exactly(u"응답에 choices가 없습니다: {choices: none}"_s) << 1;
    // A top-level value that is not an object gets the general message; the one about choices is
    // for objects.
    QTest::newRow("openai list body") << u"openai"_s << Answer{200, "[1]"} << exactly(u"예상치 못한 응답 형식"_s) << 1;
    QTest::newRow("openai scalar body") << u"openai"_s << Answer{200, "\"답\""} << exactly(u"예상치 못한 응답 형식"_s)
                                        << 1;
    QTest::newRow("openai error message") << u"openai"_s << Answer{429, R"({"error":{"message":"한도 초과"}})"}
                                          << exactly(u"API 오류 (429): 한도 초과"_s) << 1;
    // Where `error` is a plain string there is no message to take from it, so the whole body is
    // printed after the status.
    QTest::newRow("custom error not an object") << u"custom"_s << Answer{404, R"({"error":"no route"})"}
                                                << exactly(u"API 오류 (404): {error: no route}"_s) << 1;
    QTest::newRow("custom scalar error") << u"custom"_s << Answer{500, "\"down\""} << exactly(u"API 오류 (500): down"_s)
                                         << 1;
    QTest::newRow("openai 502 not JSON") << u"openai"_s << Answer{502, "Bad Gateway"} << json << 1;
    // Unlike openai, this dialect prints the whole body even when error.message is present.
    QTest::newRow("ollama error") << u"ollama"_s << Answer{404, R"({"error":{"message":"model not found"}})"}
                                  << exactly(u"Ollama 오류 (404): {error: {message: model not found}}"_s) << 1;
    QTest::newRow("ollama 200 without message")
        << u"ollama"_s << Answer{200, R"({"done":true})"} << exactly(u"예상치 못한 응답 형식"_s) << 1;
    QTest::newRow("connection dropped") << u"claude"_s << drop() << u"^.+$"_s
                                        << 2; // Qt sends a request once more when the connection closes unanswered
    // One byte over the limit. The body is all spaces, so the size must be checked before parsing,
    // or the message would be about JSON.
    QTest::newRow("reply too large") << u"claude"_s << Answer{200, QByteArray(AiService::maxReplyBytes + 1, ' ')}
                                     << exactly(u"응답이 너무 큽니다 (8 MB 초과)"_s) << 1;
    // The 0.3 in the message is the 300 ms set in failures(); the two must be changed together.
    QTest::newRow("time-out") << u"openai"_s << hang() << exactly(u"응답 시간이 초과되었습니다 (0.3초)"_s) << 1;
}

void TestAiService::failures()
{
    QFETCH(QString, provider);
    QFETCH(Answer, answer);
    QFETCH(QString, pattern);
    QFETCH(int, requests);

    // Short, so that the row that hangs ends quickly; the other rows must be answered within it as
    // well.
    AiService::timing().requestTimeout = 300ms;
    m_fake.script({answer});
    const Outcome outcome = run(AiService::chat(conversation(), settings(provider, m_fake.url()), u"규칙"_s));

    // Prints the text, so that a call that wrongly succeeds shows what it returned.
    QVERIFY2(outcome.failed, qPrintable(outcome.text));
    QVERIFY2(QRegularExpression(pattern).match(outcome.text).hasMatch(), qPrintable(outcome.text));
    QVERIFY(!outcome.text.contains(apiKey));
    QCOMPARE(m_fake.requests.size(), requests); // the service retries nothing
}

void TestAiService::gemini_data()
{
    QTest::addColumn<QString>("model");
    // Used up one per request, across retries and fallbacks alike; the last one repeats for any
    // requests beyond the list.
    QTest::addColumn<QList<Answer>>("answers");
    QTest::addColumn<QStringList>("paths"); // "version/model" of each request in order
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QString>("pattern");

    // These are the entries that the service tries in turn, written as gemini() rebuilds them from
    // the request paths. The last two differ in API version but share a model name, which is why
    // error lists name gemini-1.5-flash twice.
    const QString latest = u"v1beta/gemini-flash-latest"_s;
    const QString flash35 = u"v1beta/gemini-3.5-flash"_s;
    const QString beta15 = u"v1beta/gemini-1.5-flash"_s;
    const QString v1 = u"v1/gemini-1.5-flash"_s;
    const QString mine = u"v1beta/my-model"_s;
    const Answer text = ok(R"({"candidates":[{"content":{"parts":[{"text":"답변"}]}}]})");
    const Answer busy{503, R"({"error":{"code":503,"message":"과부하","status":"UNAVAILABLE"}})"};
    auto times = [](const QString& path, int n) { return QStringList(n, path); };

    QTest::newRow("success") << u""_s << QList<Answer>{text} << QStringList{latest} << false << exactly(u"답변"_s);
    // A null text counts as an empty answer and not as a parse failure, in contrast to a reply
    // without parts.
    QTest::newRow("text null is empty") << u""_s
                                        << QList<Answer>{ok(
                                               R"({"candidates":[{"content":{"parts":[{"text":null}]}}]})")}
                                        << QStringList{latest} << false << exactly(u""_s);
    // A 404 is not retried: the second request already goes to the next entry.
    QTest::newRow("404 then the next entry answers")
        << u""_s << QList<Answer>{{404, R"({"error":{"message":"not found"}})"}, text} << QStringList{latest, flash35}
        << false << exactly(u"답변"_s);
    // A 429 is tried again on the same entry, up to three requests in all, before the next one is
    // used.
    QTest::newRow("429 twice then success")
        << u""_s << QList<Answer>{{429, "{}"}, {429, "{}"}, text} << times(latest, 3) << false << exactly(u"답변"_s);
    QTest::newRow("time-out twice then success")
        << u""_s << QList<Answer>{hang(), hang(), text} << times(latest, 3) << false << exactly(u"답변"_s);
    // The user's own model goes in front of the four built-in entries. Three tries on each of five
    // make 15 requests, all answered by the single repeated 503. Each entry is listed once, not
    // once per try.
    QTest::newRow("503 everywhere, five entries")
        << u"my-model"_s << QList<Answer>{busy}
        << times(mine, 3) + times(latest, 3) + times(flash35, 3) + times(beta15, 3) + times(v1, 3) << true
        << exactly(overload +
                   u"[my-model] 503: 과부하, [gemini-flash-latest] 503: 과부하, [gemini-3.5-flash] 503: 과부하, "
                   u"[gemini-1.5-flash] 503: 과부하, [gemini-1.5-flash] 503: 과부하)"_s);
    QTest::newRow("400 and 404 abandon without retry, also reported as overload")
        << u""_s << QList<Answer>{{400, "{}"}, {404, "x"}, {400, "{}"}, {404, "{}"}}
        << QStringList{latest, flash35, beta15, v1} << true
        << exactly(
               overload +
               u"[gemini-flash-latest] 400, [gemini-3.5-flash] 404, [gemini-1.5-flash] 400, [gemini-1.5-flash] 404)"_s);
    // With this model in front, the list has neither a second v1beta entry for it nor the v1 one,
    // so three requests are made instead of four.
    QTest::newRow("gemini-1.5-flash has no v1 entry")
        << u"gemini-1.5-flash"_s << QList<Answer>{{404, "{}"}} << QStringList{beta15, latest, flash35} << true
        << exactly(overload + u"[gemini-1.5-flash] 404, [gemini-flash-latest] 404, [gemini-3.5-flash] 404)"_s);
    QTest::newRow("gemini-3.5-flash is not repeated")
        << u"gemini-3.5-flash"_s << QList<Answer>{{404, "{}"}} << QStringList{flash35, latest, beta15, v1} << true
        << exactly(
               overload +
               u"[gemini-3.5-flash] 404, [gemini-flash-latest] 404, [gemini-1.5-flash] 404, [gemini-1.5-flash] 404)"_s);
    // Three answers for each of four entries, and the last of each three is the one reported. So
    // the first entry's RESOURCE_EXHAUSTED is lost behind {"x":1}, which gives an empty detail, as
    // do [] and 42. A body that is not JSON is quoted up to 100 characters, not bytes: one Korean
    // letter and 99 of the 150 c's.
    QTest::newRow("details of 429 and 503")
        << u""_s
        << QList<Answer>{{429, R"({"error":{"status":"RESOURCE_EXHAUSTED"}})"},
                         {429, "{}"},
                         {429, R"({"x":1})"},
                         {503, R"([{"error":{"code":503}}])"},
                         {503, "[]"},
                         {503, "[]"},
                         {503, "42"},
                         {503, "42"},
                         {503, "42"},
                         {503, QByteArray(150, 'a')},
                         {503, QByteArray(150, 'b')},
                         {503, "가" + QByteArray(150, 'c')}}
        << times(latest, 3) + times(flash35, 3) + times(beta15, 3) + times(v1, 3) << true
        << exactly(overload + u"[gemini-flash-latest] 429: , [gemini-3.5-flash] 503: , [gemini-1.5-flash] 503: , "_s +
                   u"[gemini-1.5-flash] 503: 가"_s + QString(99, u'c') + u")"_s);
    // Without a message the status text is used, and without either the object is printed. A list
    // is represented by its first element. Seven answers serve eight requests, as the final 404
    // covers both gemini-1.5-flash entries.
    QTest::newRow("status detail and first list element")
        << u""_s << QList<Answer>{{429, "{}"}, {429, "{}"}, {429, R"({"error":{"status":"RESOURCE_EXHAUSTED"}})"},
                                  {503, "{}"}, {503, "{}"}, {503, R"([{"error":{"code":503}}])"},
                                  {404, "{}"}}
        << times(latest, 3) + times(flash35, 3) + QStringList{beta15, v1} << true
        << exactly(overload +
                   u"[gemini-flash-latest] 429: RESOURCE_EXHAUSTED, [gemini-3.5-flash] 503: {error: {code: 503}}, "
                   u"[gemini-1.5-flash] 404, [gemini-1.5-flash] 404)"_s);
    // The two drops are one try by the service, since Qt itself sends the request again. A network
    // error thus moves on at once, while a time-out is tried three times. The pattern is put
    // together by hand because the network error's wording is left open.
    QTest::newRow("time-outs and a dropped connection")
        << u""_s << QList<Answer>{hang(), hang(), hang(), drop(), drop(), {404, "{}"}}
        << times(latest, 3) + times(flash35, 2) + QStringList{beta15, v1} << true
        << u"^"_s +
               QRegularExpression::escape(
                   overload + u"[gemini-flash-latest] 응답 타임아웃, [gemini-3.5-flash] 네트워크 오류: "_s) +
               u".+, \\[gemini-1\\.5-flash\\] 404, \\[gemini-1\\.5-flash\\] 404\\)$"_s;
    // A second answer that would succeed is waiting, so the row proves that a refused key ends the
    // call without a fallback.
    QTest::newRow("401 fails at once") << u""_s
                                       << QList<Answer>{{401, R"({"error":{"message":"API key not valid"}})"}, text}
                                       << QStringList{latest} << true
                                       << exactly(u"Gemini 인증 오류: API key not valid\nAPI 키를 확인하세요."_s);
    // The refusal also ends the call partway through the list, with two entries still untried. A
    // body that is not JSON is quoted as it is.
    QTest::newRow("403 with a raw body") << u""_s << QList<Answer>{{404, "{}"}, {403, "접근 거부"}}
                                         << QStringList{latest, flash35} << true
                                         << exactly(u"Gemini 인증 오류: 접근 거부\nAPI 키를 확인하세요."_s);
    // A 500 is final here, unlike a 503, which is retried and then passed over.
    QTest::newRow("other status fails at once")
        << u""_s << QList<Answer>{{500, R"({"error":{"message":"내부 오류"}})"}} << QStringList{latest} << true
        << exactly(u"Gemini 오류 (500): 내부 오류"_s);
    // A 200 reply settles the call even when it is unusable: the good answer behind it is not
    // asked for.
    QTest::newRow("no candidates, no fallback") << u""_s << QList<Answer>{ok(R"({"candidates":[]})"), text}
                                                << QStringList{latest} << true << exactly(u"Gemini 응답 파싱 실패"_s);
    QTest::newRow("no parts") << u""_s << QList<Answer>{ok(R"({"candidates":[{"content":{}}]})")} << QStringList{latest}
                              << true << exactly(u"Gemini 응답 파싱 실패"_s);
    QTest::newRow("200 not JSON ends the call")
        << u""_s << QList<Answer>{ok("<html>"), text} << QStringList{latest} << true << u"^JSON 해석 오류: "_s;
}

void TestAiService::gemini()
{
    QFETCH(QString, model);
    QFETCH(QList<Answer>, answers);
    QFETCH(QStringList, paths);
    QFETCH(bool, failed);
    QFETCH(QString, pattern);

    AiService::timing().requestTimeout = 300ms;
    m_fake.script(answers);
    // The base URL stays empty, as the address comes from the environment variable set in
    // initTestCase().
    const Outcome outcome = run(AiService::chat(conversation(), settings(u"gemini"_s, {}, model), u"규칙"_s));

    QVERIFY2(QRegularExpression(pattern).match(outcome.text).hasMatch(), qPrintable(outcome.text));
    QCOMPARE(outcome.failed, failed);
    QVERIFY(!outcome.text.contains(apiKey));
    QStringList requested;
    // as_const keeps the loop from detaching the shared list.
    for (const Request& request : std::as_const(m_fake.requests)) {
        // Must hold before the next line cuts the path, since chopped() needs at least as many
        // characters as it removes.
        QVERIFY(request.path.startsWith('/') && request.path.endsWith(":generateContent"));
        // The 16 is the length of ":generateContent".
        // "/v1beta/models/gemini-flash-latest:generateContent" becomes
        // "v1beta/gemini-flash-latest".
        requested << QString::fromUtf8(request.path.mid(1).chopped(16)).replace(u"/models/"_s, u"/"_s);
    }
    // Checks the number of tries, the order of the entries and the API versions in one comparison.
    QCOMPARE(requested, paths);
}

// Covers the settings check, which sends a fixed prompt through the same custom dialect as chat().
void TestAiService::testConnection()
{
    m_fake.script({ok(R"({"choices":[{"message":{"content":" 연결 성공 "}}]})")});
    const Outcome outcome = run(AiService::testConnection(settings(u"custom"_s, m_fake.url(), u"m"_s)));

    // The spaces around the text must survive: the reply is handed over untrimmed.
    QCOMPARE(outcome.text, u" 연결 성공 "_s);
    QCOMPARE(m_fake.requests.size(), 1);
    QCOMPARE(
        m_fake.requests.first().body,
        QByteArray(
            R"({"model":"m","max_tokens":1024,"messages":[{"role":"system","content":"당신은 테스트 어시스턴트입니다."},)"
            "{\"role\":\"user\",\"content\":\"안녕하세요. 테스트입니다. \\\"연결 성공\\\"이라고만 답해주세요.\"}]}"));
}

// Supplies a QCoreApplication, and so the event loop that run() depends on, without needing a
// display.
QTEST_GUILESS_MAIN(TestAiService)
#include "test_ai_service.moc"
