// The assistant's command protocol: the system prompt, reading a command out of a reply, and what the shared
// conversions store for the chat panel and the bots alike.
#include "core/assistant_command.h"
#include "core/errors.h"
#include "core/matching.h"
#include "core/utils.h"
#include "db/db_helper.h"
#include "services/ai/ai_service.h"
#include "services/ai/assistant_actions.h"
#include "support/test_support.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace TestSupport;
using Assistant::Action;
using Assistant::Extraction;

namespace {
// The full text the prompt must have, one entry per line, so a mismatch is reported at a single
// line and not somewhere in one long string. Only the second entry depends on the screen. The
// entries carry no line feeds, and the empty ones stand for blank lines, so adding or dropping one
// shifts each index after it and changes the count of 62 checked in systemPrompt().
QStringList expectedPrompt(const QString& screen)
{
    return {
        u"당신은 세금계산서 관리 앱(ZelvoAI,vada)의 AI 어시스턴트입니다."_s,
        u"현재 화면: "_s + screen,
        u""_s,
        u"## 사용 가능한 화면"_s,
        u"계산서(topIdx:0): 발행(0), 매출조회(1), 매입조회(2), 합계표(3)"_s,
        u"견적관리(topIdx:1): 견적서(0), 거래명세표(1), 입금표(2)"_s,
        u"재고관리(topIdx:2): 창고설정(0), 품목관리(1), 입고(2), 출고(3), 창고간이동(4), 재고현황(5)"_s,
        u"고객관리(topIdx:3): 거래처관리(0)"_s,
        u"기초설정(topIdx:4): 회사정보(0), AI설정(1), 메신저설정(2)"_s,
        u""_s,
        u"## 응답 규칙"_s,
        u"항상 JSON으로만 응답하세요. 절대 JSON 외의 텍스트를 포함하지 마세요."_s,
        u""_s,
        u"화면 이동 요청 시:"_s,
        u"{\"action\":\"navigate\",\"topIdx\":0,\"sideIdx\":0}"_s,
        u""_s,
        u"질문/대화 시:"_s,
        u"{\"action\":\"answer\",\"text\":\"답변 내용\"}"_s,
        u""_s,
        u"문서 작성 요청 시 (견적서/거래명세표/계산서/입금표):"_s,
        u"{\"action\":\"create_doc\",\"docType\":\"견적서\",\"customerName\":\"거래처명\",\"items\":[{\"name\":\"품목명\",\"qty\":수량,\"price\":단가(원)}]}"_s,
        u""_s,
        u"거래처 등록 요청 시:"_s,
        u"{\"action\":\"create_partner\",\"name\":\"상호\",\"businessNo\":\"사업자번호\",\"repName\":\"대표자명\",\"address\":\"주소\",\"phone\":\"전화\",\"fax\":\"팩스\",\"email\":\"이메일\"}"_s,
        u""_s,
        u"문서 출력/프린트/등록 요청 시:"_s,
        u"{\"action\":\"print_doc\",\"docNo\":\"DLV-20260729-001\",\"targetDocType\":\"입금표\"}"_s,
        u"- docNo: 원본 문서번호 (EST-..., DLV-..., INP-... 등)"_s,
        u"- targetDocType: 변환할 문서 유형 (견적서/거래명세표/입금표)"_s,
        u"  * 원본과 targetDocType이 다르면: 새 문서 등록 → 해당 화면 이동 → 목록 표시 → 출력"_s,
        u"  * 원본과 targetDocType이 같으면: 그냥 출력"_s,
        u"- 다음 키워드는 모두 이 액션 사용:"_s,
        u"  \"출력\", \"프린트\", \"인쇄\", \"등록 후 출력\", \"입금표 등록\", \"입금표 작성\","_s,
        u"  \"거래명세표로 변환\", \"견적서로 변환\" 등"_s,
        u""_s,
        u"견적관리 문서를 계산서 매출(발행)에 등록 요청 시:"_s,
        u"{\"action\":\"register_invoice\",\"docNo\":\"DLV-20260729-001\",\"direction\":\"매출\"}"_s,
        u"- docNo: 등록할 문서번호 (견적서/거래명세표/계산서/입금표)"_s,
        u"- direction: \"매출\" 또는 \"매입\" (기본값: 매출)"_s,
        u"- 해당 문서 내용으로 세금계산서(Invoice)를 생성 → 미발행 목록에 추가"_s,
        u"- \"매출작성\", \"발행등록\", \"세금계산서 등록\" 등 키워드가 있으면 이 액션 사용"_s,
        u""_s,
        u"## 거래처 파싱 규칙"_s,
        u"- 사업자번호: 숫자 10자리를 000-00-00000 형식으로 (하이픈 포함이면 그대로)"_s,
        u"- 없는 필드는 빈 문자열"_s,
        u"- 등록/추가/저장 키워드가 있으면 create_partner 사용"_s,
        u""_s,
        u"## 문서 작성 파싱 규칙"_s,
        u"- 거래처: 사람/회사 이름 추출 (없으면 빈 문자열)"_s,
        u"- 거래처명과 품목명이 공백으로만 구분되어 함께 오는 경우(예: \"테스트 mcp 1대 20만원 견적서 작성해줘\"),"_s,
        u"  수량 단위(개/대/장/세트 등) 바로 앞의 단어를 품목명으로, 그 앞의 단어(들)를 거래처명으로 분리하세요."_s,
        u"  예) \"테스트 mcp 1대 20만원\" → customerName:\"테스트\", items:[{\"name\":\"mcp\",\"qty\":1,\"price\":200000}]"_s,
        u"  예) \"ABC상사 노트북 2대 150만원\" → customerName:\"ABC상사\", items:[{\"name\":\"노트북\",\"qty\":2,\"price\":750000}]"_s,
        u"- qty: 수량 (개, 대, 장, 세트 등 단위 숫자만, 없으면 1)"_s,
        u"- price: 단가(원 단위 정수). 총액이 주어지면 qty로 나눔"_s,
        u"  예) \"모니터 2개 총 44만원\" → qty:2, price:220000"_s,
        u"  예) \"노트북 3대 150만원\" → qty:3, price:500000 (150만÷3)"_s,
        u"  예) \"모니터 2개 20만원\" → qty:2, price:200000 (개당 20만)"_s,
        u"- 만원=10000, 억=100000000"_s,
        u"- docType: 요청 맥락에서 판단 (기본값: 견적서)"_s,
        u""_s,
        u"항상 한국어로 답변하세요."_s,
    };
}

// Blocks the test until the task is done and hands back its result. A task can be moved but not
// copied, so the caller gives it up. Meant for tasks expected to succeed; one that should throw
// goes through failureOf() instead.
template <typename T> T run(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// The message of the AppError the task threw; empty when it did not throw one. Caught inside a coroutine:
// waiting from outside does not pass exceptions on.
template <typename T> QCoro::Task<QString> settle(QCoro::Task<T> task)
{
    try {
        // The result is dropped, as only success or failure matters here. Awaiting inside the try
        // block is what brings the task's exception to the handler below.
        co_await std::move(task);
    } catch (const AppError& error) {
        co_return error.message();
    }
    // An empty string stands for success, so callers check isEmpty() to tell the two cases apart.
    co_return QString();
}
// Wraps the task in settle() first, so the task being waited on ends normally and carries the
// error as plain text.
template <typename T> QString failureOf(QCoro::Task<T> task)
{
    return QCoro::waitFor(settle(std::move(task)));
}

// Reads a reply that the test expects to hold a command. On any other outcome it only logs the
// reply and the reader's error, and still returns the command as it stands; the caller's own
// comparisons then fail with the reason already in the log.
Assistant::Command commandOf(const QString& reply)
{
    const Extraction extraction = Assistant::extractCommand(reply);
    if (extraction.outcome != Extraction::Found)
        qWarning() << "no usable command in" << reply << extraction.error;
    return extraction.command;
}

// Stores a 거래명세표 with fixed customer details and one line for each name and amount given. Id and
// number are not set here, so tests must use the returned document to refer to the stored one. The
// fixed date, contact details and note are repeated as literals in registerInvoice() and
// registerInvoicePartner(), so a change here has to be made there too.
Document storedDocument(const QString& customer, const QList<QPair<QString, qint64>>& supplies)
{
    Document document;
    document.doc_type = u"거래명세표"_s;
    document.doc_date = u"2026-07-29"_s;
    document.customer_name = customer;
    document.customer_biz_no = u"123-45-67890"_s;
    document.customer_address = u"서울시 중구"_s;
    document.customer_contact = u"02-123-4567"_s;
    document.note = u"7월분"_s;
    QList<DocumentItem> items;
    for (const auto& [name, supply] : supplies) {
        DocumentItem item;
        item.item_name = name;
        // With a quantity of 1, unit price and supply amount are the same figure.
        item.quantity = 1;
        item.unit_price = supply;
        item.supply_amount = supply;
        // Integer division drops the fraction: 15 gives 1, where Assistant::documentLines would
        // round 1.5 up to 2. The tax expected in registerInvoice() rests on this difference.
        item.tax_amount = supply / 10;
        items.append(item);
    }
    return wait(DbHelper::insertNumberedDocument(document, items));
}
} // namespace

// Qt Test runs the private slots as tests and feeds each one from the slot of the same name ending
// in _data, if there is one. The tests share one database, which init() empties, so none of them
// may rely on rows left by another.
class TestAssistantCommands : public QObject {
    Q_OBJECT

private slots:
    // Runs once before all tests. If it fails, Qt Test skips them all, so none runs without the
    // documents directory set up.
    void initTestCase() { QVERIFY(m_documents.use()); }
    // Runs before each test and before each data row. The tests count rows, take the first row of
    // a table and expect numbering to start at 001, all of which needs empty tables. Invoices,
    // which refer to partners through partner_id, are deleted before the partners.
    void init()
    {
        execSql(u"DELETE FROM documents"_s);
        execSql(u"DELETE FROM document_items"_s);
        execSql(u"DELETE FROM invoice_items"_s);
        deleteAllInvoices();
        deleteAllPartners();
    }

    void systemPrompt();
    void extraction_data();
    void extraction();
    void keyDefaults();
    void documentLines_data();
    void documentLines();
    void customerPartner_data();
    void customerPartner();

    void createDocument();
    void createDocumentNumbering();
    void createDocumentWithoutItems();
    void createDocumentFailures_data();
    void createDocumentFailures();
    void concurrentCreatorsGetDistinctNumbers();
    void registerInvoice();
    void registerInvoicePartner_data();
    void registerInvoicePartner();
    void registerUnknownDocument();
    void convertDocument();

private:
    // Kept as a member so that it lives through the whole run; use() is called on it once and
    // init() does not touch it.
    FreshDocumentsDir m_documents;
};

void TestAssistantCommands::systemPrompt()
{
    const QString screen = u"계산서 > 발행"_s;
    const QString prompt = AiService::buildSystemPrompt(screen);
    QVERIFY(prompt.endsWith(u"항상 한국어로 답변하세요.\n"_s));
    // Text ending in a line feed splits into one extra empty entry at the end, which takeLast()
    // removes before the lines are counted.
    QStringList lines = prompt.split(u'\n');
    QCOMPARE(lines.takeLast(), QString()); // one final line feed, no more
    const QStringList expected = expectedPrompt(screen);
    // Must come before the loop: a failed QCOMPARE leaves the function, so at() is not reached
    // with an index past the end.
    QCOMPARE(lines.size(), 62);
    for (int i = 0; i < 62; ++i)
        QCOMPARE(lines.at(i), expected.at(i));
    // Section 1 is the second line, counted from 0. A caller without a screen passes its own name,
    // and that text goes into the same place.
    QCOMPARE(AiService::buildSystemPrompt(u"텔레그램 봇"_s).section(u'\n', 1, 1), u"현재 화면: 텔레그램 봇"_s);
}

// Covers the three outcomes. NoCommand: no opening brace with a closing one after it. Unusable:
// there are braces, but the text in them is no JSON object or a key of the named action has the
// wrong type. Found: the object could be read, even if its action is missing or unknown. The
// action column counts only for Found.
void TestAssistantCommands::extraction_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("action");

    // The outcomes are held as int because the column is one, so the enum needs no registration as
    // a Qt meta type.
    const int none = Extraction::NoCommand;
    const int unusable = Extraction::Unusable;
    const int found = Extraction::Found;
    QTest::newRow("sentences around one object")
        << u"네, 알겠습니다.\n```json\n{\"action\":\"answer\",\"text\":\"안녕\"}\n```\n더 필요하면 말씀하세요."_s
        << found << u"answer"_s;
    QTest::newRow("plain text") << u"안녕하세요"_s << none << QString();
    QTest::newRow("brace without a closing one") << u"{\"action\":\"answer\""_s << none << QString();
    QTest::newRow("closing brace before the opening one") << u"} 그리고 {"_s << none << QString();
    // Text from the first opening brace to the last closing one would hold both objects, and that
    // is not a single JSON value. The reply is refused as a whole; the first object is not picked
    // out of it.
    QTest::newRow("two objects") << u"{\"action\":\"answer\",\"text\":\"a\"} {\"action\":\"answer\"}"_s << unusable
                                 << QString();
    QTest::newRow("braces around no JSON") << u"{ 이건 JSON이 아님 }"_s << unusable << QString();
    // Differs from the row without a closing brace: the inner item supplies one, so there is
    // something to parse, and the parse fails. That makes it Unusable and not NoCommand.
    QTest::newRow("truncated") << u"{\"action\":\"create_doc\",\"items\":[{\"name\":\"노트북\"}"_s << unusable
                               << QString();
    // The 2000 brackets lie outside the braces, so their depth does not matter. What is read is
    // {}, an object without an action.
    QTest::newRow("object inside deep brackets")
        << QString(u"["_s.repeated(2000) + u"{}"_s + u"]"_s.repeated(2000)) << found << QString();
    // Deeper than the JSON reader goes: refused, not a crash.
    QTest::newRow("deeply nested object")
        << QString(u"{\"a\":"_s.repeated(5000) + u"1"_s + u"}"_s.repeated(5000)) << unusable << QString();
    // A missing action and a null one are treated alike: the command is found and its name is
    // empty. A value of another type, such as 3 below, is refused.
    QTest::newRow("no action") << u"{\"text\":\"a\"}"_s << found << QString();
    QTest::newRow("null action") << u"{\"action\":null}"_s << found << QString();
    // The name is kept as written. Reading does not judge whether an action exists.
    QTest::newRow("unknown action") << u"{\"action\":\"delete_all\"}"_s << found << u"delete_all"_s;
    QTest::newRow("action not text") << u"{\"action\":3}"_s << unusable << QString();
    // Text is not converted to a number, even when it holds only digits.
    QTest::newRow("topIdx as text") << u"{\"action\":\"navigate\",\"topIdx\":\"1\"}"_s << unusable << QString();
    QTest::newRow("fractional sideIdx") << u"{\"action\":\"navigate\",\"sideIdx\":1.5}"_s << unusable << QString();
    // A whole number, but far above 2147483647, the largest 32-bit int. It is refused and not cut
    // to fit.
    QTest::newRow("topIdx beyond int") << u"{\"action\":\"navigate\",\"topIdx\":1e12}"_s << unusable << QString();
    // The value counts and not the spelling: 2.0 is whole and passes, while 1.5 above does not.
    QTest::newRow("whole number written 2.0")
        << u"{\"action\":\"navigate\",\"topIdx\":2.0}"_s << found << u"navigate"_s;
    // From here on, each row gives a key of the named action a value of the wrong type. One such
    // key makes the whole command unusable; it does not fall back to the default that a missing
    // key gets.
    QTest::newRow("answer text a number") << u"{\"action\":\"answer\",\"text\":5}"_s << unusable << QString();
    QTest::newRow("items not a list") << u"{\"action\":\"create_doc\",\"items\":{\"name\":\"a\"}}"_s << unusable
                                      << QString();
    QTest::newRow("customerName a number")
        << u"{\"action\":\"create_doc\",\"customerName\":1}"_s << unusable << QString();
    QTest::newRow("partner phone a number")
        << u"{\"action\":\"create_partner\",\"phone\":1012345678}"_s << unusable << QString();
    QTest::newRow("docNo a number") << u"{\"action\":\"print_doc\",\"docNo\":1}"_s << unusable << QString();
    QTest::newRow("direction a list") << u"{\"action\":\"register_invoice\",\"direction\":[]}"_s << unusable
                                      << QString();
    // Keys of other actions are not looked at.
    QTest::newRow("foreign key ignored") << u"{\"action\":\"answer\",\"topIdx\":\"x\"}"_s << found << u"answer"_s;
    // A bad element of "items" fails creating the document, not reading the command.
    QTest::newRow("bad item element") << u"{\"action\":\"create_doc\",\"items\":[3]}"_s << found << u"create_doc"_s;
}

void TestAssistantCommands::extraction()
{
    QFETCH(QString, reply);
    QFETCH(int, outcome);
    QFETCH(QString, action);
    const Extraction extraction = Assistant::extractCommand(reply);
    QCOMPARE(int(extraction.outcome), outcome);
    // An error text is present exactly when the outcome is Unusable. A reply without a command is
    // ordinary conversation and carries none.
    QCOMPARE(extraction.error.isEmpty(), outcome != Extraction::Unusable);
    if (outcome == Extraction::Found)
        QCOMPARE(extraction.command.actionName, action);
}

// Pins down what a command holds when keys are missing or null, and which values pass through
// unchecked.
void TestAssistantCommands::keyDefaults()
{
    const auto navigate = commandOf(u"{\"action\":\"navigate\"}"_s);
    QCOMPARE(navigate.action, Action::Navigate);
    QCOMPARE(navigate.topIdx, 0);
    QCOMPARE(navigate.sideIdx, 0);
    // Negative indexes are kept as they are. Reading checks only that the number is whole and
    // fits, so code that uses an index has to check its range.
    QCOMPARE(commandOf(u"{\"action\":\"navigate\",\"topIdx\":2,\"sideIdx\":-4}"_s).sideIdx, -4);

    // The answer's text is optional: a missing key and null both leave it unset, while an empty
    // string counts as a text that was given. The other text keys tested here fall back to a plain
    // default.
    QVERIFY(!commandOf(u"{\"action\":\"answer\"}"_s).text);
    QVERIFY(!commandOf(u"{\"action\":\"answer\",\"text\":null}"_s).text);
    QCOMPARE(commandOf(u"{\"action\":\"answer\",\"text\":\"\"}"_s).text, std::optional<QString>(u""_s));

    const auto doc = commandOf(u"{\"action\":\"create_doc\",\"customerName\":null}"_s);
    QCOMPARE(doc.action, Action::CreateDoc);
    // The same default the system prompt promises for docType.
    QCOMPARE(doc.docType, u"견적서"_s);
    QCOMPARE(doc.customerName, u""_s);
    QVERIFY(doc.items.isEmpty());

    const auto partner =
        commandOf(u"{\"action\":\"create_partner\",\"name\":\"네오상사\",\"businessNo\":\"1234567890\"}"_s);
    QCOMPARE(partner.action, Action::CreatePartner);
    QCOMPARE(partner.partner.name, u"네오상사"_s);
    QCOMPARE(partner.partner.business_no, u"1234567890"_s); // not reformatted or checked
    QCOMPARE(partner.partner.email, u""_s);

    const auto print = commandOf(u"{\"action\":\"print_doc\"}"_s);
    QCOMPARE(print.action, Action::PrintDoc);
    QCOMPARE(print.docNo, u""_s);
    QCOMPARE(print.targetDocType, u""_s);

    const auto reg = commandOf(u"{\"action\":\"register_invoice\",\"docNo\":\"DLV-20260729-001\"}"_s);
    QCOMPARE(reg.action, Action::RegisterInvoice);
    QCOMPARE(reg.docNo, u"DLV-20260729-001"_s);
    // The default direction, again as the prompt states it. The next check shows that any other
    // text is kept without being compared with the two known directions.
    QCOMPARE(reg.direction, u"매출"_s);
    QCOMPARE(commandOf(u"{\"action\":\"register_invoice\",\"direction\":\"아무거나\"}"_s).direction, u"아무거나"_s);
}

// Each row is a JSON list with a single element, and either the line it must become or part of the
// error message. Tax is 10% of quantity times unit price, rounded to a whole won with halves going
// away from zero. In failing rows the numbers only fill the columns and are not compared.
void TestAssistantCommands::documentLines_data()
{
    QTest::addColumn<QString>("items");
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("quantity");
    QTest::addColumn<qint64>("unitPrice");
    QTest::addColumn<qint64>("supply");
    QTest::addColumn<qint64>("tax");
    QTest::addColumn<QString>("failure"); // part of the error's message; empty when the line is built

    QTest::newRow("laptops") << u"[{\"name\":\"노트북\",\"qty\":2,\"price\":750000}]"_s << u"노트북"_s << 2LL
                             << 750000LL << 1500000LL << 150000LL << QString();
    // An empty object is still a line: quantity 1, price 0 and no name.
    QTest::newRow("defaults") << u"[{}]"_s << u""_s << 1LL << 0LL << 0LL << 0LL << QString();
    // Unlike the screen indexes, a fractional quantity is not refused; its fraction is dropped
    // before the amounts are worked out.
    QTest::newRow("qty 1.9 is cut to 1") << u"[{\"qty\":1.9,\"price\":1000}]"_s << u""_s << 1LL << 1000LL << 1000LL
                                         << 100LL << QString();
    // -2.5 becomes -2 and 99.99 becomes 99, so the supply amount is -198. Its tax of -19.8 rounds
    // to -20, so the cut toward zero applies to the inputs and not to the tax.
    QTest::newRow("fractions cut toward zero")
        << u"[{\"qty\":-2.5,\"price\":99.99}]"_s << u""_s << -2LL << 99LL << -198LL << -20LL << QString();
    QTest::newRow("tax half away from zero")
        << u"[{\"price\":15}]"_s << u""_s << 1LL << 15LL << 15LL << 2LL << QString();
    // 2.5 must become 3. Rounding halves to the even number would give 2 here, yet would agree on
    // the 1.5 of the row above, so both rows are needed.
    QTest::newRow("tax 25") << u"[{\"price\":25}]"_s << u""_s << 1LL << 25LL << 25LL << 3LL << QString();
    QTest::newRow("negative price") << u"[{\"price\":-1000}]"_s << u""_s << 1LL << -1000LL << -1000LL << -100LL
                                    << QString();
    QTest::newRow("null keys") << u"[{\"name\":null,\"qty\":null,\"price\":null}]"_s << u""_s << 1LL << 0LL << 0LL
                               << 0LL << QString();
    // The message counts elements from 1, so the first element is reported as number 1.
    QTest::newRow("element not an object")
        << u"[3]"_s << QString() << 0LL << 0LL << 0LL << 0LL << u"1번째가 객체가 아닙니다"_s;
    QTest::newRow("qty as text") << u"[{\"qty\":\"2\"}]"_s << QString() << 0LL << 0LL << 0LL << 0LL << u"\"qty\""_s;
    QTest::newRow("name as number") << u"[{\"name\":7}]"_s << QString() << 0LL << 0LL << 0LL << 0LL << u"\"name\""_s;
    // The largest signed 64-bit value is about 9.22e18, so 1e19 does not fit by itself. In the
    // next row 10 and 1e18 both fit, and only their product is too large.
    QTest::newRow("price beyond 64 bits")
        << u"[{\"price\":1e19}]"_s << QString() << 0LL << 0LL << 0LL << 0LL << u"\"price\""_s;
    QTest::newRow("product beyond 64 bits")
        << u"[{\"qty\":10,\"price\":1e18}]"_s << QString() << 0LL << 0LL << 0LL << 0LL << u"너무 커서"_s;
}

void TestAssistantCommands::documentLines()
{
    QFETCH(QString, items);
    QFETCH(QString, failure);
    // A mistyped row would parse to an empty list and not go unnoticed: it then fails either the
    // expected-failure check or the check for one line.
    const QJsonArray array = QJsonDocument::fromJson(items.toUtf8()).array();
    // documentLines() is a plain function and throws straight to its caller, so no settle() is
    // needed here.
    try {
        const QList<DocumentItem> lines = Assistant::documentLines(array);
        QVERIFY2(failure.isEmpty(), "expected a failure");
        QCOMPARE(lines.size(), 1);
        // QTEST compares with the column of the given name in the current row, which is why these
        // columns are not fetched above.
        QTEST(lines.first().item_name, "name");
        QTEST(lines.first().quantity, "quantity");
        QTEST(lines.first().unit_price, "unitPrice");
        QTEST(lines.first().supply_amount, "supply");
        QTEST(lines.first().tax_amount, "tax");
    } catch (const AppError& error) {
        QVERIFY2(!failure.isEmpty(), qPrintable(error.message()));
        QVERIFY2(error.message().contains(failure), qPrintable(error.message()));
    }
}

// A partner matches when its name is part of the customer's name or the other way round, and the
// first match in list order wins.
void TestAssistantCommands::customerPartner_data()
{
    QTest::addColumn<QStringList>("partners"); // in name order, as getPartners gives them
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("match"); // empty for none

    // Both partners match: ABC contains AB, and ABC상사 contains ABC. AB wins by coming first,
    // although the other shares more of the name.
    QTest::newRow("AB before ABC상사") << QStringList{u"AB"_s, u"ABC상사"_s} << u"ABC"_s << u"AB"_s;
    QTest::newRow("partner name contains customer") << QStringList{u"네오테크"_s} << u"네오"_s << u"네오테크"_s;
    QTest::newRow("case matters") << QStringList{u"abc"_s} << u"ABC"_s << QString();
    // An empty name is part of every text, so without a special case a nameless partner would
    // match each customer.
    QTest::newRow("nameless partner matches nobody") << QStringList{u""_s, u"ZZ"_s} << u"가나"_s << QString();
    QTest::newRow("nameless partner skipped") << QStringList{u""_s, u"가나다"_s} << u"가나"_s << u"가나다"_s;
}

void TestAssistantCommands::customerPartner()
{
    QFETCH(QStringList, partners);
    QFETCH(QString, customer);
    QFETCH(QString, match);
    QList<Partner> list;
    for (const QString& name : partners) {
        Partner partner;
        // Taken before the append, so ids run 1, 2, 3 in list order.
        partner.id = list.size() + 1;
        partner.name = name;
        list.append(partner);
    }
    const auto found = Matching::customerPartner(list, customer);
    QCOMPARE(found.has_value(), !match.isEmpty());
    if (found)
        QCOMPARE(found->name, match);
}

// Follows one command from the reply's text to the stored rows, checking the returned totals
// against the document row and then each line.
void TestAssistantCommands::createDocument()
{
    const auto created = run(AssistantActions::createDocument(commandOf(
        u"{\"action\":\"create_doc\",\"docType\":\"견적서\",\"customerName\":\"ABC상사\","
        "\"items\":[{\"name\":\"노트북\",\"qty\":2,\"price\":750000},{\"name\":\"마우스\",\"qty\":3,\"price\":15}]}"_s)));
    // 2 × 750000 + 3 × 15.
    QCOMPARE(created.supply, 1500045);
    QCOMPARE(created.tax, 150005); // 150000 + 5 (4.5 rounded away from zero)
    QCOMPARE(created.total, 1650050);
    QCOMPARE(created.lines.size(), 2);

    const auto rows = selectSql(u"SELECT * FROM documents"_s);
    QCOMPARE(rows.size(), 1);
    const QVariantMap row = rows.first();
    QCOMPARE(row.value(u"id"_s).toLongLong(), *created.document.id);
    QCOMPARE(row.value(u"doc_type"_s).toString(), u"견적서"_s);
    QCOMPARE(row.value(u"doc_no"_s).toString(), u"EST-%1-001"_s.arg(todayCompact()));
    QCOMPARE(row.value(u"doc_no"_s).toString(), created.document.doc_no);
    // The command has no date, so the document gets today's.
    QCOMPARE(row.value(u"doc_date"_s).toString(), today());
    QCOMPARE(row.value(u"customer_name"_s).toString(), u"ABC상사"_s);
    QCOMPARE(row.value(u"customer_biz_no"_s).toString(), u""_s);
    QCOMPARE(row.value(u"note"_s).toString(), u""_s);
    QCOMPARE(row.value(u"status"_s).toString(), u"작성"_s);
    QCOMPARE(row.value(u"supply_amount"_s).toLongLong(), 1500045);
    QCOMPARE(row.value(u"tax_amount"_s).toLongLong(), 150005);
    QCOMPARE(row.value(u"total_amount"_s).toLongLong(), 1650050);

    // Ordered by id, the rows come back as they were inserted, so index 0 is the first item of the
    // command.
    const auto items = selectSql(u"SELECT * FROM document_items ORDER BY id"_s);
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(0).value(u"item_name"_s).toString(), u"노트북"_s);
    QCOMPARE(items.at(0).value(u"supply_amount"_s).toLongLong(), 1500000);
    QCOMPARE(items.at(0).value(u"tax_amount"_s).toLongLong(), 150000);
    QCOMPARE(items.at(1).value(u"supply_amount"_s).toLongLong(), 45);
    QCOMPARE(items.at(1).value(u"tax_amount"_s).toLongLong(), 5);
    QCOMPARE(items.at(1).value(u"doc_id"_s).toLongLong(), *created.document.id);
}

// The same command run twice gives two documents with successive numbers. The prefix follows the
// document type: INV here, EST for the 견적서 above.
void TestAssistantCommands::createDocumentNumbering()
{
    const auto command = commandOf(u"{\"action\":\"create_doc\",\"docType\":\"계산서\"}"_s);
    QCOMPARE(run(AssistantActions::createDocument(command)).document.doc_no, u"INV-%1-001"_s.arg(todayCompact()));
    QCOMPARE(run(AssistantActions::createDocument(command)).document.doc_no, u"INV-%1-002"_s.arg(todayCompact()));
    QCOMPARE(selectSql(u"SELECT doc_type FROM documents"_s).first().value(u"doc_type"_s).toString(), u"계산서"_s);
}

// A command without items is not an error: it stores a document with zero totals and no lines.
void TestAssistantCommands::createDocumentWithoutItems()
{
    const auto created = run(AssistantActions::createDocument(commandOf(u"{\"action\":\"create_doc\"}"_s)));
    QCOMPARE(created.lines.size(), 0);
    QCOMPARE(created.supply, 0);
    QCOMPARE(created.tax, 0);
    QCOMPARE(created.total, 0);
    QCOMPARE(created.document.doc_type, u"견적서"_s);
    QCOMPARE(countRows(u"documents"_s), 1);
    QCOMPARE(countRows(u"document_items"_s), 0);
}

// Both lists can be read as part of a command and fail only when the document is created. In the
// second, 9e18 is below the 64-bit limit of about 9.22e18, but two of them make 1.8e19.
void TestAssistantCommands::createDocumentFailures_data()
{
    QTest::addColumn<QString>("items");
    // The bad element comes second on purpose: the valid line before it must not be stored either.
    QTest::newRow("element not an object") << u"[{\"name\":\"a\"},\"b\"]"_s;
    // Each line fits, their sum does not.
    QTest::newRow("sum beyond 64 bits") << u"[{\"price\":9e18},{\"price\":9e18}]"_s;
}

void TestAssistantCommands::createDocumentFailures()
{
    QFETCH(QString, items);
    // The list is pasted into the reply as raw JSON, so commandOf() reads it the way it would read
    // a real reply.
    const QString failure = failureOf(
        AssistantActions::createDocument(commandOf(u"{\"action\":\"create_doc\",\"items\":"_s + items + u"}"_s)));
    QVERIFY(!failure.isEmpty());
    // Nothing half stored.
    QCOMPARE(countRows(u"documents"_s), 0);
    QCOMPARE(countRows(u"document_items"_s), 0);
}

void TestAssistantCommands::concurrentCreatorsGetDistinctNumbers()
{
    // Five creators (the panel and the bots) start at once, while the worker is held busy.
    const auto command = commandOf(u"{\"action\":\"create_doc\",\"docType\":\"거래명세표\"}"_s);
    // std::vector accepts elements that can only be moved, as these tasks are.
    std::vector<QCoro::Task<AssistantActions::CreatedDocument>> tasks;
    {
        // The inner scope decides when the worker is let go: all five tasks are started before the
        // gate is destroyed. Waiting for a task inside the scope would mean waiting for a worker
        // that is still held.
        WorkerGate gate;
        for (int i = 0; i < 5; ++i)
            tasks.push_back(AssistantActions::createDocument(command));
    }
    // Equal numbers collapse in the set, so a size of 5 proves that the returned numbers differ.
    // The query below checks the same for the stored rows.
    QSet<QString> numbers;
    for (auto& task : tasks)
        numbers.insert(run(std::move(task)).document.doc_no);
    QCOMPARE(numbers.size(), 5);
    QCOMPARE(selectSql(u"SELECT COUNT(DISTINCT doc_no) AS n FROM documents"_s).first().value(u"n"_s).toInt(), 5);
}

// Turns a stored document into an invoice. The partner is found because its name, 네오테크, contains
// the customer's name, 네오.
void TestAssistantCommands::registerInvoice()
{
    const Document source = storedDocument(u"네오"_s, {{u"모니터"_s, 440000}, {u"케이블"_s, 15}});
    const qint64 partner = addPartner(u"네오테크"_s);
    const auto registered = run(AssistantActions::registerInvoice(source.doc_no, u"매입"_s));
    QVERIFY(registered);
    QCOMPARE(registered->source.doc_no, source.doc_no);

    const auto invoices = selectSql(u"SELECT * FROM invoices"_s);
    QCOMPARE(invoices.size(), 1);
    const QVariantMap invoice = invoices.first();
    QCOMPARE(invoice.value(u"id"_s).toLongLong(), registered->invoiceId);
    // The document's own date, not today's.
    QCOMPARE(invoice.value(u"invoice_date"_s).toString(), u"2026-07-29"_s);
    QCOMPARE(invoice.value(u"type"_s).toString(), u"과세"_s);
    QCOMPARE(invoice.value(u"direction"_s).toString(), u"매입"_s);
    QCOMPARE(invoice.value(u"partner_id"_s).toLongLong(), partner);
    QCOMPARE(invoice.value(u"memo"_s).toString(), u"7월분"_s);
    QCOMPARE(invoice.value(u"bill_type"_s).toString(), u"영수"_s);
    QCOMPARE(invoice.value(u"issue_type"_s).toString(), u"미발행"_s);
    QCOMPARE(invoice.value(u"approval_no"_s).toString(), u""_s);
    QCOMPARE(invoice.value(u"supply_amount"_s).toLongLong(), 440015);
    // 44000 + 1. The tax comes from the stored amounts; working it out again from the 15 won line
    // would round 1.5 to 2 and give 44002.
    QCOMPARE(invoice.value(u"tax_amount"_s).toLongLong(), 44001);
    QCOMPARE(invoice.value(u"total_amount"_s).toLongLong(), 484016);
    const auto items = selectSql(u"SELECT * FROM invoice_items ORDER BY id"_s);
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(0).value(u"item_name"_s).toString(), u"모니터"_s);
    QCOMPARE(items.at(1).value(u"unit_price"_s).toLongLong(), 15);

    // The same document again: a second invoice, the source untouched.
    QVERIFY(run(AssistantActions::registerInvoice(source.doc_no, u"매출"_s)));
    QCOMPARE(countRows(u"invoices"_s), 2);
    // The second registration links the existing partner again and does not add another.
    QCOMPARE(countRows(u"partners"_s), 1);
    QCOMPARE(selectSql(u"SELECT status FROM documents"_s).first().value(u"status"_s).toString(), u"작성"_s);
}

// Checks which partner an invoice is linked to, and when a new one is made from the document.
void TestAssistantCommands::registerInvoicePartner_data()
{
    QTest::addColumn<QStringList>("partners");
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("linked"); // the linked partner's name; "-" for no partner at all

    // The partners are stored in the opposite order to customerPartner_data(), yet AB still wins:
    // matching goes by name order and not by the order of insertion.
    QTest::newRow("AB before ABC상사") << QStringList{u"ABC상사"_s, u"AB"_s} << u"ABC"_s << u"AB"_s;
    QTest::newRow("no match makes a partner") << QStringList{u"다른회사"_s} << u"새고객"_s << u"새고객"_s;
    QTest::newRow("nameless partner ignored") << QStringList{u""_s} << u"새고객"_s << u"새고객"_s;
    // An empty customer would be part of every partner's name, so it must neither link to AB nor
    // create a nameless partner.
    QTest::newRow("no customer, no partner") << QStringList{u"AB"_s} << u""_s << u"-"_s;
}

void TestAssistantCommands::registerInvoicePartner()
{
    QFETCH(QStringList, partners);
    QFETCH(QString, customer);
    QFETCH(QString, linked);
    for (const QString& name : partners)
        addPartner(name);
    const Document source = storedDocument(customer, {{u"품목"_s, 1000}});
    QVERIFY(run(AssistantActions::registerInvoice(source.doc_no, u"매출"_s)));

    const QVariantMap invoice = selectSql(u"SELECT partner_id FROM invoices"_s).first();
    if (linked == u"-"_s) {
        // The column is NULL when there is no partner, not 0 or an empty text.
        QVERIFY(invoice.value(u"partner_id"_s).isNull());
        QCOMPARE(countRows(u"partners"_s), partners.size());
        return;
    }
    const auto partner = selectSql(u"SELECT * FROM partners WHERE id=?"_s, {invoice.value(u"partner_id"_s)});
    QCOMPARE(partner.size(), 1);
    QCOMPARE(partner.first().value(u"name"_s).toString(), linked);
    // A linked name that was not among the partners added above can only belong to one made during
    // registration.
    if (!partners.contains(linked)) {
        // The new partner carries the document's customer details.
        QCOMPARE(partner.first().value(u"business_no"_s).toString(), u"123-45-67890"_s);
        QCOMPARE(partner.first().value(u"address"_s).toString(), u"서울시 중구"_s);
        QCOMPARE(partner.first().value(u"phone"_s).toString(), u"02-123-4567"_s);
        QCOMPARE(partner.first().value(u"rep_name"_s).toString(), u""_s);
        QCOMPARE(countRows(u"partners"_s), partners.size() + 1);
    }
}

void TestAssistantCommands::registerUnknownDocument()
{
    addPartner(u"AB"_s);
    // An unknown number gives an empty result and does not throw, so run() is enough here. The
    // lookup fails before anything is written, and the partner count stays at 1 as well.
    QVERIFY(!run(AssistantActions::registerInvoice(u"DLV-20990101-001"_s, u"매출"_s)));
    QCOMPARE(countRows(u"invoices"_s), 0);
    QCOMPARE(countRows(u"partners"_s), 1);
    QCOMPARE(Assistant::documentNotFoundMessage(u"X-1"_s), u"문서번호 X-1 를 찾을 수 없습니다."_s);
}

// Makes a 입금표 from a 거래명세표: a new document with its own id, number and lines, while the source row
// stays in place.
void TestAssistantCommands::convertDocument()
{
    const Document source = storedDocument(u"네오"_s, {{u"모니터"_s, 440000}});
    const auto lines = wait(DbHelper::getDocumentItems(*source.id));
    // Moves the stored source on to 발행, so the two rows can be told apart by status below: the
    // source keeps it and the copy starts at 작성.
    wait(DbHelper::updateDocumentStatus(*source.id));
    const Document receipt = run(AssistantActions::convertDocument(source, lines, u"입금표"_s));
    // The id is optional, so it is checked before it is read.
    QVERIFY(receipt.id && *receipt.id != *source.id);
    // The number carries today's date, although doc_date is copied from the source. The count
    // starts at 001 for the new type, regardless of the source document already stored.
    QCOMPARE(receipt.doc_no, u"RCP-%1-001"_s.arg(todayCompact()));

    const auto rows = selectSql(u"SELECT * FROM documents ORDER BY id"_s);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).value(u"doc_type"_s).toString(), u"거래명세표"_s); // the source stays as it was
    QCOMPARE(rows.at(0).value(u"status"_s).toString(), u"발행"_s);
    const QVariantMap copy = rows.at(1);
    QCOMPARE(copy.value(u"doc_type"_s).toString(), u"입금표"_s);
    QCOMPARE(copy.value(u"status"_s).toString(), u"작성"_s);
    // These columns must be taken over unchanged, amounts included. Type, number and status are
    // left out because they belong to the new document.
    for (const QString& column :
         {u"doc_date"_s, u"customer_name"_s, u"customer_biz_no"_s, u"customer_address"_s, u"customer_contact"_s,
          u"note"_s, u"supply_amount"_s, u"tax_amount"_s, u"total_amount"_s})
        QCOMPARE(copy.value(column), rows.at(0).value(column));
    // Counts only the lines under the copy's id. The source keeps its own line, so a count over
    // the whole table would not show that a copy was made.
    QCOMPARE(selectSql(u"SELECT COUNT(*) AS n FROM document_items WHERE doc_id=?"_s, {copy.value(u"id"_s)})
                 .first()
                 .value(u"n"_s)
                 .toInt(),
             1);
}

// Supplies main() with the application object and event loop that waiting for tasks needs. The
// .moc include after it is required because the class with Q_OBJECT is defined in a source file
// and not in a header.
QTEST_MAIN(TestAssistantCommands)
#include "test_assistant_commands.moc"
