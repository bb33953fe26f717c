// The messenger bots' shared conversation against a fake AI provider: the greetings of each front
// end, the AI-settings check, what each action replies, the exact result texts with and without the tax line,
// the failure replies, the callback slots, and what a failing reply of the direct connection does.
#include "core/errors.h"
#include "core/utils.h"
#include "db/db_helper.h"
#include "fakes/fake_http_server.h"
#include "services/ai/ai_service.h"
#include "services/messengers/bot_conversation.h"
#include "services/messengers/telegram_service.h"
#include "support/test_support.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace TestSupport;
using BotConversation::Profile;

namespace {
// What one run of the conversation sent, in order.
struct Sink {
    // A reply is listed here even when its sending then fails, so the list shows attempts and not
    // deliveries.
    QStringList replies;
    QStringList notices;
    QString failOn; // a reply that starts with this text fails after it was recorded
};

// Stands in for sending a reply. The text is taken by value because a coroutine copies its
// parameters into its own frame, while the sink is a bare pointer and must outlive the task.
// converse() keeps to that by waiting for the end before it returns.
QCoro::Task<void> record(Sink* sink, QString text)
{
    // Recording comes before the throw, otherwise the tests could not see which reply failed.
    sink->replies.append(text);
    // The isEmpty() test is needed because startsWith() is true for an empty text, so every reply
    // would fail in the tests that pass no failOn.
    if (!sink->failOn.isEmpty() && text.startsWith(sink->failOn))
        throw AppError(u"보내기 실패"_s);
    co_return;
}

// The date part of a document number in local time: 29 July 2026 gives "20260729".
QString todayDigits()
{
    return QDate::currentDate().toString(u"yyyyMMdd"_s);
}

// Supply is 2 × 220,000 = 440,000, tax 44,000 and total 484,000. It has no "docType", and the
// tests expect a 견적서 with an EST- number from it. The empty customer name is on purpose, as
// createDocTelegram() checks how it is shown and stored.
const QString monitorCommand =
    uR"({"action":"create_doc","customerName":"","items":[{"name":"모니터","qty":2,"price":220000}]})"_s;
} // namespace

// The documents directory and the fake server last for the whole run, while init() resets rows,
// script and counters before each test. A test therefore sets up only what differs from an openai
// provider with a key and no messenger settings.
class TestBotConversation : public QObject {
    Q_OBJECT

private slots:
    // The directory has to be in use before the first database call, and the server has to be
    // started before init(), because useProvider() stores its URL.
    void initTestCase()
    {
        QVERIFY(m_documents.use());
        QVERIFY(m_provider.start());
        // timing() is shared by the whole process, so this one assignment holds for all tests.
        AiService::timing().requestTimeout = 5s;
    }
    // Qt Test calls this before each test function and again before each data row, so rows cannot
    // affect one another.
    void init()
    {
        // The tests expect numbers that end in -001, which holds only while no earlier document is
        // stored.
        execSql(u"DELETE FROM documents"_s);
        execSql(u"DELETE FROM document_items"_s);
        execSql(u"DELETE FROM invoice_items"_s);
        deleteAllInvoices();
        deleteAllPartners();
        execSql(u"DELETE FROM ai_settings"_s);
        // Messenger settings stay absent after this. Tests of the channel and the direct
        // connection store a row themselves, or use its absence as their case.
        execSql(u"DELETE FROM messenger_settings"_s);
        useProvider(u"openai"_s, u"sk-test"_s);
        m_provider.setHandler({});
        // Tests that script several answers read requests.first() or the request count after each
        // call, so they rely on script() starting a new request list as well.
        m_provider.script({});
        m_docCreated = 0;
        m_invoiceRegistered = 0;
    }

    void profiles();
    void greeting_data();
    void greeting();
    void aiSettingsMissing_data();
    void aiSettingsMissing();
    void ollamaNeedsNoKey();
    void providerRequest();
    void replies_data();
    void replies();
    void createDocTelegram();
    void createDocKakao();
    void createDocWithoutItems();
    void createDocFailure();
    void registerInvoice();
    void registerUnknownDocument();
    void unreachableProvider();
    void channelPassesResultsToPlayMcp();
    void directReadsSettingsFirst();
    void failingRepliesOfTheDirectConnection();
    void telegramFmt_data();
    void telegramFmt();

private:
    // Makes the given provider the only stored one, with the fake server as its address. An empty
    // key is accepted here, which is how the tests build settings that lack one.
    void useProvider(const QString& provider, const QString& key)
    {
        AiSettings settings;
        settings.provider = provider;
        settings.api_key = key;
        settings.base_url = m_provider.url();
        settings.model = u"m"_s;
        // Tests call this after init() has already stored a provider, so the old row has to go
        // first.
        execSql(u"DELETE FROM ai_settings"_s);
        wait(DbHelper::saveAiSettings(settings));
    }

    // Runs the conversation of a profile on one text to its end.
    Sink converse(const Profile& profile, const QString& text, const QString& failOn = {})
    {
        // The lambdas below hold references to this local. That works because waitFor() returns
        // only when the conversation has ended, and the target goes out of scope together with the
        // sink.
        Sink sink;
        sink.failOn = failOn;
        BotConversation::Target target;
        // makeReply is a factory: it receives the messenger settings that were read, or null, and
        // returns the function that sends. The settings are ignored here;
        // directReadsSettingsFirst() looks at them.
        target.makeReply = [&sink](const MessengerSettings*) -> BotConversation::Reply {
            return [&sink](QString reply) { return record(&sink, reply); };
        };
        // The slots take pointers to std::function objects, so these are members of the fixture
        // and not temporaries.
        target.onDocCreated = &m_onDocCreated;
        target.onInvoiceRegistered = &m_onInvoiceRegistered;
        target.playMcpNotice = [&sink](const QString& notice) { sink.notices.append(notice); };
        QCoro::waitFor(settle(BotConversation::handle(profile, text, target)));
        return sink;
    }

    // Lets a test examine the sink after a conversation that ended with an AppError. Other
    // exceptions still pass through to waitFor(). The task is taken by value so that this
    // coroutine owns it until it has finished.
    static QCoro::Task<void> settle(QCoro::Task<void> task)
    {
        try {
            co_await std::move(task);
        } catch (const AppError& error) {
            qWarning() << "conversation failed:" << error.message();
        }
    }

    FreshDocumentsDir m_documents;
    Fakes::ScriptedHttpServer m_provider;
    int m_docCreated = 0;
    int m_invoiceRegistered = 0;
    // Both callbacks only count, so a test can tell "called once" from "called at all". The
    // counters start again at 0 in init().
    std::function<void()> m_onDocCreated = [this] { ++m_docCreated; };
    std::function<void()> m_onInvoiceRegistered = [this] { ++m_invoiceRegistered; };
};

// Other tests check what these values lead to: createDocTelegram() and createDocKakao() the tax
// line, greeting() the prefix, and directReadsSettingsFirst() the settings that are read first.
void TestBotConversation::profiles()
{
    // Where the front ends differ, as data.
    const Profile& telegram = BotConversation::telegram();
    const Profile& channel = BotConversation::kakaoChannel();
    const Profile& direct = BotConversation::kakaoDirect();
    QCOMPARE(telegram.screenName, u"텔레그램 봇"_s);
    QCOMPARE(channel.screenName, u"카카오톡 채널"_s);
    QCOMPARE(direct.screenName, u"카카오톡 직접"_s);
    QCOMPARE(telegram.readFirst, Profile::ReadFirst::Nothing);
    QCOMPARE(channel.readFirst, Profile::ReadFirst::MessengerSettings);
    QCOMPARE(direct.readFirst, Profile::ReadFirst::MessengerAndAi);
    // An empty prefix must mean that there is no extra greeting word. Taken as a plain prefix it
    // would match every text, and no request would reach the provider.
    QCOMPARE(telegram.greetingPrefix, QString());
    QCOMPARE(channel.greetingPrefix, u"/pair"_s);
    QCOMPARE(direct.greetingPrefix, QString());
    QCOMPARE(telegram.progressReply, true);
    QCOMPARE(channel.progressReply, true);
    QCOMPARE(direct.progressReply, false);
    QCOMPARE(telegram.navigateHint, true);
    QCOMPARE(channel.navigateHint, false);
    QCOMPARE(direct.navigateHint, false);
    QCOMPARE(telegram.taxLine, true);
    QCOMPARE(channel.taxLine, false);
    QCOMPARE(direct.taxLine, false);
    QCOMPARE(telegram.resultsToPlayMcp, false);
    QCOMPARE(channel.resultsToPlayMcp, true);
    QCOMPARE(direct.resultsToPlayMcp, false);
    // greeting() depends on this equality, as it chooses between two endings only: one for
    // Telegram and one for both KakaoTalk front ends.
    QCOMPARE(channel.greeting, direct.greeting);
}

void TestBotConversation::greeting_data()
{
    QTest::addColumn<int>("profile"); // 0 Telegram, 1 channel, 2 direct
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("greets");

    const QString head = u"👋 ZelvoAI,vada 봇입니다!\n\n자연어로 명령하시면 자동 처리됩니다.\n\n📝 예시:\n"
                         u"• \"네오 모니터 2개 50만원 견적서 작성\"\n• \"ABC회사 컴퓨터 3대 200만원 거래명세표\"\n"
                         u"• \"오늘 매출 알려줘\"\n\n"_s;
    QTest::newRow("telegram /start") << 0 << u"/start"_s << true;
    QTest::newRow("telegram /help") << 0 << u"/help"_s << true;
    QTest::newRow("telegram /pair is no command") << 0 << u"/pair 1234"_s << false;
    // On Telegram /start has to be the whole text; with more words after it the text goes to the
    // model.
    QTest::newRow("telegram /start with more") << 0 << u"/start now"_s << false;
    QTest::newRow("channel /start") << 1 << u"/start"_s << true;
    QTest::newRow("channel /pair with a code") << 1 << u"/pair 123456"_s << true;
    // The channel's "/pair" is compared as a bare prefix without a word boundary, so "/pairing"
    // greets too.
    QTest::newRow("channel /pairing") << 1 << u"/pairing"_s << true;
    // The text is not trimmed before the comparison, so a leading blank turns the command into an
    // ordinary question.
    QTest::newRow("channel leading blank") << 1 << u" /start"_s << false;
    QTest::newRow("direct /help") << 2 << u"/help"_s << true;
    QTest::newRow("direct leading blank") << 2 << u" /start"_s << false;
    QTest::newRow("direct /pair") << 2 << u"/pair 1"_s << false;
}

void TestBotConversation::greeting()
{
    QFETCH(int, profile);
    QFETCH(QString, text);
    QFETCH(bool, greets);
    // The channel and the direct connection drop the text without stored messenger settings.
    wait(DbHelper::saveMessengerSettings(MessengerSettings{}));
    // Scripted for the greeting rows as well. If a greeting wrongly went to the model, it would
    // get a valid answer and the request count would show it.
    m_provider.script({Fakes::openAiAnswer(u"{\"action\":\"answer\",\"text\":\"네\"}"_s)});
    // The order has to match the profile numbers used in greeting_data().
    const Profile* profiles[] = {&BotConversation::telegram(), &BotConversation::kakaoChannel(),
                                 &BotConversation::kakaoDirect()};
    const Sink sink = converse(*profiles[profile], text);

    const QString head = u"👋 ZelvoAI,vada 봇입니다!\n\n자연어로 명령하시면 자동 처리됩니다.\n\n📝 예시:\n"
                         u"• \"네오 모니터 2개 50만원 견적서 작성\"\n• \"ABC회사 컴퓨터 3대 200만원 거래명세표\"\n"
                         u"• \"오늘 매출 알려줘\"\n\n"_s;
    if (greets) {
        const QString tail =
            profile == 0
                ? u"⚙️ AI가 내용을 분석해 견적서/거래명세표/입금표를 자동 등록합니다."_s
                : u"⚙️ AI가 내용을 분석해 자동 등록합니다."_s;
        QCOMPARE(sink.replies, QStringList{head + tail});
        QCOMPARE(m_provider.requests.size(), 0);
    } else {
        // last() is used because Telegram and the channel send the progress message first, while
        // the direct connection sends the answer alone.
        QCOMPARE(sink.replies.last(), u"네"_s);
        QCOMPARE(m_provider.requests.size(), 1);
    }
}

void TestBotConversation::aiSettingsMissing_data()
{
    QTest::addColumn<QString>("provider"); // empty: no settings stored
    QTest::addColumn<QString>("key");
    QTest::newRow("no settings") << QString() << QString();
    QTest::newRow("gemini without key") << u"gemini"_s << QString();
    QTest::newRow("claude without key") << u"claude"_s << QString();
}

// Each front end must send the warning as its only reply, which means the check runs before the
// progress message and before any request.
void TestBotConversation::aiSettingsMissing()
{
    QFETCH(QString, provider);
    QFETCH(QString, key);
    execSql(u"DELETE FROM ai_settings"_s);
    // With an empty provider nothing is stored, which gives the "no settings" case. The other rows
    // store a provider whose key is empty.
    if (!provider.isEmpty())
        useProvider(provider, key);
    // The variable holds the fake server's address, so a request sent there would show up in the
    // count at the end. It stays set for the rest of the process.
    qputenv("QUORVAN_GEMINI_API", m_provider.url().toUtf8());
    const QString warning =
        u"⚠️ AI 설정이 필요합니다.\n앱 → 기초설정 → AI 설정에서 API 키를 등록하세요."_s;

    QCOMPARE(converse(BotConversation::telegram(), u"견적서 써줘"_s).replies, QStringList{warning});
    // Stored only after the Telegram run, which shows that Telegram gets as far as the warning
    // without messenger settings.
    wait(DbHelper::saveMessengerSettings(MessengerSettings{}));
    QCOMPARE(converse(BotConversation::kakaoChannel(), u"견적서 써줘"_s).replies, QStringList{warning});
    // The direct connection drops a text when no AI settings are stored at all.
    const QStringList direct = converse(BotConversation::kakaoDirect(), u"견적서 써줘"_s).replies;
    // With a stored provider that has no key, the settings exist and the text is not dropped, so
    // the warning appears here as well.
    QCOMPARE(direct, provider.isEmpty() ? QStringList() : QStringList{warning});
    // The greeting needs no AI settings.
    QCOMPARE(converse(BotConversation::telegram(), u"/start"_s).replies.size(), 1);
    QCOMPARE(m_provider.requests.size(), 0);
}

// Whether a key is required depends on the provider: the empty key that stops gemini and claude is
// accepted for ollama.
void TestBotConversation::ollamaNeedsNoKey()
{
    useProvider(u"ollama"_s, QString());
    // The command is a JSON text inside a JSON string. The raw literal keeps the backslashes, so
    // they reach the client as JSON escapes and parsing the outer object yields the inner one.
    m_provider.script(
        {{200, R"({"message":{"role":"assistant","content":"{\"action\":\"answer\",\"text\":\"안녕\"}"}})"}});
    const Sink sink = converse(BotConversation::telegram(), u"안녕"_s);
    QCOMPARE(sink.replies, (QStringList{u"⏳ AI가 분석 중입니다..."_s, u"안녕"_s}));
    QCOMPARE(m_provider.requests.size(), 1);
    QCOMPARE(m_provider.requests.first().path, QByteArray("/api/chat"));
}

// The model answers with plain text throughout, so no action runs and only the request matters.
void TestBotConversation::providerRequest()
{
    // One user message, no memory, and the front end's screen name in the prompt.
    m_provider.script({Fakes::openAiAnswer(u"그냥 글"_s)});
    converse(BotConversation::telegram(), u"오늘 매출 \"알려줘\""_s);
    QCOMPARE(m_provider.requests.size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(m_provider.requests.first().body).object();
    const QJsonArray messages = body.value(u"messages"_s).toArray();
    // Two messages are the system prompt and the user's text. A third would mean that earlier
    // turns were sent along.
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages.at(0)[u"content"_s].toString(), AiService::buildSystemPrompt(u"텔레그램 봇"_s));
    QCOMPARE(messages.at(1)[u"role"_s].toString(), u"user"_s);
    // The quotation marks in the text must survive the trip through JSON unchanged.
    QCOMPARE(messages.at(1)[u"content"_s].toString(), u"오늘 매출 \"알려줘\""_s);

    wait(DbHelper::saveMessengerSettings(MessengerSettings{}));
    m_provider.script({Fakes::openAiAnswer(u"그냥 글"_s)});
    converse(BotConversation::kakaoChannel(), u"a"_s);
    // first() has to be the request of this run. The Telegram request made above carries another
    // screen name and would fail the comparison.
    QCOMPARE(QJsonDocument::fromJson(m_provider.requests.first().body)[u"messages"_s][0][u"content"_s].toString(),
             AiService::buildSystemPrompt(u"카카오톡 채널"_s));
    m_provider.script({Fakes::openAiAnswer(u"그냥 글"_s)});
    converse(BotConversation::kakaoDirect(), u"a"_s);
    QCOMPARE(QJsonDocument::fromJson(m_provider.requests.first().body)[u"messages"_s][0][u"content"_s].toString(),
             AiService::buildSystemPrompt(u"카카오톡 직접"_s));
}

// A command is either carried out, answered with its "text", or echoed as the model wrote it.
// Where both columns are equal, the front ends differ only in the progress message.
void TestBotConversation::replies_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("telegram"); // what Telegram replies after the progress message
    QTest::addColumn<QString>("kakao");    // what the channel and the direct connection reply

    const QString navigate = uR"({"action":"navigate","topIdx":1,"sideIdx":0})"_s;
    QTest::newRow("navigate") << navigate << u"📱 앱에서 화면을 이동하려면 직접 탭해주세요."_s << navigate;
    // The command is found between the words and the code fence, but where the model's text is
    // echoed it goes out whole, fence included.
    const QString fenced = u"이동합니다\n```json\n{\"action\":\"navigate\"}\n```"_s;
    QTest::newRow("navigate with words around") << fenced << u"📱 앱에서 화면을 이동하려면 직접 탭해주세요."_s << fenced;
    // The command may follow other words; here "네: " is dropped and only the value of "text" is
    // sent.
    QTest::newRow("answer") << uR"(네: {"action":"answer","text":"매출은 0원입니다."})"_s << u"매출은 0원입니다."_s
                            << u"매출은 0원입니다."_s;
    // Without "text" there is nothing to show, so the reply falls back to the model's whole
    // output.
    const QString noText = uR"({"action":"answer"})"_s;
    QTest::newRow("answer without text") << noText << noText << noText;
    QTest::newRow("plain text") << u"무슨 말씀인지 모르겠어요"_s << u"무슨 말씀인지 모르겠어요"_s
                                << u"무슨 말씀인지 모르겠어요"_s;
    // The bots do not carry out this action. The JSON is echoed, and replies() checks that no
    // partner row appears.
    const QString partner = uR"({"action":"create_partner","name":"ABC"})"_s;
    QTest::newRow("create_partner") << partner << partner << partner;
    const QString print = uR"({"action":"print_doc","docNo":"EST-1"})"_s;
    QTest::newRow("print_doc") << print << print << print;
    const QString unknown = uR"({"action":"delete_all"})"_s;
    QTest::newRow("unknown action") << unknown << unknown << unknown;
    const QString none = uR"({"text":"a"})"_s;
    QTest::newRow("no action") << none << none << none;
    const QString two = uR"({"action":"answer","text":"a"} {"action":"answer"})"_s;
    // The expected message is built from the parser's own error, so a change of its wording does
    // not break this row.
    const QString twoError = u"❌ 처리 오류: Exception: "_s + Assistant::extractCommand(two).error;
    QTest::newRow("two objects") << two << twoError << twoError;
    // The key types are checked before the action is handled, so Telegram replies with the error
    // too and not with its navigate hint.
    const QString wrongType = uR"({"action":"navigate","topIdx":"1"})"_s;
    const QString wrongTypeError = u"❌ 처리 오류: Exception: 명령의 \"topIdx\" 값의 형식이 올바르지 않습니다."_s;
    QTest::newRow("wrong key type") << wrongType << wrongTypeError << wrongTypeError;
}

void TestBotConversation::replies()
{
    QFETCH(QString, model);
    QFETCH(QString, telegram);
    QFETCH(QString, kakao);
    wait(DbHelper::saveMessengerSettings(MessengerSettings{}));
    const QString progress = u"⏳ AI가 분석 중입니다..."_s;

    m_provider.script({Fakes::openAiAnswer(model)});
    QCOMPARE(converse(BotConversation::telegram(), u"요청"_s).replies, (QStringList{progress, telegram}));
    m_provider.script({Fakes::openAiAnswer(model)});
    QCOMPARE(converse(BotConversation::kakaoChannel(), u"요청"_s).replies, (QStringList{progress, kakao}));
    m_provider.script({Fakes::openAiAnswer(model)});
    QCOMPARE(converse(BotConversation::kakaoDirect(), u"요청"_s).replies, QStringList{kakao});
    // Both counters only go up from 0, so a sum of 0 proves that neither callback ran.
    QCOMPARE(m_docCreated + m_invoiceRegistered, 0);
    QCOMPARE(countRows(u"documents"_s), 0);
    QCOMPARE(countRows(u"partners"_s), 0);
}

// Follows one command from the model's answer to the reply, the callback and the stored row.
void TestBotConversation::createDocTelegram()
{
    m_provider.script({Fakes::openAiAnswer(monitorCommand)});
    const Sink sink = converse(BotConversation::telegram(), u"모니터 2개 44만원 견적서"_s);
    const QString number = u"EST-"_s + todayDigits() + u"-001"_s;
    // "(없음)" stands for the empty customer name in the reply only; the row checked below keeps the
    // empty string.
    const QString expected =
        u"✅ 견적서 등록 완료!\n\n📄 문서번호: "_s + number +
        u"\n🏢 거래처: (없음)\n📦 품목:\n  • 모니터 2개 × 220,000원\n\n💰 공급가액: 440,000원"
        u"\n🧾 세액: 44,000원\n💵 합계: 484,000원\n\n앱 → 견적관리 → 견적서 에서 확인하세요."_s;
    QCOMPARE(sink.replies, (QStringList{u"⏳ AI가 분석 중입니다..."_s, expected}));
    QCOMPARE(m_docCreated, 1);
    // Telegram does not pass results to PlayMCP, although converse() supplies the notice callback
    // for every profile.
    QVERIFY(sink.notices.isEmpty());

    const QList<QVariantMap> stored = selectSql(
        u"SELECT doc_no, doc_type, customer_name, supply_amount, tax_amount, total_amount, status FROM documents"_s);
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored[0][u"doc_no"_s].toString(), number);
    QCOMPARE(stored[0][u"customer_name"_s].toString(), QString());
    QCOMPARE(stored[0][u"supply_amount"_s].toLongLong(), 440000);
    QCOMPARE(stored[0][u"tax_amount"_s].toLongLong(), 44000);
    QCOMPARE(stored[0][u"total_amount"_s].toLongLong(), 484000);
    QCOMPARE(stored[0][u"status"_s].toString(), u"작성"_s);
}

void TestBotConversation::createDocKakao()
{
    wait(DbHelper::saveMessengerSettings(MessengerSettings{}));
    // The second item covers a negative price and a large quantity. In the reply the price is
    // grouped as -1,500, while the quantity stays ungrouped as 1234.
    const QString command =
        uR"({"action":"create_doc","docType":"거래명세표","customerName":"네오",)"
        uR"("items":[{"name":"모니터","qty":2,"price":220000},{"name":"케이블","qty":1234,"price":-1500}]})"_s;
    m_provider.script({Fakes::openAiAnswer(command)});
    const Sink sink = converse(BotConversation::kakaoDirect(), u"거래명세표"_s);
    // Supply 440,000 − 1,851,000; tax 44,000 − 185,100; no tax line on KakaoTalk.
    const QString expected = u"✅ 거래명세표 등록 완료!\n\n📄 문서번호: DLV-"_s + todayDigits() +
                             u"-001\n🏢 거래처: 네오\n📦 품목:\n  • 모니터 2개 × 220,000원\n  • 케이블 1234개 × -1,500원"
                             u"\n\n💰 공급가액: -1,411,000원\n💵 합계: -1,552,100원\n\n"
                             u"앱 → 견적관리 → 거래명세표 에서 확인하세요."_s;
    // The total includes the tax although its line is left out: -1,411,000 + -141,100 =
    // -1,552,100.
    QCOMPARE(sink.replies, QStringList{expected});
    QCOMPARE(m_docCreated, 1);
}

// A missing "items" counts as an empty list and not as an error: the document is stored with
// amounts of 0, and the item section of the reply stays blank.
void TestBotConversation::createDocWithoutItems()
{
    m_provider.script({Fakes::openAiAnswer(uR"({"action":"create_doc","customerName":"가나"})"_s)});
    const Sink sink = converse(BotConversation::telegram(), u"빈 견적서"_s);
    // value(1) returns an empty string when there is no second reply, so the comparison fails with
    // a readable message where operator[] would assert.
    QCOMPARE(sink.replies.value(1),
             u"✅ 견적서 등록 완료!\n\n📄 문서번호: EST-"_s + todayDigits() +
                 u"-001\n🏢 거래처: 가나\n📦 품목:\n\n\n💰 공급가액: 0원\n🧾 세액: 0원"
                 u"\n💵 합계: 0원\n\n앱 → 견적관리 → 견적서 에서 확인하세요."_s);
}

void TestBotConversation::createDocFailure()
{
    // A bad element of "items" fails building the document: step 7, nothing stored, no callback.
    m_provider.script({Fakes::openAiAnswer(uR"({"action":"create_doc","items":[3]})"_s)});
    const Sink sink = converse(BotConversation::telegram(), u"견적서"_s);
    QCOMPARE(sink.replies.size(), 2);
    // Items are counted from 1 in the message, so the element at index 0 is "1번째".
    QCOMPARE(sink.replies[1], u"❌ 처리 오류: Exception: 품목 1번째가 객체가 아닙니다."_s);
    QCOMPARE(countRows(u"documents"_s), 0);
    QCOMPARE(m_docCreated, 0);
}

void TestBotConversation::registerInvoice()
{
    // The document's own amounts are not set. The 1,650,000 in the reply has to come from the
    // item: 1,500,000 supply plus 150,000 tax.
    Document document;
    document.doc_type = u"견적서"_s;
    document.doc_date = u"2026-07-29"_s;
    DocumentItem item;
    item.item_name = u"노트북"_s;
    item.quantity = 2;
    item.unit_price = 750000;
    item.supply_amount = 1500000;
    item.tax_amount = 150000;
    // The returned copy is needed because the number is assigned on insertion and the scripted
    // commands below refer to it.
    const Document stored = wait(DbHelper::insertNumberedDocument(document, {item}));

    m_provider.script(
        {Fakes::openAiAnswer(u"{\"action\":\"register_invoice\",\"docNo\":\""_s + stored.doc_no + u"\"}"_s)});
    // The command has no "direction", and the invoice is then registered as 매출.
    Sink sink = converse(BotConversation::telegram(), u"계산서 등록"_s);
    // An empty customer name stays empty here.
    QCOMPARE(sink.replies.value(1),
             u"✅ 매출 세금계산서 등록 완료!\n📄 원본: "_s + stored.doc_no +
                 u"\n🏢 거래처: \n💵 합계: 1,650,000원\n\n앱 → 계산서 → 발행 → 미발행 에서 확인하세요."_s);
    QCOMPARE(m_invoiceRegistered, 1);
    QCOMPARE(storedInvoices(u"매출"_s).size(), 1);

    wait(DbHelper::saveMessengerSettings(MessengerSettings{}));
    // The same document is registered a second time in the other direction, which must add an
    // invoice of its own. The callback counter runs on from the first call and ends at 2.
    m_provider.script({Fakes::openAiAnswer(u"{\"action\":\"register_invoice\",\"docNo\":\""_s + stored.doc_no +
                                           u"\",\"direction\":\"매입\"}"_s)});
    sink = converse(BotConversation::kakaoChannel(), u"매입 등록"_s);
    QVERIFY(sink.replies.value(1).startsWith(u"✅ 매입 세금계산서 등록 완료!\n📄 원본: "_s));
    // The notice must be the very text of the reply and not a separate wording.
    QCOMPARE(sink.notices, QStringList{sink.replies.value(1)});
    QCOMPARE(storedInvoices(u"매입"_s).size(), 1);
    QCOMPARE(m_invoiceRegistered, 2);
}

// The lookup must fail before anything is written, so neither an invoice nor a partner may be left
// behind.
void TestBotConversation::registerUnknownDocument()
{
    m_provider.script({Fakes::openAiAnswer(uR"({"action":"register_invoice","docNo":"EST-20990101-009"})"_s)});
    const Sink sink = converse(BotConversation::telegram(), u"등록"_s);
    QCOMPARE(sink.replies,
             (QStringList{u"⏳ AI가 분석 중입니다..."_s, u"❌ 문서번호 EST-20990101-009 를 찾을 수 없습니다."_s}));
    QCOMPARE(countRows(u"invoices"_s), 0);
    QCOMPARE(countRows(u"partners"_s), 0);
    QCOMPARE(m_invoiceRegistered, 0);

    // Without "docNo" the number is empty.
    m_provider.script({Fakes::openAiAnswer(uR"({"action":"register_invoice"})"_s)});
    // The two blanks in the expected text are the ones on either side of the number, which is
    // empty here.
    QCOMPARE(converse(BotConversation::telegram(), u"등록"_s).replies.value(1), u"❌ 문서번호  를 찾을 수 없습니다."_s);
}

void TestBotConversation::unreachableProvider()
{
    // A port that nothing listens on.
    QTcpServer closed;
    // Port 0 lets the system pick a free port, which avoids a fixed number that another process
    // might be using.
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    AiSettings settings;
    settings.provider = u"openai"_s;
    settings.api_key = u"sk"_s;
    // The port has to be read before close(), because a closed QTcpServer reports port 0.
    settings.base_url = u"http://127.0.0.1:%1"_s.arg(closed.serverPort());
    closed.close();
    execSql(u"DELETE FROM ai_settings"_s);
    wait(DbHelper::saveAiSettings(settings));

    const Sink sink = converse(BotConversation::telegram(), u"견적서"_s);
    QCOMPARE(sink.replies.size(), 2);
    QCOMPARE(sink.replies[0], u"⏳ AI가 분석 중입니다..."_s);
    // A failure outside the program shows the platform's own text, without the program's prefix.
    QCOMPARE(sink.replies[1], u"❌ 처리 오류: Connection refused"_s);

    // A provider error of its own.
    useProvider(u"openai"_s, u"sk"_s);
    m_provider.script({{500, R"({"error":{"message":"서버 문제"}})"}});
    // Here the server did answer, so the reply joins the HTTP status with the message from the
    // body, and "Exception: " marks it as the program's own error.
    QCOMPARE(converse(BotConversation::telegram(), u"견적서"_s).replies.value(1),
             u"❌ 처리 오류: Exception: API 오류 (500): 서버 문제"_s);
}

void TestBotConversation::channelPassesResultsToPlayMcp()
{
    wait(DbHelper::saveMessengerSettings(MessengerSettings{}));
    m_provider.script({Fakes::openAiAnswer(monitorCommand)});
    const Sink sink = converse(BotConversation::kakaoChannel(), u"견적서"_s);
    QCOMPARE(sink.replies.size(), 2);
    QVERIFY(!sink.replies[1].contains(u"세액"_s));
    QCOMPARE(sink.notices, QStringList{sink.replies[1]});

    // Only results go there.
    m_provider.script({Fakes::openAiAnswer(uR"({"action":"answer","text":"네"})"_s)});
    // An answer is sent to the user like a result, but it leaves the notices empty even on the
    // channel.
    QVERIFY(converse(BotConversation::kakaoChannel(), u"질문"_s).notices.isEmpty());
}

void TestBotConversation::directReadsSettingsFirst()
{
    // Without messenger settings the channel and the direct connection drop every text, greetings included.
    m_provider.script({Fakes::openAiAnswer(uR"({"action":"answer","text":"네"})"_s)});
    // The answer scripted above must stay unused: the text is dropped before the greeting, the
    // progress message and the request.
    QCOMPARE(converse(BotConversation::kakaoDirect(), u"/start"_s).replies, QStringList());
    QCOMPARE(converse(BotConversation::kakaoChannel(), u"/start"_s).replies, QStringList());
    QCOMPARE(converse(BotConversation::kakaoDirect(), u"질문"_s).replies, QStringList());
    QCOMPARE(m_provider.requests.size(), 0);
    // With them the reply is made from the settings read first.
    MessengerSettings settings;
    settings.kakao_direct_access_token = u"token-1"_s;
    wait(DbHelper::saveMessengerSettings(settings));
    QString seenToken;
    // The callback slots stay unset, since the "/help" runs below end with the greeting and create
    // nothing.
    BotConversation::Target target;
    Sink sink;
    target.makeReply = [&](const MessengerSettings* read) -> BotConversation::Reply {
        // Null means that the profile read no messenger settings. Turning it into "none" separates
        // that case from settings with an empty token.
        seenToken = read ? read->kakao_direct_access_token : u"none"_s;
        return [&sink](QString reply) { return record(&sink, reply); };
    };
    QCoro::waitFor(settle(BotConversation::handle(BotConversation::kakaoDirect(), u"/help"_s, target)));
    QCOMPARE(seenToken, u"token-1"_s);
    QCOMPARE(sink.replies.size(), 1);
    QCoro::waitFor(settle(BotConversation::handle(BotConversation::telegram(), u"/help"_s, target)));
    // The row with token-1 is still stored, so "none" shows that Telegram does not read it.
    QCOMPARE(seenToken, u"none"_s);
}

void TestBotConversation::failingRepliesOfTheDirectConnection()
{
    wait(DbHelper::saveMessengerSettings(MessengerSettings{}));
    // A failed reply in the assistant steps gets one more attempt with the error.
    m_provider.script({Fakes::openAiAnswer(uR"({"action":"answer","text":"답"})"_s)});
    // Only the first reply starts with the failing text. The error reply starts with "❌" and is
    // sent, which gives exactly two entries.
    QCOMPARE(converse(BotConversation::kakaoDirect(), u"질문"_s, u"답"_s).replies,
             (QStringList{u"답"_s, u"❌ 처리 오류: Exception: 보내기 실패"_s}));
    // The result reply of create_doc is swallowed: no error reply follows.
    m_provider.script({Fakes::openAiAnswer(monitorCommand)});
    // The failure comes after the document was created, so the callback still counts it even
    // though the user received no result.
    Sink sink = converse(BotConversation::kakaoDirect(), u"견적서"_s, u"✅"_s);
    QCOMPARE(sink.replies.size(), 1);
    QCOMPARE(m_docCreated, 1);
    // So are the not-found and the "❌ 등록 오류: " replies of register_invoice.
    m_provider.script({Fakes::openAiAnswer(uR"({"action":"register_invoice","docNo":"X"})"_s)});
    // Both replies start with "❌" and therefore both fail. The list ends after the second, which
    // shows that the error reply is not followed by another.
    sink = converse(BotConversation::kakaoDirect(), u"등록"_s, u"❌"_s);
    QCOMPARE(sink.replies,
             (QStringList{u"❌ 문서번호 X 를 찾을 수 없습니다."_s, u"❌ 등록 오류: Exception: 보내기 실패"_s}));
    // A failed greeting ends the handler.
    sink = converse(BotConversation::kakaoDirect(), u"/start"_s, u"👋"_s);
    // The single entry is the failed greeting itself; no error reply is tried after it.
    QCOMPARE(sink.replies.size(), 1);
}

void TestBotConversation::telegramFmt_data()
{
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<QString>("text");
    // The values are cast because the type given to a row has to match its column, and a plain int
    // would not match qint64.
    QTest::newRow("zero") << qint64(0) << u"0"_s;
    QTest::newRow("999") << qint64(999) << u"999"_s;
    QTest::newRow("1000") << qint64(1000) << u"1,000"_s;
    QTest::newRow("1234567") << qint64(1234567) << u"1,234,567"_s;
    QTest::newRow("-1500") << qint64(-1500) << u"-1,500"_s;
    // The minus sign must not count as a digit when grouping in threes, or -123 would come out as
    // "-,123".
    QTest::newRow("-123") << qint64(-123) << u"-123"_s;
    QTest::newRow("-100000") << qint64(-100000) << u"-100,000"_s;
}

// Both formatters are held to the same table, so a change in one that the other does not follow
// fails here.
void TestBotConversation::telegramFmt()
{
    QFETCH(qint64, amount);
    QFETCH(QString, text);
    QCOMPARE(TelegramService::fmt(amount), text);
    QCOMPARE(fmtNum(amount), text);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file has to be included
// after it because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestBotConversation)
#include "test_bot_conversation.moc"
