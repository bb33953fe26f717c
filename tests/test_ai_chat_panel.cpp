// The assistant's chat panel driven like a user would, against a scripted provider on 127.0.0.1: every command's
// bubbles, what it stores, where it moves the window, and the failures that must not stop the panel.
#include "core/utils.h"
#include "db/db_helper.h"
#include "fakes/fake_http_server.h"
#include "support/test_support.h"
#include "ui/shell/ai_chat_panel.h"
#include "ui/shell/home_shell.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextEdit>
#include <QtMath>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace TestSupport;
using Fakes::Answer;

namespace {
// A reply of the OpenAI dialect whose text is the given content.
Answer providerSays(const QString& content)
{
    // Builds {"choices":[{"message":{...}}]} with a single choice. Going through QJsonObject
    // escapes quotes and line breaks in the content, which is needed because many scripted
    // contents are JSON commands themselves.
    QJsonObject message{{u"role"_s, u"assistant"_s}, {u"content"_s, content}};
    QJsonObject choice{{u"message"_s, message}};
    QJsonObject body{{u"choices"_s, QJsonArray{choice}}};
    // The other fields of Answer keep their defaults: an ordinary reply of type application/json.
    return {200, QJsonDocument(body).toJson(QJsonDocument::Compact)};
}

// The messages of a request in the OpenAI dialect, as "role: content".
QStringList sentMessages(const Fakes::Request& request)
{
    QStringList result;
    // A body that is no JSON object gives an empty list here, so a comparison fails instead of
    // crashing.
    const QJsonArray messages = QJsonDocument::fromJson(request.body).object().value(u"messages"_s).toArray();
    for (const QJsonValue& message : messages)
        result.append(message[u"role"_s].toString() + u": "_s + message[u"content"_s].toString());
    return result;
}

// What the panel added after the user's message: texts, a leading "!" marking a red one.
QStringList shownAfter(const AiChatPanel& panel, qsizetype from)
{
    // The greeting is message 0 and the first user message is 1. Tests therefore pass 1 to include
    // the user's text and 2 to see only what followed it.
    QStringList result;
    const auto& messages = panel.messages();
    for (qsizetype i = from; i < messages.size(); ++i)
        result.append((messages.at(i).isError ? u"!"_s : QString()) + messages.at(i).content);
    return result;
}

using Moves = QList<QPair<int, int>>;

// What the panel reported through its hooks. openPanel() connects the hooks to these fields and
// init() sets them back before each test.
struct Calls {
    Moves navigations;
    int partners = 0;
    int docs = 0;
    int invoices = 0;
};

// Two at 220,000 make a supply of 440,000; with the tax of 44,000 the total is 484,000, the figure
// the invoice and print tests look for. Commands find the document by the number given here.
void seedStatement()
{
    Document document;
    document.doc_type = u"거래명세표"_s;
    document.doc_no = u"DLV-20260729-001"_s;
    document.doc_date = u"2026-07-29"_s;
    document.customer_name = u"네오"_s;
    DocumentItem item;
    item.item_name = u"모니터"_s;
    item.quantity = 2;
    item.unit_price = 220000;
    item.supply_amount = 440000;
    item.tax_amount = 44000;
    wait(DbHelper::insertDocument(document, {item}));
}

void clearBooks()
{
    // Documents and invoices are emptied together with their item tables, so no orphaned items are
    // left for the next test.
    for (const QString& table :
         {u"documents"_s, u"document_items"_s, u"invoices"_s, u"invoice_items"_s, u"partners"_s, u"ai_settings"_s})
        execSql(u"DELETE FROM "_s + table);
}
} // namespace

// Each test begins with the empty books, the working settings and the one-answer script of init().
// It may replace the script or the settings, and must do so before openPanel(), which waits until
// the panel has read its settings. sendText() then plays one full exchange. The results are read
// from three places: the panel's messages, the requests the provider recorded, and the database
// together with m_calls.
class TestAiChatPanel : public QObject {
    Q_OBJECT

private slots:
    // The folder must be in use before the first database call, which init() makes. The delays are
    // shared by all panels, so setting them once is enough; they keep announced moves and printing
    // from slowing each test.
    void initTestCase()
    {
        QVERIFY(m_documents.use());
        QVERIFY(m_provider.start());
        AiChatPanel::timing().navigateDelay = 1ms;
        AiChatPanel::timing().printDelay = 1ms;
    }
    void init()
    {
        clearBooks();
        m_calls = {};
        // An empty handler hands answering back to the script.
        m_provider.setHandler({});
        m_provider.script({providerSays(u"네"_s)});
        // Set again for each test because some tests shorten this shared value to fractions of a
        // second.
        AiService::timing().requestTimeout = 10s;
        saveSettings(u"openai"_s, u"sk-test"_s);
    }
    void cleanup()
    {
        // The print dialog of a failed run must not linger into the next one.
        m_window.reset();
    }

    void sendsTrimmedTextWithTheConversation();
    void blankInputDoesNothing();
    void settingsDecideWhetherToAsk_data();
    void settingsDecideWhetherToAsk();
    void commands_data();
    void commands();
    void partnerWithAWrongNumberIsStored();
    void printConvertsIntoANewDocument();
    void printWithoutConversion();
    void failuresStayOutOfTheHistory();
    void chipWhileARequestRuns();
    void wholeMessagesAndChips_data();
    void wholeMessagesAndChips();
    void fmtAmount_data();
    void fmtAmount();
    void mainWindowFollowsTheAssistant();

private:
    // Deleting first leaves the row saved here as the only settings in the table.
    void saveSettings(const QString& provider, const QString& key)
    {
        execSql(u"DELETE FROM ai_settings"_s);
        AiSettings settings;
        settings.provider = provider;
        settings.api_key = key;
        // The OpenAI address includes its version path; the other providers get the bare server
        // address.
        settings.base_url = provider == u"openai"_s ? m_provider.url() + u"/v1"_s : m_provider.url();
        settings.model = u"m"_s;
        wait(DbHelper::saveAiSettings(settings));
    }
    // Gives a panel that has read its settings, or nullptr when that does not happen in time;
    // callers check this before they use it. The window owns the panel, which lives until
    // cleanup() or the next openPanel().
    AiChatPanel* openPanel()
    {
        m_window = std::make_unique<QWidget>();
        AiPanelHooks hooks;
        // This text reaches the provider inside the system prompt, where a test looks for it.
        hooks.screenName = [] { return u"견적관리 > 견적서"_s; };
        hooks.onNavigate = [this](int top, int side) { m_calls.navigations.append({top, side}); };
        hooks.onPartnerCreated = [this] { ++m_calls.partners; };
        hooks.onDocCreated = [this] { ++m_calls.docs; };
        hooks.onInvoiceRegistered = [this] { ++m_calls.invoices; };
        auto* panel = new AiChatPanel(hooks, m_window.get());
        // The spy must listen before the panel is shown, or an early signal would be missed and
        // the wait below would fail.
        QSignalSpy read(panel, &AiChatPanel::settingsRead);
        showInWindow(*m_window, panel, QSize(360, 640));
        if (!QTest::qWaitFor([&] { return read.count() == 1; }))
            return nullptr;
        return panel;
    }
    // Types the text and presses Enter; waits until the send has run to its end.
    bool sendText(AiChatPanel* panel, const QString& text)
    {
        // Created before the key press so that a send which ends at once is counted too.
        QSignalSpy finished(panel, &AiChatPanel::sendFinished);
        auto* input = panel->findChild<QLineEdit*>(u"aiInputLineEdit"_s);
        typeInto(input, text);
        QTest::keyClick(input, Qt::Key_Return);
        // The 15 seconds exceed the 10 second request timeout of init(). An unanswered request
        // thus ends as an error bubble the test can inspect, not as a failed wait.
        return QTest::qWaitFor([&] { return finished.count() == 1; }, 15000);
    }

    // Members are destroyed in reverse order, so the folder outlives both the provider and the
    // window.
    FreshDocumentsDir m_documents;
    Fakes::ScriptedHttpServer m_provider;
    std::unique_ptr<QWidget> m_window;
    Calls m_calls;
};

void TestAiChatPanel::sendsTrimmedTextWithTheConversation()
{
    AiChatPanel* panel = openPanel();
    QVERIFY(panel);
    // A fresh panel holds the greeting alone, at index 0.
    QCOMPARE(panel->messages().size(), 1);
    QCOMPARE(panel->messages().first().content, AiChatPanel::greeting);
    QVERIFY(!panel->findChild<QLabel*>(u"aiSetupWarningLabel"_s)->isVisible());

    QVERIFY(sendText(panel, u"  안녕  "_s));
    // The spaces around the text are gone from the bubble and, as checked below, from the request.
    // The answer is the one init() scripted.
    QCOMPARE(shownAfter(*panel, 1), (QStringList{u"안녕"_s, u"네"_s}));
    QCOMPARE(panel->messages().at(1).role, u"user"_s);
    QVERIFY(!panel->isLoading());
    QVERIFY(panel->findChild<QPushButton*>(u"aiSendButton"_s)->isEnabled());
    // The bubble must be gone from the object tree, not merely hidden, since findChild() finds
    // hidden widgets as well.
    QVERIFY(!panel->findChild<QWidget*>(u"thinkingBubble"_s));
    QCOMPARE(panel->findChild<QLineEdit*>(u"aiInputLineEdit"_s)->text(), QString());

    QCOMPARE(m_provider.requests.size(), 1);
    const QStringList sent = sentMessages(m_provider.requests.first());
    // The system prompt, the greeting and the new question. The greeting is sent as an assistant
    // message like any other.
    QCOMPARE(sent.size(), 3);
    QCOMPARE(sent.at(0), u"system: "_s + AiService::buildSystemPrompt(u"견적관리 > 견적서"_s));
    QCOMPARE(sent.at(1), u"assistant: "_s + AiChatPanel::greeting);
    QCOMPARE(sent.at(2), u"user: 안녕"_s);

    // The next send carries the whole conversation so far.
    QVERIFY(sendText(panel, u"또"_s));
    // mid(1) leaves out the system prompt. The script has run out by now, so the provider repeats
    // its last answer.
    QCOMPARE(
        sentMessages(m_provider.requests.last()).mid(1),
        (QStringList{u"assistant: "_s + AiChatPanel::greeting, u"user: 안녕"_s, u"assistant: 네"_s, u"user: 또"_s}));
}

void TestAiChatPanel::blankInputDoesNothing()
{
    AiChatPanel* panel = openPanel();
    QVERIFY(panel);
    auto* input = panel->findChild<QLineEdit*>(u"aiInputLineEdit"_s);
    // Only spaces, so after trimming nothing is left to send, whether by Enter or by the button.
    typeInto(input, u"   "_s);
    QTest::keyClick(input, Qt::Key_Return);
    QTest::mouseClick(panel->findChild<QPushButton*>(u"aiSendButton"_s), Qt::LeftButton);
    // A request just started might not have reached the server yet, so an empty request list alone
    // would prove little; the message count and isLoading() show that no send began.
    QCOMPARE(panel->messages().size(), 1);
    QVERIFY(!panel->isLoading());
    QVERIFY(m_provider.requests.isEmpty());
}

void TestAiChatPanel::settingsDecideWhetherToAsk_data()
{
    QTest::addColumn<QString>("provider"); // empty: no stored settings
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("usable");

    QTest::newRow("claude without key") << u"claude"_s << QString() << false;
    QTest::newRow("gemini without key") << u"gemini"_s << QString() << false;
    QTest::newRow("nothing stored") << QString() << QString() << false;
    // The one provider in this table that counts as set up without a key.
    QTest::newRow("ollama without key") << u"ollama"_s << QString() << true;
    QTest::newRow("openai with key") << u"openai"_s << u"sk-1"_s << true;
}

void TestAiChatPanel::settingsDecideWhetherToAsk()
{
    QFETCH(QString, provider);
    QFETCH(QString, key);
    QFETCH(bool, usable);
    // init() has already stored usable settings, so the case of none must remove them.
    if (provider.isEmpty())
        execSql(u"DELETE FROM ai_settings"_s);
    else
        saveSettings(provider, key);
    // Ollama answers in its own dialect.
    m_provider.script({provider == u"ollama"_s
                           ? Answer{200, R"({"message":{"role":"assistant","content":"로컬 답변"}})"}
                           : providerSays(u"로컬 답변"_s)});

    AiChatPanel* panel = openPanel();
    QVERIFY(panel);
    // needsSetup() and the visible warning must agree, and both must be the opposite of usable.
    QCOMPARE(panel->needsSetup(), !usable);
    QCOMPARE(panel->findChild<QLabel*>(u"aiSetupWarningLabel"_s)->isVisible(), !usable);

    // The send must finish in either case; without usable settings the panel answers by itself.
    QVERIFY(sendText(panel, u"질문"_s));
    if (usable) {
        QCOMPARE(shownAfter(*panel, 1), (QStringList{u"질문"_s, u"로컬 답변"_s}));
        QCOMPARE(m_provider.requests.size(), 1);
    } else {
        // The question stays in the chat, followed by a red hint where to enter the key, and the
        // provider hears nothing.
        QCOMPARE(
            shownAfter(*panel, 1),
            (QStringList{u"질문"_s, u"!AI 설정이 필요합니다.\n회사정보 > AI설정 메뉴에서 API 키를 등록하세요."_s}));
        QVERIFY(m_provider.requests.isEmpty());
    }
    QVERIFY(!panel->isLoading());
}

// Each row gives the provider's reply and everything it must cause. A reply that is no valid
// command has to appear unchanged as ordinary text, with no move and no stored row. The document
// count begins at 1 because commands() seeds a statement first, so a created document makes it 2.
void TestAiChatPanel::commands_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("shown"); // after the user's message; "!" marks red; %DAY% is today's yyyyMMdd
    QTest::addColumn<Moves>("navigations");
    QTest::addColumn<QList<int>>("counts");  // partners, docs, invoices callbacks
    QTest::addColumn<QList<qint64>>("rows"); // documents, invoices, partners stored afterwards (one seeded statement)

    QTest::newRow("plain text") << u"그냥 대화입니다"_s << QStringList{u"그냥 대화입니다"_s} << Moves{}
                                << QList<int>{0, 0, 0} << QList<qint64>{1, 0, 0};
    // The indexes choose the group and the item within it, both counted from 0. The hook receives
    // the same pair that the reply named.
    QTest::newRow("navigate") << u"{\"action\":\"navigate\",\"topIdx\":2,\"sideIdx\":4}"_s
                              << QStringList{u"[창고간이동] 화면으로 이동합니다."_s} << Moves{{2, 4}}
                              << QList<int>{0, 0, 0} << QList<qint64>{1, 0, 0};
    // Missing indexes count as 0, which leads to the first screen.
    QTest::newRow("navigate without keys")
        << u"{\"action\":\"navigate\"}"_s << QStringList{u"[발행] 화면으로 이동합니다."_s} << Moves{{0, 0}}
        << QList<int>{0, 0, 0} << QList<qint64>{1, 0, 0};
    // An index outside the menu only costs the screen its name; the move is still reported as
    // given. Bringing it into range is left to the window, see mainWindowFollowsTheAssistant().
    QTest::newRow("navigate beyond the menu")
        << u"{\"action\":\"navigate\",\"topIdx\":7}"_s << QStringList{u"[알 수 없음] 화면으로 이동합니다."_s}
        << Moves{{7, 0}} << QList<int>{0, 0, 0} << QList<qint64>{1, 0, 0};
    // The same holds for an item index that its group does not have.
    QTest::newRow("navigate past a group's items") << u"{\"action\":\"navigate\",\"topIdx\":3,\"sideIdx\":1}"_s
                                                   << QStringList{u"[알 수 없음] 화면으로 이동합니다."_s}
                                                   << Moves{{3, 1}} << QList<int>{0, 0, 0} << QList<qint64>{1, 0, 0};
    // Unlike an index that is too large, a negative one makes the reply no command at all, so the
    // raw JSON is shown.
    const QString negative = u"{\"action\":\"navigate\",\"topIdx\":1,\"sideIdx\":-1}"_s;
    QTest::newRow("negative index") << negative << QStringList{negative} << Moves{} << QList<int>{0, 0, 0}
                                    << QList<qint64>{1, 0, 0};
    // The number 2 as a string is not converted; the reply is shown raw.
    const QString wrongType = u"{\"action\":\"navigate\",\"topIdx\":\"2\"}"_s;
    QTest::newRow("wrong key type") << wrongType << QStringList{wrongType} << Moves{} << QList<int>{0, 0, 0}
                                    << QList<qint64>{1, 0, 0};
    // The JSON object is found between other text, and only its "text" value is shown.
    QTest::newRow("answer in prose") << u"답변입니다:\n{\"action\":\"answer\",\"text\":\"안녕하세요\"}\n끝"_s
                                     << QStringList{u"안녕하세요"_s} << Moves{} << QList<int>{0, 0, 0}
                                     << QList<qint64>{1, 0, 0};
    // An answer that lacks its text falls back to the raw reply, so the user still sees something.
    QTest::newRow("answer without text") << u"{\"action\":\"answer\"}"_s << QStringList{u"{\"action\":\"answer\"}"_s}
                                         << Moves{} << QList<int>{0, 0, 0} << QList<qint64>{1, 0, 0};
    const QString unknown = u"{\"action\":\"delete_everything\"}"_s;
    QTest::newRow("unknown action") << unknown << QStringList{unknown} << Moves{} << QList<int>{0, 0, 0}
                                    << QList<qint64>{1, 0, 0};

    // Without a type the document becomes a 견적서, and without items it is still stored, with zero
    // amounts. The first bubble announces the work and the second reports it.
    QTest::newRow("create_doc without items")
        << u"{\"action\":\"create_doc\"}"_s
        << QStringList{u"견적서 작성 중..."_s, u"✅ 견적서 등록 완료!\n문서번호: EST-%DAY%-001\n거래처: \n품목: 0개\n"
                                               "공급가액: 0원\n세액: 0원\n합계: 0원"_s}
        << Moves{{1, 0}} << QList<int>{0, 1, 0} << QList<qint64>{2, 0, 0};
    // One at -1,000 gives a tax of -100 and a total of -1,100: the sign carries through the tax
    // and the thousands separators. A 입금표 has its list at item 2 of group 1.
    QTest::newRow("create_doc receipt with a negative price")
        << u"{\"action\":\"create_doc\",\"docType\":\"입금표\",\"customerName\":\"네오\","
           "\"items\":[{\"name\":\"반품\",\"qty\":1,\"price\":-1000}]}"_s
        << QStringList{u"입금표 작성 중..."_s,
                       u"✅ 입금표 등록 완료!\n문서번호: RCP-%DAY%-001\n거래처: 네오\n품목: 1개\n"
                       "공급가액: -1,000원\n세액: -100원\n합계: -1,100원"_s}
        << Moves{{1, 2}} << QList<int>{0, 1, 0} << QList<qint64>{2, 0, 0};
    // Two at 750,000 make 1,500,000, plus 150,000 tax. This type has no list of its own in the
    // group, so the move goes to the group's first item.
    QTest::newRow("create_doc of a type without a list")
        << u"{\"action\":\"create_doc\",\"docType\":\"계산서\",\"items\":[{\"name\":\"노트북\",\"qty\":2,"
           "\"price\":750000}]}"_s
        << QStringList{u"계산서 작성 중..."_s, u"✅ 계산서 등록 완료!\n문서번호: INV-%DAY%-001\n거래처: \n품목: 1개\n"
                                               "공급가액: 1,500,000원\n세액: 150,000원\n합계: 1,650,000원"_s}
        << Moves{{1, 0}} << QList<int>{0, 1, 0} << QList<qint64>{2, 0, 0};
    // The item is a string where an object is needed. The progress bubble has already been shown,
    // so the error follows it; nothing is stored and no hook is called.
    QTest::newRow("create_doc with a bad item")
        << u"{\"action\":\"create_doc\",\"items\":[\"노트북\"]}"_s
        << QStringList{u"견적서 작성 중..."_s, u"!문서 등록 오류: Exception: 품목 1번째가 객체가 아닙니다."_s}
        << Moves{} << QList<int>{0, 0, 0} << QList<qint64>{1, 0, 0};

    // The command carries no address, so that line of the confirmation stays empty.
    QTest::newRow("create_partner")
        << u"{\"action\":\"create_partner\",\"name\":\"네오상사\",\"businessNo\":\"124-81-00998\","
           "\"repName\":\"김대표\",\"phone\":\"02-1234-5678\"}"_s
        << QStringList{u"✅ 거래처가 등록되었습니다!\n\n상호: 네오상사\n사업자번호: 124-81-00998\n대표자: 김대표\n주소: "
                       u"\n"
                       "전화: 02-1234-5678"_s}
        << Moves{{3, 0}} << QList<int>{1, 0, 0} << QList<qint64>{1, 0, 1};
    // Stored all the same (see partnerWithAWrongNumberIsStored); the warning is the message's last line.
    QTest::newRow("create_partner with a wrong number")
        << u"{\"action\":\"create_partner\",\"name\":\"네오상사\",\"businessNo\":\"123-45-67890\","
           "\"repName\":\"김대표\",\"phone\":\"02-1234-5678\"}"_s
        << QStringList{u"✅ 거래처가 등록되었습니다!\n\n상호: 네오상사\n사업자번호: 123-45-67890\n대표자: 김대표\n주소: "
                       u"\n전화: 02-1234-5678\n사업자등록번호 검증번호가 맞지 않습니다. 다시 확인하세요."_s}
        << Moves{{3, 0}} << QList<int>{1, 0, 0} << QList<qint64>{1, 0, 1};
    // The warning about a wrong number is for numbers that were given; a missing one draws none.
    QTest::newRow("create_partner without a number")
        << u"{\"action\":\"create_partner\",\"name\":\"네오상사\"}"_s
        << QStringList{u"✅ 거래처가 등록되었습니다!\n\n상호: 네오상사\n사업자번호: \n대표자: \n주소: \n전화: "_s}
        << Moves{{3, 0}} << QList<int>{1, 0, 0} << QList<qint64>{1, 0, 1};

    // Without a direction the invoice is a 매출. The partner count rises to 1 because the customer
    // was not among the partners yet, but the partner hook stays silent.
    QTest::newRow("register_invoice")
        << u"{\"action\":\"register_invoice\",\"docNo\":\"DLV-20260729-001\"}"_s
        << QStringList{u"📋 DLV-20260729-001 → 매출 등록 중..."_s,
                       u"✅ 매출 등록 완료!\n문서: DLV-20260729-001\n거래처: 네오\n공급가: 440,000원\n세액: 44,000원\n"
                       "합계: 484,000원\n\n계산서 > 발행 > 미발행 목록에서 확인하세요."_s}
        << Moves{{0, 0}} << QList<int>{0, 0, 1} << QList<qint64>{1, 1, 1};
    // The given direction shows in the progress bubble even though the document is then not found.
    QTest::newRow("register_invoice of a missing document")
        << u"{\"action\":\"register_invoice\",\"docNo\":\"DLV-1\",\"direction\":\"매입\"}"_s
        << QStringList{u"📋 DLV-1 → 매입 등록 중..."_s, u"!등록 오류: Exception: 문서번호 DLV-1 를 찾을 수 없습니다."_s}
        << Moves{} << QList<int>{0, 0, 0} << QList<qint64>{1, 0, 0};
    // The look-up fails before any print dialog opens, so the send ends by itself and sendText()
    // can wait for it.
    QTest::newRow("print_doc of a missing document")
        << u"{\"action\":\"print_doc\",\"docNo\":\"EST-9\"}"_s
        << QStringList{u"🖨️ 문서를 준비 중입니다..."_s,
                       u"!프린트 오류: Exception: 문서번호 EST-9 를 찾을 수 없습니다."_s}
        << Moves{} << QList<int>{0, 0, 0} << QList<qint64>{1, 0, 0};
}

void TestAiChatPanel::commands()
{
    QFETCH(QString, reply);
    QFETCH(QStringList, shown);
    QFETCH(Moves, navigations);
    QFETCH(QList<int>, counts);
    QFETCH(QList<qint64>, rows);
    // Must be stored before the send, as register_invoice looks for this document.
    seedStatement();
    m_provider.script({providerSays(reply)});

    AiChatPanel* panel = openPanel();
    QVERIFY(panel);
    QVERIFY(sendText(panel, u"해줘"_s));
    // The numbers contain the current date, so the marker is filled in here.
    shown.replaceInStrings(u"%DAY%"_s, todayCompact());
    QCOMPARE(shownAfter(*panel, 2), shown);
    // Moves announced in the chat happen a moment later.
    QTRY_COMPARE(m_calls.navigations, navigations);
    QCOMPARE((QList<int>{m_calls.partners, m_calls.docs, m_calls.invoices}), counts);
    // Read from the tables, so a bubble that reports success without storing anything would be
    // caught.
    QCOMPARE((QList<qint64>{countRows(u"documents"_s), countRows(u"invoices"_s), countRows(u"partners"_s)}), rows);
    QVERIFY(!panel->isLoading());
}

// The check of the business number only warns: the partner is stored whatever it finds.
void TestAiChatPanel::partnerWithAWrongNumberIsStored()
{
    m_provider.script(
        {providerSays(u"{\"action\":\"create_partner\",\"name\":\"네오상사\",\"businessNo\":\"123 45 6789\"}"_s)});
    AiChatPanel* panel = openPanel();
    QVERIFY(panel);
    QVERIFY(sendText(panel, u"등록해줘"_s));
    QTRY_VERIFY(
        panel->messages().last().content.endsWith(u"\n사업자등록번호 검증번호가 맞지 않습니다. 다시 확인하세요."_s));
    // The spaces must survive, as the number is kept the way it was given and not brought into the
    // dashed form.
    const auto stored = selectSql(u"SELECT business_no FROM partners WHERE name=?"_s, {u"네오상사"_s});
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().value(u"business_no"_s).toString(), u"123 45 6789"_s);
}

// sendText() does not fit here: the send ends only after the print dialog is closed, so the test
// has to act in between.
void TestAiChatPanel::printConvertsIntoANewDocument()
{
    seedStatement();
    m_provider.script(
        {providerSays(u"{\"action\":\"print_doc\",\"docNo\":\"DLV-20260729-001\",\"targetDocType\":\"입금표\"}"_s)});
    AiChatPanel* panel = openPanel();
    QVERIFY(panel);
    QSignalSpy finished(panel, &AiChatPanel::sendFinished);
    typeInto(panel->findChild<QLineEdit*>(u"aiInputLineEdit"_s), u"입금표로 출력"_s);
    QTest::mouseClick(panel->findChild<QPushButton*>(u"aiSendButton"_s), Qt::LeftButton);

    // The dialog is searched for below the panel, which is its parent.
    auto* dialog = waitForChild<QPrintDialog>(panel);
    QVERIFY(dialog);
    // The books were empty of receipts, so the new one is the first of the day.
    const QString number = u"RCP-%1-001"_s.arg(todayCompact());
    // With the dialog still open these three bubbles are all there is; the closing one comes after
    // it.
    QCOMPARE(shownAfter(*panel, 2), (QStringList{u"🖨️ 문서를 준비 중입니다..."_s,
                                                 u"✅ 입금표 ("_s + number + u") 등록 완료\n목록에 반영 중..."_s,
                                                 u"🖨️ 인쇄 창을 엽니다..."_s}));
    // The move and the hook come before the dialog closes, so the new receipt is already in its
    // list while the user prints.
    QCOMPARE(m_calls.navigations, (Moves{{1, 2}}));
    QCOMPARE(m_calls.docs, 1);
    // Rejecting the dialog ends the send in the normal way, with the same closing message.
    dialog->reject();
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(panel->messages().last().content, u"✅ 인쇄 완료"_s);

    // The receipt is a row of its own that takes over the statement's customer and its total of
    // 440,000 + 44,000.
    const auto stored = selectSql(u"SELECT * FROM documents WHERE doc_no=?"_s, {number});
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().value(u"doc_type"_s).toString(), u"입금표"_s);
    QCOMPARE(stored.first().value(u"customer_name"_s).toString(), u"네오"_s);
    QCOMPARE(stored.first().value(u"total_amount"_s).toLongLong(), 484000);
    // The printed file is the new receipt's.
    QCOMPARE(QDir(m_documents.filePath(QString())).entryList({u"*"_s + number + u"*.pdf"_s}, QDir::Files).size(), 1);
}

// The wanted type equals the type of the document, so the statement itself is printed: no second
// document, no move and no hook call.
void TestAiChatPanel::printWithoutConversion()
{
    seedStatement();
    m_provider.script({providerSays(
        u"{\"action\":\"print_doc\",\"docNo\":\"DLV-20260729-001\",\"targetDocType\":\"거래명세표\"}"_s)});
    AiChatPanel* panel = openPanel();
    QVERIFY(panel);
    QSignalSpy finished(panel, &AiChatPanel::sendFinished);
    typeInto(panel->findChild<QLineEdit*>(u"aiInputLineEdit"_s), u"출력"_s);
    QTest::mouseClick(panel->findChild<QPushButton*>(u"aiSendButton"_s), Qt::LeftButton);
    auto* dialog = waitForChild<QPrintDialog>(panel);
    QVERIFY(dialog);
    dialog->reject();
    QTRY_COMPARE(finished.count(), 1);
    // The bubble about a new document is missing from this list, in contrast to the conversion.
    QCOMPARE(shownAfter(*panel, 2), (QStringList{u"🖨️ 문서를 준비 중입니다..."_s,
                                                 u"🖨️ 인쇄 창을 엽니다..."_s, u"✅ 인쇄 완료"_s}));
    QVERIFY(m_calls.navigations.isEmpty());
    QCOMPARE(m_calls.docs, 0);
    QCOMPARE(countRows(u"documents"_s), 1);
}

// Error bubbles are for the user only. They must not be sent back to the provider as if the
// assistant had said them.
void TestAiChatPanel::failuresStayOutOfTheHistory()
{
    m_provider.script({Answer{500, R"({"error":{"message":"내부 오류"}})"}, providerSays(u"괜찮아요"_s)});
    AiChatPanel* panel = openPanel();
    QVERIFY(panel);
    QVERIFY(sendText(panel, u"첫 질문"_s));
    // The status and the message inside the JSON body are both shown.
    QCOMPARE(shownAfter(*panel, 2), QStringList{u"!오류가 발생했습니다: Exception: API 오류 (500): 내부 오류"_s});
    // The key must not show up in the chat through an error text.
    QVERIFY(!panel->messages().last().content.contains(u"sk-test"_s));

    QVERIFY(sendText(panel, u"다시"_s));
    // The failed question is still sent along, but the red bubble after it is missing.
    QCOMPARE(sentMessages(m_provider.requests.last()).mid(1),
             (QStringList{u"assistant: "_s + AiChatPanel::greeting, u"user: 첫 질문"_s, u"user: 다시"_s}));
    QCOMPARE(panel->messages().last().content, u"괜찮아요"_s);

    // A provider that never answers ends as a red bubble, and the panel stays usable.
    AiService::timing().requestTimeout = 200ms;
    // The request can now end only through the 200 ms timeout set above, far below the limit of
    // sendText().
    m_provider.script({Fakes::hang()});
    QVERIFY(sendText(panel, u"세 번째"_s));
    QVERIFY(panel->messages().last().isError);
    QVERIFY(panel->messages().last().content.startsWith(u"오류가 발생했습니다: 응답 시간이 초과되었습니다"_s));
    // A failed send must free the button again, or the panel would be stuck.
    QVERIFY(panel->findChild<QPushButton*>(u"aiSendButton"_s)->isEnabled());
}

// Two sends overlap here: one that never gets an answer and one started by a chip in the meantime.
// Both must finish, and only then may the panel stop showing that it is loading.
void TestAiChatPanel::chipWhileARequestRuns()
{
    // Long enough for the steps below to happen while the first request still runs, short enough
    // to end it soon.
    AiService::timing().requestTimeout = 300ms;
    m_provider.script({Fakes::hang(), providerSays(u"견적서 화면입니다"_s)});
    AiChatPanel* panel = openPanel();
    QVERIFY(panel);
    QSignalSpy finished(panel, &AiChatPanel::sendFinished);
    auto* input = panel->findChild<QLineEdit*>(u"aiInputLineEdit"_s);
    typeInto(input, u"첫 요청"_s);
    QTest::keyClick(input, Qt::Key_Return);
    // Waiting for the request to arrive fixes the order: the first one takes hang(), the chip's
    // takes the real answer.
    QTRY_COMPARE(m_provider.requests.size(), 1);
    QVERIFY(panel->isLoading());
    QVERIFY(!panel->findChild<QPushButton*>(u"aiSendButton"_s)->isEnabled());
    QVERIFY(panel->findChild<QWidget*>(u"thinkingBubble"_s)->isVisible());

    // Enter is ignored while a request runs; a chip starts one of its own.
    typeInto(input, u"무시됨"_s);
    QTest::keyClick(input, Qt::Key_Return);
    // An accepted text would have been cleared from the field, so text that is still there shows
    // that Enter did nothing.
    QCOMPARE(input->text(), u"무시됨"_s);
    QTest::mouseClick(panel->findChild<QPushButton*>(u"suggestionChip0"_s), Qt::LeftButton);
    // One end comes from the timeout and one from the answer.
    QTRY_COMPARE(finished.count(), 2);
    QCOMPARE(m_provider.requests.size(), 2);
    // Only the chip's text follows; the ignored text never reached the provider.
    QCOMPARE(sentMessages(m_provider.requests.at(1)).last(), u"user: 견적서 열어줘"_s);
    // Searches the whole conversation, because the error of the first request may come before or
    // after this answer.
    QVERIFY(shownAfter(*panel, 0).contains(u"견적서 화면입니다"_s));
    QVERIFY(!panel->isLoading());
    QVERIFY(!panel->findChild<QWidget*>(u"thinkingBubble"_s));
}

// Nothing of a message is cut at the bubble's edge, also a long word without spaces, and every chip is in sight.
void TestAiChatPanel::wholeMessagesAndChips_data()
{
    // The rows differ in where a line can break: JSON and an address without spaces, and a plain
    // sentence. The JSON names no action, so it is shown as text.
    QTest::addColumn<QString>("reply");
    QTest::newRow("json") << uR"({"topIdx":2,"sideIdx":4,"docNo":"EST-20260729-001","targetDocType":"입금표"})"_s;
    QTest::newRow("address") << u"서울특별시강남구테헤란로152강남파이낸스센터7층주식회사한빛상사영업부"_s;
    QTest::newRow("sentence") << u"견적서 화면으로 이동하려면 견적서 열어줘라고 말씀해 주세요."_s;
}

void TestAiChatPanel::wholeMessagesAndChips()
{
    QFETCH(QString, reply);
    m_provider.script({providerSays(reply)});
    AiChatPanel* panel = openPanel();
    QVERIFY(panel);
    // The reply is also sent as the question, so the user's bubble and the assistant's are tested
    // with the same text.
    QVERIFY(sendText(panel, reply));
    const QList<QTextEdit*> texts = panel->findChildren<QTextEdit*>(u"bubbleTextEdit"_s);
    QCOMPARE(texts.size(), 3); // greeting, question, answer
    const QRect inside = panel->rect();
    // Skips the greeting, whose text differs.
    for (QTextEdit* text : texts.mid(1)) {
        QCOMPARE(text->toPlainText(), reply); // as typed: no break characters added
        // The ideal width is that of the longest laid-out line; wider than the viewport would mean
        // cut text. It is retried because the layout may settle a moment after the message
        // arrives.
        QTRY_VERIFY(text->document()->idealWidth() <= text->viewport()->width());
        // The document height is a fraction while widgets have whole pixels, so less than one
        // missing pixel is allowed.
        QVERIFY(text->viewport()->height() >= qFloor(text->document()->size().height()));
        // Side to side within the panel (the list scrolls up and down).
        const QWidget* bubble = text->parentWidget();
        // Position in the panel's own coordinates, however deeply the bubble is nested.
        const int left = bubble->mapTo(panel, QPoint()).x();
        QVERIFY(left >= 0 && left + bubble->width() <= panel->width());
    }

    const QWidget* inputRow = panel->findChild<QWidget*>(u"aiInputRow"_s);
    for (qsizetype i = 0; i < AiChatPanel::suggestions.size(); ++i) {
        auto* chip = panel->findChild<QPushButton*>(u"suggestionChip%1"_s.arg(i));
        QVERIFY(chip && chip->isVisible());
        const QRect at(chip->mapTo(panel, QPoint()), chip->size());
        // Each chip must lie fully inside the panel and end above the input row, so it is neither
        // cut off nor covered.
        QVERIFY2(inside.contains(at) && at.bottom() < inputRow->mapTo(panel, QPoint()).y(), qPrintable(chip->text()));
        // Below its size hint a button would cut its label.
        QVERIFY(chip->width() >= chip->sizeHint().width());
    }
}

void TestAiChatPanel::fmtAmount_data()
{
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0LL << u"0"_s;
    QTest::newRow("millions") << 1234567LL << u"1,234,567"_s;
    // Three digits after a minus sign take no separator; grouping that counted the sign as a digit
    // would give "-,123".
    QTest::newRow("small negative") << -123LL << u"-123"_s;
    QTest::newRow("negative thousands") << -1234LL << u"-1,234"_s;
    // The positive counterpart of this value does not fit into qint64, so formatting by negating
    // first would overflow.
    QTest::newRow("lowest") << std::numeric_limits<qint64>::min() << u"-9,223,372,036,854,775,808"_s;
}

void TestAiChatPanel::fmtAmount()
{
    QFETCH(qint64, amount);
    QTEST(AiChatPanel::fmtAmount(amount), "text");
}

// Uses the real window with its own panel and hooks in place of openPanel(), so moves, screens and
// list renewal run as in the application.
void TestAiChatPanel::mainWindowFollowsTheAssistant()
{
    HomeShell shell;
    shell.resize(1280, 800);
    shell.show();
    m_provider.script({providerSays(u"{\"action\":\"navigate\",\"topIdx\":9,\"sideIdx\":1}"_s),
                       providerSays(u"{\"action\":\"create_doc\",\"docType\":\"거래명세표\"}"_s)});
    shell.setAiOpen(true);
    auto* panel = shell.aiPanel();
    QVERIFY(panel);
    // The panel reads its settings asynchronously, so the first send waits for them.
    QTRY_VERIFY(panel->settingsLoaded());

    // The group is clamped by the window; the item is kept.
    QVERIFY(sendText(panel, u"이동"_s));
    // Group 9 does not exist and becomes the last group; item 1 is kept and leads to its AI
    // settings.
    QTRY_COMPARE(shell.currentScreenName(), u"기초설정 > AI설정"_s);
    // The prompt names the screen that was open when the message was sent, here the start screen,
    // not the one it led to.
    QVERIFY(sentMessages(m_provider.requests.first()).first().contains(u"현재 화면: 계산서 > 발행\n"_s));

    // A stored document shows its list, renewed.
    QVERIFY(sendText(panel, u"명세표 작성"_s));
    QCOMPARE(shell.topIdx(), 1);
    QCOMPARE(shell.sideIdx(), 1);
    // The key counts up with the stored document and is part of the screen's identity below, which
    // therefore differs from the one before.
    QCOMPARE(shell.keys().docsKey, 1);
    QCOMPARE(shell.currentScreenIdentity(), u"docs_거래명세표_1"_s);
    // The second prompt already names the screen reached by the first command.
    QVERIFY(sentMessages(m_provider.requests.last()).first().contains(u"현재 화면: 기초설정 > AI설정\n"_s));

    // Closing discards the conversation; opening again starts with the greeting alone.
    shell.setAiOpen(false);
    // Retried because the panel may go only once the event loop runs.
    QTRY_VERIFY(!shell.aiPanel());
    shell.setAiOpen(true);
    QCOMPARE(shell.aiPanel()->messages().size(), 1);
}

// Supplies main() with an application object. The include after it is needed because the Q_OBJECT
// class is declared in this source file, not in a header.
QTEST_MAIN(TestAiChatPanel)
#include "test_ai_chat_panel.moc"
