/*
 * Sends a conversation to one of several language-model providers and returns the text of the
 * answer. chat picks the provider's call from the settings; that call builds headers and a JSON
 * body, hands them to post, and digs the text out of the decoded reply. The Claude, OpenAI-style
 * and Ollama calls make one request and turn a missing answer into an AppError through
 * requireAnswer, while the Gemini call reads the result itself to decide between retrying, trying
 * another model and giving up. Calls share only the network manager and the adjustable waits.
 */
#include "services/ai_service.h"

#include "core/endpoints.h"
#include "core/errors.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <initializer_list>
#include <optional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {
using Header = std::pair<QByteArray, QByteArray>;

// One manager for the process: a manager made inside a coroutine would be freed while its reply still resumes it.
QNetworkAccessManager& manager()
{
    // The application object owns the manager and deletes it with itself. QPointer then turns
    // null, so a later call under a new application object makes a fresh manager instead of using
    // a dangling one.
    static QPointer<QNetworkAccessManager> instance;
    if (!instance)
        instance = new QNetworkAccessManager(QCoreApplication::instance());
    return *instance;
}

// Holds one of three outcomes: a status with its body, a timeout, or a failure text. Readers test
// timedOut before failure, because a timeout leaves the failure text empty.
struct HttpResult {
    std::optional<int> status; // none when no HTTP answer arrived
    bool timedOut = false;
    QString failure; // the network's text when no HTTP answer arrived
    QByteArray body;
};

// An HTTP error status is still an answer; Qt reports it as an error code of these ranges.
bool isHttpLevelError(QNetworkReply::NetworkError error)
{
    // Qt reports 400 as ProtocolInvalidOperationError, which lies outside the two ranges and is
    // named separately. A 404 falls in the content range and a 503 in the server range; a refused
    // connection or an unknown host matches none of them.
    return error == QNetworkReply::NoError || error == QNetworkReply::ProtocolInvalidOperationError ||
           (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
           (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

// Property names set on a reply just before it is aborted. Qt reports both aborts as the same
// cancellation, so these marks are what tells them apart afterwards.
const char* const tooLarge = "quorvanTooLarge";
const char* const timedOut = "quorvanTimedOut";

QCoro::Task<HttpResult> post(QString url, QList<Header> headers, QByteArray body)
{
    QNetworkRequest request{QUrl(url)};
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    QNetworkReply* reply = manager().post(request, body);
    // The reply is also the context object of this connection and of the timer below, so neither
    // lambda can run once the reply is deleted. A reply of exactly 8388608 bytes passes; one more
    // byte aborts it. Aborting finishes the reply, which resumes the wait below.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > AiService::maxReplyBytes && !reply->property(tooLarge).toBool()) {
            reply->setProperty(tooLarge, true);
            reply->abort();
        }
    });
    // The limit covers the whole exchange, not only a silence: a server that trickles bytes is cut off too.
    QTimer::singleShot(AiService::timing().requestTimeout, reply, [reply] {
        reply->setProperty(timedOut, true);
        reply->abort();
    });
    co_await reply;

    HttpResult result;
    // The marks are read before the status, because an aborted reply may already have received its
    // status line and would otherwise look answered.
    if (reply->property(timedOut).toBool()) {
        result.timedOut = true;
        reply->deleteLater();
        co_return result;
    }
    if (reply->property(tooLarge).toBool()) {
        result.failure = u"응답이 너무 큽니다 (%1 MB 초과)"_s.arg(AiService::maxReplyBytes / (1024 * 1024));
        reply->deleteLater();
        co_return result;
    }
    // A status alone is not enough: if the connection drops after the 200 header, the status is
    // valid but the error is a network one. That counts as a failure, and the partial body is not
    // passed on.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && isHttpLevelError(reply->error())) {
        result.status = status.toInt();
        result.body = reply->readAll();
    } else {
        result.failure = reply->errorString();
    }
    // Deletion is left to the event loop because this coroutine can be running inside the reply's
    // own finished signal.
    reply->deleteLater();
    co_return result;
}

[[noreturn]] void throwTimeout()
{
    // Dividing by 1000.0 keeps fractions: 60000 ms reads as 60 and 250 ms as 0.25.
    throw AppError(u"응답 시간이 초과되었습니다 (%1초)"_s.arg(AiService::timing().requestTimeout.count() / 1000.0));
}

// Fails with the network's own text when no HTTP answer arrived.
void requireAnswer(const HttpResult& result)
{
    if (result.timedOut)
        throwTimeout();
    if (!result.status)
        throw AppError(result.failure);
}

// Any JSON value, scalars included; QJsonDocument alone takes only objects and arrays.
std::optional<QJsonValue> tryDecode(const QByteArray& body, QString* error = nullptr)
{
    QJsonParseError parseError;
    // Brackets make any single value a valid document: "hi" becomes ["hi"] and its first element
    // is the result. The size test refuses what the brackets would let through: an empty body
    // gives zero elements, and 1,2 gives two.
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
    throw AppError(u"JSON 해석 오류: "_s + error);
}

// "error" → "message" of an object, when it is there and not null.
std::optional<QJsonValue> errorMember(const QJsonValue& body, const QString& key)
{
    // toObject yields an empty object for any other type, so {"error": "x"} finds no member here
    // instead of failing. messageOrBody then shows the whole body, {error: x}.
    const QJsonValue value = body.toObject().value(u"error"_s).toObject().value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return value;
}

// The error's message when the object has one, else the whole decoded value.
QString messageOrBody(const QJsonValue& body)
{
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
    // A missing key or index along the path arrives here as an undefined value and is refused like
    // any other non-string. An empty string is accepted.
    if (!value.isString())
        unexpectedShape();
    return value.toString();
}

// JSON texts are written by hand: QJsonObject sorts its keys, and the providers get them in a fixed order.
QByteArray jsonString(const QString& text)
{
    // Borrows Qt's escaping by writing a one-element array and cutting off its brackets: a"b
    // becomes ["a\"b"] and then "a\"b" with its quotes.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// Values must already be JSON text, since they are inserted unchanged. That is how "1024" and
// "false" become a number and a boolean, while ordinary text has to pass through jsonString first.
QByteArray jsonObject(std::initializer_list<std::pair<const char*, QByteArray>> members)
{
    QByteArray out = "{";
    for (const auto& [key, value] : members) {
        // The text starts as a lone brace, so a size above 1 means a member is already written and
        // a comma is due.
        if (out.size() > 1)
            out += ',';
        out += jsonString(QString::fromLatin1(key)) + ':' + value;
    }
    return out + '}';
}

QByteArray jsonArray(const QList<QByteArray>& items)
{
    return QByteArray('[' + items.join(',') + ']');
}

// Role names go out as they are. isError is not looked at, so a failed turn still in the list
// would be sent.
QList<QByteArray> mappedHistory(const QList<AiMessage>& history)
{
    QList<QByteArray> out;
    for (const AiMessage& message : history)
        if (message.role != u"system"_s)
            out << jsonObject({{"role", jsonString(message.role)}, {"content", jsonString(message.content)}});
    return out;
}

QList<QByteArray> withSystem(const QString& systemPrompt, const QList<AiMessage>& history)
{
    // The prompt becomes the first message. As system turns in the history are dropped, it is the
    // only system message in the request.
    return QList<QByteArray>{jsonObject({{"role", jsonString(u"system"_s)}, {"content", jsonString(systemPrompt)}})} +
           mappedHistory(history);
}

const QByteArray contentType = "content-type";
const QByteArray applicationJson = "application/json";

// Bodies and headers are built outside the coroutines: GCC 12 cannot keep initializer lists in a coroutine frame.
QByteArray claudeBody(const QString& model, const QList<AiMessage>& history, const QString& systemPrompt)
{
    // Claude takes the system prompt as a field of its own, not as a message, so the history is
    // used without withSystem.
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
    // Ollama streams its answer as a series of JSON objects unless told not to, and decode accepts
    // only a single value.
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
        // Gemini calls the assistant's side "model". An assistant turn "hi" becomes
        // {"role":"model","parts":[{"text":"hi"}]}, and a role other than assistant is sent as
        // user.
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
    return {{contentType, applicationJson}, {"x-goog-api-key", apiKey.toUtf8()}};
}
} // namespace

AiService::Timing& AiService::timing()
{
    // Callers get a reference to the one instance, so a change reaches later requests, and also
    // the remaining retries of a Gemini call already under way.
    static Timing instance;
    return instance;
}

QString AiService::printJson(const QJsonValue& value)
{
    // Recursive and meant for reading, not parsing: strings lose their quotes and object keys come
    // out sorted. {"b":1,"a":["x"]} prints as {a: [x], b: 1}.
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
        // toInteger gives 0 for a number that is not whole, so 2.5 fails the comparison and prints
        // as 2.5, while 3.0 prints as 3.
        const qint64 whole = value.toInteger();
        return double(whole) == number ? QString::number(whole) : QString::number(number);
    }
    case QJsonValue::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    default:
        return u"null"_s;
    }
}

QCoro::Task<QString> AiService::chat(QList<AiMessage> history, AiSettings settings, QString systemPrompt)
{
    const QString& provider = settings.provider;
    const QString model = settings.model.isEmpty() ? AiSettings::defaultModel(provider) : settings.model;
    // Used as given: a trailing "/" yields a double slash, as the user wrote it.
    const QString baseUrl = settings.base_url.isEmpty() ? AiSettings::defaultBaseUrl(provider) : settings.base_url;

    // With base address B, openai posts to B/v1/chat/completions, but a provider not named here
    // posts to B/chat/completions, so its base must already include any version path. Gemini
    // ignores the base address and takes its own from Endpoints.
    QString reply;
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
    const QList<AiMessage> history{
        {u"user"_s, u"안녕하세요. 테스트입니다. \"연결 성공\"이라고만 답해주세요."_s, false}};
    // Goes through chat, so the test exercises the same address, key and model as a real
    // conversation. The answer is returned without being compared with the requested phrase;
    // success means that nothing was thrown.
    const QString reply = co_await chat(history, settings, u"당신은 테스트 어시스턴트입니다."_s);
    co_return reply;
}

QCoro::Task<QString> AiService::callClaude(QString apiKey, QString baseUrl, QString model, QList<AiMessage> history,
                                           QString systemPrompt)
{
    const HttpResult result =
        co_await post(baseUrl + u"/v1/messages"_s, claudeHeaders(apiKey), claudeBody(model, history, systemPrompt));
    // Must precede the uses of result.status below, which dereference it unchecked.
    requireAnswer(result);
    const QJsonValue reply = decode(result.body);
    if (*result.status != 200)
        throw AppError(u"Claude 오류: "_s + messageOrBody(reply));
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
    // Separates two failures: an array or scalar is an unexpected shape, while an object without
    // choices is reported with its whole content, which may hold the provider's explanation.
    if (!reply.isObject())
        unexpectedShape();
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
    // Ollama puts its error in a plain string, not an object with a message, so the whole value is
    // printed, as in {error: model not found}.
    if (*result.status != 200)
        throw AppError(u"Ollama 오류 (%1): "_s.arg(*result.status) + printJson(reply));
    co_return textAt(reply[u"message"_s][u"content"_s]);
}

QList<QPair<QString, QString>> AiService::buildGeminiFallbackList(const QString& model)
{
    const QString beta = u"v1beta"_s;
    // The chosen model comes first, and each test below keeps it from being listed again. A model
    // that is none of the three fallbacks gives five pairs; gemini-3.5-flash gives four.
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
    if (candidates.isEmpty())
        throw AppError(u"Gemini 응답 파싱 실패"_s);
    const QJsonArray parts = candidates.first()[u"content"_s][u"parts"_s].toArray();
    if (parts.isEmpty())
        throw AppError(u"Gemini 응답 파싱 실패"_s);
    // Only the first part of the first candidate is read. A missing or null text yields an empty
    // reply, whereas missing candidates or parts are errors.
    const QJsonValue text = parts.first()[u"text"_s];
    if (text.isUndefined() || text.isNull())
        return {};
    return AiService::printJson(text);
}

// What a 401, 403 or unexpected status says: the error's message, else the raw body.
QString geminiMessage(const QByteArray& body)
{
    // Uses tryDecode because decode would throw on an HTML error page and hide the failure being
    // described.
    if (const auto value = tryDecode(body); value && value->isObject())
        if (auto message = errorMember(*value, u"message"_s))
            return AiService::printJson(*message);
    return QString::fromUtf8(body);
}

// What an overloaded server says about itself.
QString geminiDetail(const QByteArray& body)
{
    // Prefers the message, then the status: {"error":{"status":"UNAVAILABLE"}} gives UNAVAILABLE.
    // Text that is not JSON is cut to 100 characters, as it is joined with the other models'
    // errors into one message.
    const auto value = tryDecode(body);
    if (!value)
        return QString::fromUtf8(body).left(100);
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
    // The model appears only in the address, so one body and one set of headers serve every
    // attempt.
    const QByteArray body = geminiBody(history, systemPrompt);
    const QList<Header> headers = geminiHeaders(apiKey);

    QStringList errors;
    for (const auto& [version, entryModel] : buildGeminiFallbackList(model)) {
        const QString url =
            Endpoints::geminiApi() + u"/"_s + version + u"/models/"_s + entryModel + u":generateContent"_s;
        const QString tag = u"["_s + entryModel + u"] "_s;
        // By default the three attempts wait 0, 5 and 10 seconds first. If each also runs into the
        // 60-second limit, one entry takes 195 seconds before the next is tried.
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (attempt > 0)
                co_await QCoro::sleepFor(timing().geminiRetryStep * attempt);
            const HttpResult result = co_await post(url, headers, body);
            const bool last = attempt == 2;
            if (result.timedOut) {
                if (!last)
                    continue;
                errors << tag + u"응답 타임아웃"_s;
                break;
            }
            // A network failure, which includes an oversized reply, is not retried for this entry;
            // the next entry is tried at once.
            if (!result.status) {
                errors << tag + u"네트워크 오류: "_s + result.failure;
                break;
            }
            const int status = *result.status;
            // Ends both loops. A 200 whose body geminiText cannot use throws from here, and no
            // other model is tried.
            if (status == 200)
                co_return geminiText(result.body);
            if (status == 429 || status == 503) {
                if (!last)
                    continue;
                errors << tag + QString::number(status) + u": "_s + geminiDetail(result.body);
                break;
            }
            // The model or API version may be what was refused, so the next pair gets its turn
            // without a retry.
            if (status == 400 || status == 404) {
                errors << tag + QString::number(status);
                break;
            }
            // Every entry uses the same key, so a refused key ends the call instead of moving on.
            // Other statuses not handled above, such as 500, end it too.
            if (status == 401 || status == 403)
                throw AppError(u"Gemini 인증 오류: "_s + geminiMessage(result.body) + u"\nAPI 키를 확인하세요."_s);
            throw AppError(u"Gemini 오류 (%1): "_s.arg(status) + geminiMessage(result.body));
        }
    }
    // Reached only when every entry was given up. Each one left the inner loop right after adding
    // its line, so errors holds one line per pair, in the order tried.
    throw AppError(u"Gemini 서버 과부하 상태입니다. 잠시 후 다시 시도하세요.\n("_s + errors.join(u", "_s) + u")"_s);
}
