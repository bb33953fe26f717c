/*
 * Sends a chat history and a system prompt to one of several AI providers and returns the text of
 * the reply. chat() fills in a default model and base URL, then picks the provider's function,
 * which builds body and headers, sends them through post() and digs the text out of the JSON.
 * Claude, Ollama and the OpenAI-style services get one request; Gemini gets retries and a list of
 * fallback models. Failures travel as exceptions: PlatformError for a timeout, a network failure
 * or unreadable JSON in those single-request paths, AppError for what a provider refuses or
 * answers in an unexpected shape.
 */
#include "services/ai/ai_service.h"

#include "core/endpoints.h"
#include "core/errors.h"
#include "services/http_client.h"

#include <QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {
using Http::Header;
using Http::jsonArray;
using Http::jsonObject;
using Http::jsonString;
using HttpResult = Http::Result;

// Not a coroutine itself: it passes on the task from Http::send(). The HTTP status is left to the
// callers, since each provider words its errors differently.
QCoro::Task<HttpResult> post(const QString& url, const QList<Header>& headers, const QByteArray& body)
{
    return Http::send(
        Http::Request{"POST", QUrl(url), headers, body, AiService::timing().requestTimeout, AiService::maxReplyBytes});
}

[[noreturn]] void throwTimeout()
{
    throw PlatformError(Http::timeoutText(AiService::timing().requestTimeout));
}

// Fails with the network's own text when no HTTP answer arrived.
void requireAnswer(const HttpResult& result)
{
    // Once this function returns, result.status holds a value, which is why the callers
    // dereference it without a test of their own.
    if (result.timedOut)
        throwTimeout();
    if (!result.status)
        throw PlatformError(result.failure);
}

// Any JSON value, scalars included; QJsonDocument alone takes only objects and arrays.
std::optional<QJsonValue> tryDecode(const QByteArray& body, QString* error = nullptr)
{
    QJsonParseError parseError;
    // The brackets turn any single value into a one-element array: 5 is parsed as [5]. An empty
    // body gives [] and the body 1,2 gives two elements; both parse without error, so the size
    // check has to reject them.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray('[' + body + ']'), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1) {
        if (error)
            *error = parseError.error != QJsonParseError::NoError ? parseError.errorString() : u"garbage at the end"_s;
        return std::nullopt;
    }
    return document.array().first();
}

QJsonValue decode(const QByteArray& body)
{
    QString error;
    if (auto value = tryDecode(body, &error))
        return *value;
    throw PlatformError(u"JSON 해석 오류: "_s + error);
}

// "error" → "message" of an object, when it is there and not null.
std::optional<QJsonValue> errorMember(const QJsonValue& body, const QString& key)
{
    // toObject() gives an empty object for anything that is not one, so a missing "error", or one
    // that is a plain string, ends as undefined here instead of failing.
    const QJsonValue value = body.toObject().value(u"error"_s).toObject().value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return value;
}

// The error's message when the object has one, else the whole decoded value.
QString messageOrBody(const QJsonValue& body)
{
    // An object without a message falls through to the last line and is printed whole.
    if (body.isObject())
        if (auto message = errorMember(body, u"message"_s))
            return AiService::printJson(*message);
    return AiService::printJson(body);
}

[[noreturn]] void unexpectedShape()
{
    throw AppError(u"예상치 못한 응답 형식"_s);
}

QString textAt(const QJsonValue& value)
{
    // A missing member reaches this point as undefined and is refused like a wrong type. An empty
    // string passes.
    if (!value.isString())
        unexpectedShape();
    return value.toString();
}

// JSON texts are written by hand: QJsonObject sorts its keys, and the providers get them in a fixed order.
QList<QByteArray> mappedHistory(const QList<AiMessage>& history)
{
    // System entries are left out because the system prompt is handed over separately; keeping
    // them would send a second set of instructions.
    QList<QByteArray> out;
    for (const AiMessage& message : history)
        if (message.role != u"system"_s)
            out << jsonObject({{"role", jsonString(message.role)}, {"content", jsonString(message.content)}});
    return out;
}

QList<QByteArray> withSystem(const QString& systemPrompt, const QList<AiMessage>& history)
{
    // The system prompt goes first, as a message of its own, for the providers that have no
    // separate field for it.
    return QList<QByteArray>{jsonObject({{"role", jsonString(u"system"_s)}, {"content", jsonString(systemPrompt)}})} +
           mappedHistory(history);
}

const QByteArray contentType = "content-type";
const QByteArray applicationJson = "application/json";

// Bodies and headers are built outside the coroutines: GCC 12 cannot keep initializer lists in a coroutine frame.
QByteArray claudeBody(const QString& model, const QList<AiMessage>& history, const QString& systemPrompt)
{
    // The values are ready-made JSON, so text must go through jsonString() while the number is
    // written as it stands. The system prompt is a member of its own here, not a message.
    return jsonObject({{"model", jsonString(model)},
                       {"max_tokens", "1024"},
                       {"system", jsonString(systemPrompt)},
                       {"messages", jsonArray(mappedHistory(history))}});
}

QList<Header> claudeHeaders(const QString& apiKey)
{
    return {{"x-api-key", apiKey.toUtf8()}, {"anthropic-version", "2023-06-01"}, {contentType, applicationJson}};
}

QByteArray openAiBody(const QString& model, const QList<AiMessage>& history, const QString& systemPrompt)
{
    return jsonObject({{"model", jsonString(model)},
                       {"max_tokens", "1024"},
                       {"messages", jsonArray(withSystem(systemPrompt, history))}});
}

QList<Header> openAiHeaders(const QString& apiKey)
{
    return {{"Authorization", QByteArray("Bearer " + apiKey.toUtf8())}, {contentType, applicationJson}};
}

QByteArray ollamaBody(const QString& model, const QList<AiMessage>& history, const QString& systemPrompt)
{
    // Streaming is turned off because decode() accepts exactly one JSON value, and a streamed
    // answer would be a series of them.
    return jsonObject({{"model", jsonString(model)},
                       {"messages", jsonArray(withSystem(systemPrompt, history))},
                       {"stream", "false"}});
}

QList<Header> ollamaHeaders()
{
    return {{contentType, applicationJson}};
}

QByteArray geminiBody(const QList<AiMessage>& history, const QString& systemPrompt)
{
    QList<QByteArray> contents;
    for (const AiMessage& message : history) {
        if (message.role == u"system"_s)
            continue;
        // Gemini calls the assistant's side "model"; every other role that gets here is sent as
        // "user".
        const QString role = message.role == u"assistant"_s ? u"model"_s : u"user"_s;
        contents << jsonObject(
            {{"role", jsonString(role)}, {"parts", jsonArray({jsonObject({{"text", jsonString(message.content)}})})}});
    }
    return jsonObject(
        {{"system_instruction", jsonObject({{"parts", jsonArray({jsonObject({{"text", jsonString(systemPrompt)}})})}})},
         {"contents", jsonArray(contents)},
         {"generationConfig", jsonObject({{"maxOutputTokens", "1024"}})}});
}

QList<Header> geminiHeaders(const QString& apiKey)
{
    // The key travels in a header, so the URL built in callNativeGemini() does not contain it.
    return {{contentType, applicationJson}, {"x-goog-api-key", apiKey.toUtf8()}};
}
} // namespace

AiService::Timing& AiService::timing()
{
    // One instance shared by the whole program and returned by reference: a change made through it
    // applies to the requests that follow.
    static Timing instance;
    return instance;
}

QString AiService::printJson(const QJsonValue& value)
{
    // Makes text for people, not JSON: keys and strings get no quotes and nothing is escaped.
    // {"a":[1,"x"]} becomes {a: [1, x]}, which cannot be parsed back.
    switch (value.type()) {
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        QStringList members;
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            members << it.key() + u": "_s + printJson(it.value());
        return u"{"_s + members.join(u", "_s) + u"}"_s;
    }
    case QJsonValue::Array: {
        QStringList items;
        for (const QJsonValue& item : value.toArray())
            items << printJson(item);
        return u"["_s + items.join(u", "_s) + u"]"_s;
    }
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // toInteger() gives 0 for a number that is not whole. So 3.0 matches its whole value and
        // prints as 3, while 1.5 is compared with 0, differs, and prints as 1.5.
        const qint64 whole = value.toInteger();
        return double(whole) == number ? QString::number(whole) : QString::number(number);
    }
    case QJsonValue::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    // Covers null and undefined alike.
    default:
        return u"null"_s;
    }
}

QCoro::Task<QString> AiService::chat(QList<AiMessage> history, AiSettings settings, QString systemPrompt)
{
    // A reference is enough, since settings is a by-value parameter and lives in the coroutine's
    // frame across the waits.
    const QString& provider = settings.provider;
    const QString model = settings.model.isEmpty() ? AiSettings::defaultModel(provider) : settings.model;
    // Used as given: a trailing "/" yields a double slash, as the user wrote it.
    const QString baseUrl = settings.base_url.isEmpty() ? AiSettings::defaultBaseUrl(provider) : settings.base_url;

    QString reply;
    // For "openai" the version segment /v1 is added here. The last branch takes any unlisted
    // provider as OpenAI-compatible and adds only /chat/completions, so its base URL has to
    // include a version segment if the service wants one. The Gemini call does not use baseUrl at
    // all.
    if (provider == u"claude"_s)
        reply = co_await callClaude(settings.api_key, baseUrl, model, history, systemPrompt);
    else if (provider == u"openai"_s)
        reply = co_await callOpenAICompat(settings.api_key, baseUrl + u"/v1/chat/completions"_s, model, history,
                                          systemPrompt);
    else if (provider == u"ollama"_s)
        reply = co_await callOllama(baseUrl, model, history, systemPrompt);
    else if (provider == u"gemini"_s)
        reply = co_await callNativeGemini(settings.api_key, model, history, systemPrompt);
    else
        reply =
            co_await callOpenAICompat(settings.api_key, baseUrl + u"/chat/completions"_s, model, history, systemPrompt);
    co_return reply;
}

QCoro::Task<QString> AiService::testConnection(AiSettings settings)
{
    // The message asks for a fixed phrase, but the reply is returned without being compared to it.
    // Success means that chat() did not throw.
    const QList<AiMessage> history{
        {u"user"_s, u"안녕하세요. 테스트입니다. \"연결 성공\"이라고만 답해주세요."_s, false}};
    const QString reply = co_await chat(history, settings, u"당신은 테스트 어시스턴트입니다."_s);
    co_return reply;
}

QCoro::Task<QString> AiService::callClaude(QString apiKey, QString baseUrl, QString model, QList<AiMessage> history,
                                           QString systemPrompt)
{
    const HttpResult result =
        co_await post(baseUrl + u"/v1/messages"_s, claudeHeaders(apiKey), claudeBody(model, history, systemPrompt));
    requireAnswer(result);
    // Decoding comes before the status check, so a body that is not JSON is reported as a parse
    // error whatever the status was.
    const QJsonValue reply = decode(result.body);
    if (*result.status != 200)
        throw AppError(u"Claude 오류: "_s + messageOrBody(reply));
    // Indexing a QJsonValue that lacks the key or element gives undefined rather than failing, so
    // one check in textAt() covers every missing step of the path.
    co_return textAt(reply[u"content"_s][0][u"text"_s]);
}

QCoro::Task<QString> AiService::callOpenAICompat(QString apiKey, QString url, QString model, QList<AiMessage> history,
                                                 QString systemPrompt)
{
    const HttpResult result = co_await post(url, openAiHeaders(apiKey), openAiBody(model, history, systemPrompt));
    requireAnswer(result);
    const QJsonValue reply = decode(result.body);
    if (*result.status != 200)
        throw AppError(u"API 오류 (%1): "_s.arg(*result.status) + messageOrBody(reply));
    // Needed before the lookup of choices, so that a scalar or array reply is reported as a wrong
    // shape and not as an object without choices.
    if (!reply.isObject())
        unexpectedShape();
    // A missing or non-array "choices" becomes an empty array, so the check below covers those
    // cases too and shows the whole reply.
    const QJsonArray choices = reply[u"choices"_s].toArray();
    if (choices.isEmpty())
        throw AppError(u"응답에 choices가 없습니다: "_s + printJson(reply));
    co_return textAt(choices.first()[u"message"_s][u"content"_s]);
}

QCoro::Task<QString> AiService::callOllama(QString baseUrl, QString model, QList<AiMessage> history,
                                           QString systemPrompt)
{
    const HttpResult result =
        co_await post(baseUrl + u"/api/chat"_s, ollamaHeaders(), ollamaBody(model, history, systemPrompt));
    requireAnswer(result);
    const QJsonValue reply = decode(result.body);
    // The whole reply is printed because Ollama gives "error" as a plain string, in which
    // errorMember() would find no message.
    if (*result.status != 200)
        throw AppError(u"Ollama 오류 (%1): "_s.arg(*result.status) + printJson(reply));
    co_return textAt(reply[u"message"_s][u"content"_s]);
}

// Lists the API version and model pairs in the order they are tried, the chosen model first. The
// comparisons keep a pair from appearing twice: a model not named here gives five entries,
// "gemini-flash-latest" gives four, and "gemini-1.5-flash" gives three, without the v1 entry.
QList<QPair<QString, QString>> AiService::buildGeminiFallbackList(const QString& model)
{
    const QString beta = u"v1beta"_s;
    QList<QPair<QString, QString>> list{{beta, model}};
    if (model != u"gemini-flash-latest"_s)
        list.append({beta, u"gemini-flash-latest"_s});
    if (model != u"gemini-3.5-flash"_s)
        list.append({beta, u"gemini-3.5-flash"_s});
    if (model != u"gemini-1.5-flash"_s) {
        list.append({beta, u"gemini-1.5-flash"_s});
        list.append({u"v1"_s, u"gemini-1.5-flash"_s});
    }
    return list;
}

namespace {
// The text of a successful generate-content answer.
QString geminiText(const QByteArray& body)
{
    const QJsonValue reply = decode(body);
    const QJsonArray candidates = reply[u"candidates"_s].toArray();
    // An answer with status 200 can still carry no candidates, or a candidate without parts; both
    // count as failures.
    if (candidates.isEmpty())
        throw AppError(u"Gemini 응답 파싱 실패"_s);
    const QJsonArray parts = candidates.first()[u"content"_s][u"parts"_s].toArray();
    if (parts.isEmpty())
        throw AppError(u"Gemini 응답 파싱 실패"_s);
    const QJsonValue text = parts.first()[u"text"_s];
    // Absent text gives an empty reply instead of an error, and a value that is not a string is
    // printed. This is more lenient than textAt(), which refuses both.
    if (text.isUndefined() || text.isNull())
        return {};
    return AiService::printJson(text);
}

// What a 401, 403 or unexpected status says: the error's message, else the raw body.
QString geminiMessage(const QByteArray& body)
{
    // Uses tryDecode() and not decode(), so that an error page that is not JSON is shown as
    // received instead of being replaced by a parse error.
    if (const auto value = tryDecode(body); value && value->isObject())
        if (auto message = errorMember(*value, u"message"_s))
            return AiService::printJson(*message);
    return QString::fromUtf8(body);
}

// What an overloaded server says about itself.
QString geminiDetail(const QByteArray& body)
{
    const auto value = tryDecode(body);
    // Cut to 100 characters because this text becomes one entry in a list that may cover several
    // models.
    if (!value)
        return QString::fromUtf8(body).left(100);
    // The message is preferred, then the status name. An object with neither gives an empty text,
    // so the entry then shows just the model and the status number.
    if (value->isObject()) {
        if (auto message = errorMember(*value, u"message"_s))
            return AiService::printJson(*message);
        if (auto status = errorMember(*value, u"status"_s))
            return AiService::printJson(*status);
        return {};
    }
    if (value->isArray()) {
        const QJsonArray array = value->toArray();
        return array.isEmpty() ? QString() : AiService::printJson(array.first());
    }
    return {};
}
} // namespace

QCoro::Task<QString> AiService::callNativeGemini(QString apiKey, QString model, QList<AiMessage> history,
                                                 QString systemPrompt)
{
    // Body and headers are built once for all attempts, because the model and API version appear
    // only in the URL.
    const QByteArray body = geminiBody(history, systemPrompt);
    const QList<Header> headers = geminiHeaders(apiKey);

    // Collects one entry for each model that was given up; earlier attempts of the same model
    // leave no trace.
    QStringList errors;
    for (const auto& [version, entryModel] : buildGeminiFallbackList(model)) {
        const QString url =
            Endpoints::geminiApi() + u"/"_s + version + u"/models/"_s + entryModel + u":generateContent"_s;
        const QString tag = u"["_s + entryModel + u"] "_s;
        // Up to three attempts per entry, with a growing pause: none before the first, one
        // geminiRetryStep before the second, two before the third. With five entries that makes at
        // most 15 requests.
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (attempt > 0)
                co_await QCoro::sleepFor(timing().geminiRetryStep * attempt);
            const HttpResult result = co_await post(url, headers, body);
            const bool last = attempt == 2;
            // A timeout is worth another attempt with the same model, whereas the network failure
            // below moves on to the next entry at once.
            if (result.timedOut) {
                if (!last)
                    continue;
                errors << tag + u"응답 타임아웃"_s;
                break;
            }
            if (!result.status) {
                errors << tag + u"네트워크 오류: "_s + result.failure;
                break;
            }
            const int status = *result.status;
            // Ends the whole search. If geminiText() throws on this answer, no further model is
            // tried.
            if (status == 200)
                co_return geminiText(result.body);
            // Too many requests or service unavailable are passing states, so the same model is
            // tried again before it is given up.
            if (status == 429 || status == 503) {
                if (!last)
                    continue;
                errors << tag + QString::number(status) + u": "_s + geminiDetail(result.body);
                break;
            }
            // Repeating the same request would not help, but another model or version may accept
            // it, so the next entry follows without a pause.
            if (status == 400 || status == 404) {
                errors << tag + QString::number(status);
                break;
            }
            // Thrown at once because the remaining entries would be sent with the same key.
            if (status == 401 || status == 403)
                throw AppError(u"Gemini 인증 오류: "_s + geminiMessage(result.body) + u"\nAPI 키를 확인하세요."_s);
            throw AppError(u"Gemini 오류 (%1): "_s.arg(status) + geminiMessage(result.body));
        }
    }
    // Reached only when every entry ended in a break, so errors holds one reason for each of them.
    throw AppError(u"Gemini 서버 과부하 상태입니다. 잠시 후 다시 시도하세요.\n("_s + errors.join(u", "_s) + u")"_s);
}

// Joins two fixed texts around the screen name, the only part that varies. The prompt asks for
// replies in JSON with an "action" member; chat() hands such a reply back as plain text, so
// interpreting it is up to the caller.
QString AiService::buildSystemPrompt(const QString& screenName)
{
    // Byte for byte what the models were tuned on: every blank and line break counts.
    static const QString head = u"당신은 세금계산서 관리 앱(ZelvoAI,vada)의 AI 어시스턴트입니다.\n현재 화면: "_s;
    // The raw string begins with the line break right after its opening parenthesis, which ends
    // the line of the screen name and leaves a blank line before the first heading.
    static const QString rest = uR"(

## 사용 가능한 화면
계산서(topIdx:0): 발행(0), 매출조회(1), 매입조회(2), 합계표(3)
견적관리(topIdx:1): 견적서(0), 거래명세표(1), 입금표(2)
재고관리(topIdx:2): 창고설정(0), 품목관리(1), 입고(2), 출고(3), 창고간이동(4), 재고현황(5)
고객관리(topIdx:3): 거래처관리(0)
기초설정(topIdx:4): 회사정보(0), AI설정(1), 메신저설정(2)

## 응답 규칙
항상 JSON으로만 응답하세요. 절대 JSON 외의 텍스트를 포함하지 마세요.

화면 이동 요청 시:
{"action":"navigate","topIdx":0,"sideIdx":0}

질문/대화 시:
{"action":"answer","text":"답변 내용"}

문서 작성 요청 시 (견적서/거래명세표/계산서/입금표):
{"action":"create_doc","docType":"견적서","customerName":"거래처명","items":[{"name":"품목명","qty":수량,"price":단가(원)}]}

거래처 등록 요청 시:
{"action":"create_partner","name":"상호","businessNo":"사업자번호","repName":"대표자명","address":"주소","phone":"전화","fax":"팩스","email":"이메일"}

문서 출력/프린트/등록 요청 시:
{"action":"print_doc","docNo":"DLV-20260729-001","targetDocType":"입금표"}
- docNo: 원본 문서번호 (EST-..., DLV-..., INP-... 등)
- targetDocType: 변환할 문서 유형 (견적서/거래명세표/입금표)
  * 원본과 targetDocType이 다르면: 새 문서 등록 → 해당 화면 이동 → 목록 표시 → 출력
  * 원본과 targetDocType이 같으면: 그냥 출력
- 다음 키워드는 모두 이 액션 사용:
  "출력", "프린트", "인쇄", "등록 후 출력", "입금표 등록", "입금표 작성",
  "거래명세표로 변환", "견적서로 변환" 등

견적관리 문서를 계산서 매출(발행)에 등록 요청 시:
{"action":"register_invoice","docNo":"DLV-20260729-001","direction":"매출"}
- docNo: 등록할 문서번호 (견적서/거래명세표/계산서/입금표)
- direction: "매출" 또는 "매입" (기본값: 매출)
- 해당 문서 내용으로 세금계산서(Invoice)를 생성 → 미발행 목록에 추가
- "매출작성", "발행등록", "세금계산서 등록" 등 키워드가 있으면 이 액션 사용

## 거래처 파싱 규칙
- 사업자번호: 숫자 10자리를 000-00-00000 형식으로 (하이픈 포함이면 그대로)
- 없는 필드는 빈 문자열
- 등록/추가/저장 키워드가 있으면 create_partner 사용

## 문서 작성 파싱 규칙
- 거래처: 사람/회사 이름 추출 (없으면 빈 문자열)
- 거래처명과 품목명이 공백으로만 구분되어 함께 오는 경우(예: "테스트 mcp 1대 20만원 견적서 작성해줘"),
  수량 단위(개/대/장/세트 등) 바로 앞의 단어를 품목명으로, 그 앞의 단어(들)를 거래처명으로 분리하세요.
  예) "테스트 mcp 1대 20만원" → customerName:"테스트", items:[{"name":"mcp","qty":1,"price":200000}]
  예) "ABC상사 노트북 2대 150만원" → customerName:"ABC상사", items:[{"name":"노트북","qty":2,"price":750000}]
- qty: 수량 (개, 대, 장, 세트 등 단위 숫자만, 없으면 1)
- price: 단가(원 단위 정수). 총액이 주어지면 qty로 나눔
  예) "모니터 2개 총 44만원" → qty:2, price:220000
  예) "노트북 3대 150만원" → qty:3, price:500000 (150만÷3)
  예) "모니터 2개 20만원" → qty:2, price:200000 (개당 20만)
- 만원=10000, 억=100000000
- docType: 요청 맥락에서 판단 (기본값: 견적서)

항상 한국어로 답변하세요.
)"_s;
    // The screen name is inserted as given, without quoting or trimming.
    return head + screenName + rest;
}
