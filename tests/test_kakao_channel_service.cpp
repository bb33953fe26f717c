// The KakaoTalk channel relay against a fake relay on 127.0.0.1: the event stream read as it arrives, the event
// rules, the replies posted back under the message's id, and the reconnect and stop rules.
#include "core/endpoints.h"
#include "db/db_helper.h"
#include "fakes/fake_http_server.h"
#include "services/messengers/kakao_channel_service.h"
#include "support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace TestSupport;

namespace {
const QString greeting =
    u"👋 ZelvoAI,vada 봇입니다!\n\n자연어로 명령하시면 자동 처리됩니다.\n\n📝 예시:\n• \"네오 모니터 2개 50만원 견적서 "
    "작성\"\n• \"ABC회사 컴퓨터 3대 200만원 거래명세표\"\n• \"오늘 매출 알려줘\"\n\n⚙️ AI가 내용을 분석해 자동 등록합니다."_s;

// One whole event: the event line, the data line and the empty line that ends it. The id goes in
// unescaped, so it must not contain a quote or a backslash. "/help" is answered with the greeting
// alone, so a test using it needs no AI provider and expects one reply per event.
QByteArray helpEvent(const QByteArray& id = "m1")
{
    return "event: message\ndata: {\"id\":\"" + id +
           "\",\"kakaoPayload\":{\"userRequest\":{\"utterance\":\"/help\"}}}\n\n";
}

struct Posted {
    QString messageId;
    QString text;
};

// The replies the relay received, in order.
QList<Posted> replies(const Fakes::ScriptedHttpServer& relay)
{
    // Built anew from the request log at each call, so a QTRY_COMPARE around it notices replies
    // that arrive while it waits.
    QList<Posted> result;
    for (const Fakes::Request& request : relay.requests) {
        if (request.path != "/vobrix/reply")
            continue;
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        // A key missing on the way yields an undefined value and in the end an empty text, so a
        // badly shaped reply fails the text comparison instead of stopping the run.
        const QString text = body[u"response"_s][u"template"_s][u"outputs"_s][0][u"simpleText"_s][u"text"_s].toString();
        result.append({body[u"messageId"_s].toString(), text});
    }
    return result;
}

// Each GET of the event path is one connection attempt, so a count of 2 means one reconnect.
qsizetype eventRequests(const Fakes::ScriptedHttpServer& relay)
{
    return std::count_if(relay.requests.cbegin(), relay.requests.cend(),
                         [](const Fakes::Request& r) { return r.path == "/v1/events"; });
}
} // namespace

class TestKakaoChannelService : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_documents.use());
        QVERIFY(m_relay.start());
        // The 150 ms wait in refusedTokenStopsForGood is reckoned from this value; change the two
        // together.
        KakaoChannelService::timing().reconnectDelay = 30ms;
    }
    void init()
    {
        m_streamAnswer = Fakes::stream(200, {});
        // Tests compare exact request counts, so the log has to start empty for each of them.
        m_relay.script({});
        // The handler reads m_streamAnswer when a request comes in, not now. A test can therefore
        // assign another answer after init() and needs no handler of its own.
        m_relay.setHandler([this](const Fakes::Request& request) {
            if (request.path == "/v1/events")
                return m_streamAnswer;
            return Fakes::Answer{200, "{}"};
        });
        // The extra slash must not reach the request: with it the path would be "//v1/events",
        // which matches neither the handler above nor eventRequests().
        saveSettings(true, u"relay-token"_s, m_relay.url() + u"/"_s);
    }
    void cleanup()
    {
        // Stopping comes before closing the streams. The other way round, the service would take
        // the closed stream for a lost connection and ask again 30 ms later.
        KakaoChannelService::stop();
        m_relay.closeStreams();
        // A request sent just before the stop may still be on its way to the fake: it lands here, not in the next
        // test's count (seen on a loaded machine with the sanitizers).
        for (qsizetype seen = -1; seen != m_relay.requests.size();) {
            // Ends after the first 50 ms without a new request. With 3 requests at entry and a
            // fourth during the first wait, seen is 3 against 4, so a second round follows and
            // ends the loop at 4.
            seen = m_relay.requests.size();
            QTest::qWait(50);
        }
    }

    void base_data();
    void base();
    void documentCreatedThroughTheRelay();
    void greetingIsPostedUnderTheMessageId();
    void linesAreReadAsTheyArrive();
    void eventRules_data();
    void eventRules();
    void reconnectsAfterAnEndOrAFailure_data();
    void reconnectsAfterAnEndOrAFailure();
    void refusedTokenStopsForGood();
    void settingsThatDoNotAskForTheRelay_data();
    void settingsThatDoNotAskForTheRelay();

private:
    // Replaces whatever is stored, so that exactly this one row is there when start() reads the
    // settings; the save is waited for to the same end.
    void saveSettings(bool enabled, const QString& token, const QString& url)
    {
        execSql(u"DELETE FROM messenger_settings"_s);
        MessengerSettings settings;
        settings.kakao_enabled = enabled;
        settings.kakao_relay_token = token;
        settings.kakao_relay_url = url;
        wait(DbHelper::saveMessengerSettings(settings));
    }

    FreshDocumentsDir m_documents;
    Fakes::ScriptedHttpServer m_relay;
    // What the next GET of the event path is answered with. init() sets an open stream without
    // events; a test that needs something else assigns it before start().
    Fakes::Answer m_streamAnswer;
};

void TestKakaoChannelService::base_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("base");
    // Blanks are trimmed before the test for emptiness, so an address of blanks only falls back to
    // the built-in one just as an empty one does.
    QTest::newRow("blanks only") << u"   "_s << Endpoints::relayUrl();
    QTest::newRow("empty") << QString() << Endpoints::relayUrl();
    QTest::newRow("trimmed") << u"  https://relay.example  "_s << u"https://relay.example"_s;
    QTest::newRow("one slash removed") << u"https://relay.example/"_s << u"https://relay.example"_s;
    // Pins the removal to a single slash: "//" at the end leaves "/".
    QTest::newRow("only one of two") << u"https://relay.example//"_s << u"https://relay.example/"_s;
}

void TestKakaoChannelService::base()
{
    QFETCH(QString, address);
    QTEST(KakaoChannelService::base(address), "base");
}

void TestKakaoChannelService::documentCreatedThroughTheRelay()
{
    Fakes::ScriptedHttpServer provider;
    QVERIFY(provider.start());
    // Two pieces at 220,000 make 440,000; with 10 % tax, 44,000, the total is 484,000. Those are
    // the figures the result text has to show, and the empty customer name has to appear there as
    // "(없음)".
    provider.script({Fakes::openAiAnswer(u"{\"action\":\"create_doc\",\"customerName\":\"\",\"items\":"
                                         "[{\"name\":\"모니터\",\"qty\":2,\"price\":220000}]}"_s)});
    TestSupport::useOpenAiAt(provider.url(), u"sk-test"_s);
    int created = 0;
    // The callback holds a reference to a local variable, so it must not be called once this
    // function has ended.
    KakaoChannelService::onDocCreated = [&created] { ++created; };

    m_streamAnswer = Fakes::stream(200, "event: message\ndata: {\"id\":\"d1\",\"kakaoPayload\":{\"userRequest\":"
                                        "{\"utterance\":\"모니터 2개 견적서\"}}}\n\n");
    KakaoChannelService::start();
    // The first reply is the progress notice, the second the result, so two replies mean that the
    // conversation is over.
    QTRY_COMPARE(replies(m_relay).size(), 2);
    KakaoChannelService::onDocCreated = nullptr;
    // The stored AI settings point at a provider that ends with this function; later tests must
    // not find them.
    execSql(u"DELETE FROM ai_settings"_s);

    // The number is taken from the stored row rather than written out here, so the text comparison
    // also shows that the reply names the document that was really saved.
    const QString number = selectSql(u"SELECT doc_no FROM documents"_s).first().value(u"doc_no"_s).toString();
    QCOMPARE(replies(m_relay).at(0).messageId, u"d1"_s);
    QCOMPARE(replies(m_relay).at(0).text, u"⏳ AI가 분석 중입니다..."_s);
    QCOMPARE(replies(m_relay).at(1).messageId, u"d1"_s);
    // The channel's result has no tax line.
    QCOMPARE(replies(m_relay).at(1).text,
             u"✅ 견적서 등록 완료!\n\n📄 문서번호: "_s + number +
                 u"\n🏢 거래처: (없음)\n📦 품목:\n  • 모니터 2개 × 220,000원\n\n💰 공급가액: 440,000원\n💵 합계: "
                 "484,000원\n\n앱 → 견적관리 → 견적서 에서 확인하세요."_s);
    // The callback was taken away as soon as the second reply was in, so a count of 1 also means
    // that it ran no later than that.
    QCOMPARE(created, 1);
    // The prompt tells the provider where the conversation takes place. The comparison is on UTF-8
    // bytes, which Qt's JSON writer leaves unescaped.
    QVERIFY(provider.requests.first().body.contains("현재 화면: 카카오톡 채널"));
}

void TestKakaoChannelService::greetingIsPostedUnderTheMessageId()
{
    m_streamAnswer = Fakes::stream(200, helpEvent());
    KakaoChannelService::start();
    // Checked before the test waits for anything: the service counts as running from start() on,
    // not only once the relay has answered.
    QVERIFY(KakaoChannelService::isRunning());
    QTRY_COMPARE(replies(m_relay).size(), 1);
    QCOMPARE(replies(m_relay).first().messageId, u"m1"_s);
    QCOMPARE(replies(m_relay).first().text, greeting);

    // A reply can only follow an event, so the first request is the GET. The stream stays open, so
    // no reconnect follows the reply and the last request is the POST.
    const Fakes::Request events = m_relay.requests.first();
    QCOMPARE(events.method, QByteArray("GET"));
    QCOMPARE(events.path, QByteArray("/v1/events"));
    QCOMPARE(events.header("Authorization"), QByteArray("Bearer relay-token"));
    QCOMPARE(events.header("Accept"), QByteArray("text/event-stream"));
    QCOMPARE(events.header("Cache-Control"), QByteArray("no-cache"));
    const Fakes::Request posted = m_relay.requests.last();
    QCOMPARE(posted.method, QByteArray("POST"));
    QCOMPARE(posted.header("Authorization"), QByteArray("Bearer relay-token"));
    QCOMPARE(posted.header("Content-Type"), QByteArray("application/json"));
    // The keys in their order: the id, then the skill response.
    QVERIFY(posted.body.startsWith("{\"messageId\":\"m1\",\"response\":{"));
}

void TestKakaoChannelService::linesAreReadAsTheyArrive()
{
    KakaoChannelService::start();
    // The pieces below need an open stream to be written to, hence the wait for the connection.
    QTRY_COMPARE(eventRequests(m_relay), 1);
    // One event in pieces, with a CR LF pair split between two writes; the stream stays open throughout.
    QVERIFY(m_relay.writeStream("event: mess"));
    // The CR ends the line by itself; the LF that opens the next piece still belongs to it and
    // must not count as an empty line.
    QVERIFY(m_relay.writeStream("age\r"));
    QVERIFY(
        m_relay.writeStream("\ndata: {\"id\":\"a\",\"kakaoPayload\":{\"userRequest\":{\"utterance\":\"/start\"}}}\r"));
    // Time for a reply sent too early to show up; without the wait the check below would pass
    // whatever the service did.
    QTest::qWait(50);
    QVERIFY(replies(m_relay).isEmpty()); // the event has not ended yet
    // A lone CR right after the one that ended the data line makes an empty line, and that ends
    // the event. The reply must come without waiting to see whether an LF follows.
    QVERIFY(m_relay.writeStream("\r"));
    QTRY_COMPARE(replies(m_relay).size(), 1);
    QCOMPARE(replies(m_relay).first().messageId, u"a"_s);
    // A CR LF counts as one line end: had it counted twice, the empty line would have been the event's end
    // already after "message".
    QVERIFY(m_relay.writeStream(helpEvent("b")));
    QTRY_COMPARE(replies(m_relay).size(), 2);
    QCOMPARE(replies(m_relay).last().messageId, u"b"_s);
    // Both events came through the one stream; a reconnect in between would have made this 2.
    QCOMPARE(eventRequests(m_relay), 1);
}

void TestKakaoChannelService::eventRules_data()
{
    QTest::addColumn<QByteArray>("events");
    QTest::addColumn<QStringList>("ids"); // the message ids replied to, in order

    const QByteArray help = R"({"userRequest":{"utterance":"/help"}})";
    QTest::newRow("no event line") << QByteArray("data: {\"id\":\"x\",\"kakaoPayload\":" + help + "}\n\n")
                                   << QStringList{};
    QTest::newRow("another event name") << QByteArray("event: ping\ndata: {\"id\":\"x\",\"kakaoPayload\":" + help +
                                                      "}\n\n")
                                        << QStringList{};
    // A later data line replaces the earlier one; the two are not joined.
    QTest::newRow("second data line wins")
        << QByteArray("event: message\ndata: {\"id\":\"first\",\"kakaoPayload\":" + help +
                      "}\ndata: {\"id\":\"second\",\"kakaoPayload\":" + help + "}\n\n")
        << QStringList{u"second"_s};
    // Qt's JSON writer takes only arrays and objects, so the text is put into an array of one and
    // the brackets are cut off again. What stays is the payload as a quoted and escaped JSON
    // string.
    QTest::newRow("payload as JSON text")
        << QByteArray(
               "event: message\ndata: {\"id\":\"t\",\"kakaoPayload\":" +
               QJsonDocument(QJsonArray{QString::fromUtf8(help)}).toJson(QJsonDocument::Compact).mid(1).chopped(1) +
               "}\n\n")
        << QStringList{u"t"_s};
    // The reply goes under "c", the id inside the data, and not under 7 from the stream's own id
    // field.
    QTest::newRow("comments and fields ignored")
        << QByteArray(": keep-alive\nid: 7\nretry: 100\nevent: message\ndata: {\"id\":\"c\",\"kakaoPayload\":" + help +
                      "}\n\n")
        << QStringList{u"c"_s};
    // "/pair" with a code gets no treatment of its own: the answer is the same greeting as for
    // "/help".
    QTest::newRow("/pair text greets") << QByteArray("event: message\ndata: {\"id\":\"p\",\"kakaoPayload\":"
                                                     "{\"userRequest\":{\"utterance\":\"/pair 1234\"}}}\n\n")
                                       << QStringList{u"p"_s};
    QTest::newRow("data not an object") << QByteArray("event: message\ndata: [1,2]\n\n") << QStringList{};
    // The number 5 is not turned into the text "5"; the event is dropped.
    QTest::newRow("id not text") << QByteArray("event: message\ndata: {\"id\":5,\"kakaoPayload\":" + help + "}\n\n")
                                 << QStringList{};
    QTest::newRow("empty utterance") << QByteArray("event: message\ndata: {\"id\":\"e\",\"kakaoPayload\":"
                                                   "{\"userRequest\":{\"utterance\":\"\"}}}\n\n")
                                     << QStringList{};
    QTest::newRow("payload text that is no object")
        << QByteArray("event: message\ndata: {\"id\":\"n\",\"kakaoPayload\":\"oops\"}\n\n") << QStringList{};
    // Followed by a good event, so a dropped one is told apart from one still pending.
}

void TestKakaoChannelService::eventRules()
{
    QFETCH(QByteArray, events);
    QFETCH(QStringList, ids);
    // Events are handled in order, so once "last" has its reply, the event before it has been
    // answered or dropped for good.
    m_streamAnswer = Fakes::stream(200, events + helpEvent("last"));
    KakaoChannelService::start();
    ids.append(u"last"_s);
    // An event answered against the rules would come ahead of "last" and take its place in the
    // list, so the comparison of ids fails even though the count is reached.
    QTRY_COMPARE(replies(m_relay).size(), ids.size());
    QStringList replied;
    for (const Posted& posted : replies(m_relay)) {
        replied.append(posted.messageId);
        QCOMPARE(posted.text, greeting);
    }
    QCOMPARE(replied, ids);
}

void TestKakaoChannelService::reconnectsAfterAnEndOrAFailure_data()
{
    QTest::addColumn<Fakes::Answer>("answer");
    QTest::newRow("503") << Fakes::Answer{503, "busy"};
    QTest::newRow("stream ends") << Fakes::stream(200, helpEvent());
    QTest::newRow("connection dropped") << Fakes::drop();
}

void TestKakaoChannelService::reconnectsAfterAnEndOrAFailure()
{
    QFETCH(Fakes::Answer, answer);
    m_streamAnswer = answer;
    KakaoChannelService::start();
    // At least 1 rather than exactly 1: with 30 ms between attempts, the failing answers may have
    // led to several by the time this looks.
    QTRY_VERIFY(eventRequests(m_relay) >= 1);
    // An open stream ends here; the others have ended already.
    m_relay.closeStreams();
    QTRY_VERIFY(eventRequests(m_relay) >= 2);
    // These failures leave the service running and trying, unlike the 401 in the next test.
    QVERIFY(KakaoChannelService::isRunning());
}

void TestKakaoChannelService::refusedTokenStopsForGood()
{
    m_streamAnswer = Fakes::Answer{401, "{}"};
    KakaoChannelService::start();
    // A 401 is final: the service ends by itself, without a call of stop().
    QTRY_VERIFY(!KakaoChannelService::isRunning());
    QTest::qWait(150); // five reconnect delays
    QCOMPARE(eventRequests(m_relay), 1);
    // Only a new start tries again.
    KakaoChannelService::start();
    QTRY_COMPARE(eventRequests(m_relay), 2);
}

void TestKakaoChannelService::settingsThatDoNotAskForTheRelay_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("token");
    QTest::newRow("switched off") << false << u"relay-token"_s;
    QTest::newRow("no token") << true << QString();
}

void TestKakaoChannelService::settingsThatDoNotAskForTheRelay()
{
    QFETCH(bool, enabled);
    QFETCH(QString, token);
    saveSettings(enabled, token, m_relay.url());
    KakaoChannelService::start();
    // start() is not waited for, and the service may count as running until the settings have been
    // read; hence the retrying check.
    QTRY_VERIFY(!KakaoChannelService::isRunning());
    QCOMPARE(eventRequests(m_relay), 0);
}

QTEST_MAIN(TestKakaoChannelService)
#include "test_kakao_channel_service.moc"
