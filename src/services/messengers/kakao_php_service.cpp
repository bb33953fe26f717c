/*
 * Talks to a PHP relay over HTTP in two ways. A timer drives poll, which asks for messages after
 * the highest id seen so far and passes the new ones to onMessage; a failed look ends quietly and
 * the next tick tries again. The settings-side operations go through get or post to send, then
 * turn a refusal in the JSON answer into an AppError. init has to supply address and key first,
 * since both ways check isConfigured. A request can outlast the service object, so after a wait
 * the coroutines work with copies or a guarded pointer.
 */
#include "services/messengers/kakao_php_service.h"

#include "core/errors.h"
#include "core/models.h"
#include "services/ai/ai_service.h"
#include "services/http_client.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>

#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {
// A text member that may be missing (or null); anything else but a text is not a queued message.
QString optionalText(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isString())
        throw AppError(u"잘못된 메시지: "_s + key);
    return value.toString();
}

// The answer as a JSON object; what is none stands in as a failed answer.
QJsonObject decode(const Http::Result& result)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(result.body, &error);
    if (error.error == QJsonParseError::NoError && document.isObject())
        return document.object();
    // Shaped like a refusal of the relay, so callers need one check for both cases: an HTML page
    // sent with status 502 becomes ok false with the error "JSON 파싱 오류 (502)". A JSON array at the
    // top level ends up here too.
    return QJsonObject{{u"ok"_s, false}, {u"error"_s, u"JSON 파싱 오류 (%1)"_s.arg(result.status.value_or(0))}};
}

// The answer's "error", when it has one.
std::optional<QString> errorOf(const QJsonObject& answer)
{
    const QJsonValue error = answer.value(u"error"_s);
    if (error.isUndefined() || error.isNull())
        return std::nullopt;
    return AiService::printJson(error);
}

QString maskKey(const QString& text, const QString& apiKey)
{
    // The empty key is left out because QString::replace with an empty search text would insert
    // the stars between all characters.
    return apiKey.isEmpty() ? text : QString(text).replace(apiKey, u"***"_s);
}

QUrl actionUrl(const QString& serverUrl, const QString& action)
{
    // The action goes into the query unescaped, so it must be a plain name such as "send_self".
    // The server address must have lost its trailing slashes in init, or the path would hold a
    // double one.
    return QUrl(serverUrl + u"/api.php?action="_s + action);
}

Http::Request relayRequest(const QByteArray& method, const QUrl& url, const QString& apiKey, const QByteArray& body,
                           std::chrono::milliseconds timeout)
{
    return Http::Request{method,
                         url,
                         {{"Content-Type", "application/json; charset=utf-8"}, {"X-Api-Key", apiKey.toUtf8()}},
                         body,
                         timeout};
}

QByteArray messageBody(const QString& message)
{
    return Http::jsonObject({{"message", Http::jsonString(message)}});
}

QByteArray userMessageBody(const QString& receiverUuid, const QString& message)
{
    return Http::jsonObject(
        {{"receiver_uuid", Http::jsonString(receiverUuid)}, {"message", Http::jsonString(message)}});
}

QByteArray codeBody(const QString& code)
{
    return Http::jsonObject({{"code", Http::jsonString(code)}});
}

// The key is taken along, so that the object may go while the answer is on its way.
QCoro::Task<QJsonObject> send(Http::Request request, QString apiKey)
{
    // Only a request without any HTTP status throws here. A status such as 403 or 500 still has
    // its body decoded, so the relay's own error text reaches the caller.
    const Http::Result result = co_await Http::send(std::move(request));
    if (!result.status)
        throw PlatformError(maskKey(result.failure, apiKey));
    co_return decode(result);
}
} // namespace

QString KakaoPhpMessage::toString() const
{
    return u"[KakaoPhp #"_s + QString::number(id) + u"] "_s + utterance;
}

KakaoPhpMessage KakaoPhpMessage::fromJson(const QJsonValue& element)
{
    if (!element.isObject())
        throw AppError(u"잘못된 메시지"_s);
    const QJsonObject object = element.toObject();
    const QJsonValue id = object.value(u"id"_s);
    if (!id.isDouble())
        throw AppError(u"잘못된 메시지: id"_s);
    KakaoPhpMessage message;
    // Qt keeps whole numbers exactly; a fractional one is cut toward zero.
    const double number = id.toDouble();
    // toInteger gives 0 for a value it cannot represent, so comparing back tells whole ids from
    // the rest. 7.9 yields 0, differs and is cut to 7 below; 1e19 also differs but fails the
    // 9.2e18 bound, which keeps the cast inside qint64, and throws.
    if (double(id.toInteger()) == number)
        message.id = id.toInteger();
    else if (std::isfinite(number) && std::abs(number) < 9.2e18)
        message.id = qint64(std::trunc(number));
    else
        throw AppError(u"잘못된 메시지: id"_s);
    message.userId = optionalText(object, u"user_id"_s);
    message.utterance = optionalText(object, u"utterance"_s);
    // Called for the type check alone: a number in either of these two members rejects the
    // message, although their texts are not kept.
    optionalText(object, u"user_key"_s);
    optionalText(object, u"received_at"_s);
    return message;
}

KakaoPhpService::Timing& KakaoPhpService::timing()
{
    static Timing instance;
    return instance;
}

KakaoPhpService& KakaoPhpService::instance()
{
    // The application owns the service and deletes it with its other children. The QPointer then
    // turns null, so a later call makes a new object instead of returning a dangling one.
    static QPointer<KakaoPhpService> service;
    if (!service)
        service = new KakaoPhpService(QCoreApplication::instance());
    return *service;
}

KakaoPhpService::KakaoPhpService(QObject* parent) : QObject(parent) {}

KakaoPhpService::~KakaoPhpService() = default;

void KakaoPhpService::init(const QString& apiKey, const QString& serverUrl, bool enabled)
{
    static const QRegularExpression trailingBlanks(u"\\s+$"_s);
    static const QRegularExpression trailingSlashes(u"/+$"_s);
    m_serverUrl = QString(serverUrl).remove(trailingBlanks).remove(trailingSlashes);
    m_apiKey = apiKey;
    m_enabled = enabled;
}

void KakaoPhpService::applySettings(const MessengerSettings& settings)
{
    init(settings.kakao_php_api_key, settings.kakao_php_server_url, settings.kakao_php_enabled);
    startPolling();
}

bool KakaoPhpService::isConfigured() const
{
    return !m_serverUrl.isEmpty() && !m_apiKey.isEmpty();
}

bool KakaoPhpService::isPolling() const
{
    return m_timer && m_timer->isActive();
}

void KakaoPhpService::startPolling()
{
    // Dropping the old timer first makes a repeated call a restart, and leaves polling off when
    // the new settings do not allow it.
    stopPolling();
    if (!m_enabled || !isConfigured())
        return;
    // The first look happens now rather than one interval later. The returned task is dropped and
    // the poll finishes by itself; if an earlier one is still waiting, this call does nothing.
    poll();
    m_timer = std::make_unique<QTimer>();
    connect(m_timer.get(), &QTimer::timeout, this, [this] { poll(); });
    m_timer->start(timing().pollInterval);
}

void KakaoPhpService::stopPolling()
{
    // Ends future ticks only. A poll already waiting for its answer carries on and still hands
    // over its messages.
    m_timer.reset();
}

QCoro::Task<> KakaoPhpService::poll()
{
    // A relay slower than the interval would otherwise be asked twice for the same messages.
    if (!isConfigured() || m_pollRunning)
        co_return;
    m_pollRunning = true;
    QUrl url(m_serverUrl + u"/api.php"_s);
    QUrlQuery query;
    query.addQueryItem(u"action"_s, u"poll"_s);
    query.addQueryItem(u"since_id"_s, QString::number(m_lastId));
    query.addQueryItem(u"limit"_s, u"20"_s);
    url.setQuery(query);
    const Http::Request request = relayRequest("GET", url, m_apiKey, {}, timing().pollTimeout);

    // The service may be deleted during the wait, and this pointer shows it. No member may be
    // touched after the wait before it has been checked.
    QPointer<KakaoPhpService> self(this);
    const Http::Result result = co_await Http::send(request);
    if (!self)
        co_return;
    // Cleared before any look at the answer, so that none of the early returns below can leave
    // polling blocked for good.
    m_pollRunning = false;
    // A missing status compares unequal to 200 as well, so a failed connection leaves here too.
    if (result.status != 200)
        co_return;
    const QJsonObject answer = decode(result);
    if (answer.value(u"ok"_s) != QJsonValue(true))
        co_return;
    const QJsonValue messages = answer.value(u"messages"_s);
    if (!messages.isUndefined() && !messages.isNull() && !messages.isArray())
        co_return;
    try {
        for (const QJsonValue& element : messages.toArray()) {
            const KakaoPhpMessage message = KakaoPhpMessage::fromJson(element);
            // Whatever the relay sends again is not handed on twice.
            if (message.id <= m_lastId)
                continue;
            // Moved on before the handler runs, so a handler that throws does not get the same
            // message again. With 7 as the last id, a batch of 7, 8, 9 hands on 8 and 9. Ids must
            // arrive in rising order: an 8 after a 9 would be skipped.
            m_lastId = message.id;
            if (onMessage)
                onMessage(message);
            // The handler may have deleted the service, and the next round would read m_lastId.
            if (!self)
                co_return;
        }
    } catch (...) {
        // The rest of the batch comes again with the next poll.
    }
}

void KakaoPhpService::requireConfigured() const
{
    if (!isConfigured())
        throw AppError(u"서버 URL과 API 키가 설정되지 않았습니다."_s);
}

QCoro::Task<QJsonObject> KakaoPhpService::get(QString action)
{
    // This is a plain function returning the task of send, so a missing configuration throws at
    // the call itself, and address, key and timeout are those of that moment.
    requireConfigured();
    return send(relayRequest("GET", actionUrl(m_serverUrl, action), m_apiKey, {}, timing().requestTimeout), m_apiKey);
}

QCoro::Task<QJsonObject> KakaoPhpService::post(QString action, QByteArray body)
{
    requireConfigured();
    return send(relayRequest("POST", actionUrl(m_serverUrl, action), m_apiKey, body, timing().requestTimeout),
                m_apiKey);
}

QCoro::Task<QJsonObject> KakaoPhpService::testConnection()
{
    if (!isConfigured())
        throw AppError(u"서버 URL과 API 키를 먼저 설정하세요."_s);
    // Copied before the wait: the settings may change or the service may go meanwhile, and the
    // error text must be masked with the key that was actually sent.
    const QString apiKey = m_apiKey;
    const QJsonObject answer = co_await get(u"token_info"_s);
    // A refused key or an answer that is no JSON is a failed test, not a server without a token.
    if (answer.value(u"ok"_s) == QJsonValue(false))
        throw AppError(maskKey(errorOf(answer).value_or(u"토큰 정보를 가져오지 못했습니다."_s), apiKey));
    co_return answer;
}

QCoro::Task<> KakaoPhpService::postWithVerdict(QString action, QByteArray body, QString fallback)
{
    const QString apiKey = m_apiKey;
    const QJsonObject answer = co_await post(action, body);
    // Stricter than testConnection, which refuses only an explicit false: here anything but a
    // boolean true counts as failure, including a missing "ok". The fallback text serves answers
    // that give no error.
    if (answer.value(u"ok"_s) == QJsonValue(true))
        co_return;
    throw AppError(maskKey(errorOf(answer).value_or(fallback), apiKey));
}

QCoro::Task<> KakaoPhpService::sendToSelf()
{
    co_await postWithVerdict(u"send_self"_s, messageBody(u"[ZelvoAI] PHP 릴레이 테스트 ✅"_s), u"전송 실패"_s);
}

QCoro::Task<> KakaoPhpService::sendToUser(QString receiverUuid)
{
    co_await postWithVerdict(u"send_user"_s, userMessageBody(receiverUuid, u"[ZelvoAI] PHP 릴레이 1:1 테스트 ✅"_s),
                             u"전송 실패"_s);
}

QCoro::Task<> KakaoPhpService::exchangeCode(QString code)
{
    co_await postWithVerdict(u"exchange"_s, codeBody(code), u"토큰 발급 실패"_s);
}
