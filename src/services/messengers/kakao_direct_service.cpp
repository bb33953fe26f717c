#include "services/messengers/kakao_direct_service.h"

#include "core/endpoints.h"
#include "core/errors.h"
#include "core/local_settings.h"
#include "db/db_helper.h"
#include "services/ai/ai_service.h"
#include "services/http_client.h"
#include "services/messengers/bot_conversation.h"
#include "services/messengers/guarded_tcp_server.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroTimer>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include <array>

using namespace Qt::Literals::StringLiterals;

std::function<void()> KakaoDirectService::onDocCreated;
std::function<void()> KakaoDirectService::onInvoiceRegistered;

namespace {
bool running = false;
// Raised by every start and stop, so a start or a rebind that was overtaken does nothing when it resumes.
quint64 generation = 0;
QPointer<QHttpServer> server;
QPointer<QTcpServer> listener;

const QString redirectUri = u"https://localhost"_s;
// Skill requests are a few kilobytes; the headers get room beyond the body's 1 MB. Together, unfinished requests
// hold at most 16 MB, and at most 256 connections are open: far beyond one chatbot's traffic, far below what
// exhausts memory or a 1,024-descriptor limit.
constexpr qint64 maxRequestBytes = 1024 * 1024 + 64 * 1024;
constexpr qint64 maxHeldBytes = 16 * 1024 * 1024;
constexpr int maxConnections = 256;

const QString webhookPrefix = u"/kakao/"_s;
const QString tokenKey = u"skillServer/token"_s;
const QString addressChangedKey = u"skillServer/addressChanged"_s;
// 192 bits; a kept token shorter than 128 bits' worth of Base64 (or edited by hand into anything else) is replaced.
constexpr int tokenBytes = 24;
constexpr int minTokenLength = 22;
// The token the running server compares with; follows every renewal at once.
QString currentToken;

bool isTokenText(const QString& token)
{
    if (token.size() < minTokenLength)
        return false;
    for (const QChar c : token) {
        const char16_t u = c.unicode();
        const bool urlSafe = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                             u == '-' || u == '_';
        if (!urlSafe)
            return false;
    }
    return true;
}

QString makeToken()
{
    std::array<quint32, tokenBytes / 4> words;
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    const QByteArray bytes(reinterpret_cast<const char*>(words.data()), qsizetype(sizeof words));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Keeps the settings file, which holds the secret, from other users of the computer (where the store is a file).
void restrictToOwner(const QSettings& settings)
{
    const QString file = settings.fileName();
    constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    const QFileInfo info(file);
    if (info.isFile() && (info.permissions() & ~(ownerOnly | QFile::ReadUser | QFile::WriteUser)))
        QFile::setPermissions(file, ownerOnly);
}

// Writes the settings out now, for the owner only.
void keepPrivate(QSettings& settings)
{
    settings.sync();
    restrictToOwner(settings);
}

// Compares in time that depends on the length only, so the answer's timing tells nothing of the secret.
bool sameSecret(const QString& given, const QString& secret)
{
    if (secret.isEmpty() || given.size() != secret.size())
        return false;
    char16_t difference = 0;
    for (qsizetype i = 0; i < secret.size(); ++i)
        difference |= char16_t(given.at(i).unicode() ^ secret.at(i).unicode());
    return difference == 0;
}

bool isWebhookPath(const QString& path)
{
    return path.startsWith(webhookPrefix) && sameSecret(path.mid(webhookPrefix.size()), currentToken);
}

// Only JSON is read: a browser sends a form or plain text to any address without asking first, never JSON.
bool isJsonContent(const QByteArray& contentType)
{
    const QByteArray media = contentType.split(';').first().trimmed().toLower();
    return media == "application/json";
}

// Closes the skill server at once: open connections are dropped, the objects go when control returns to the
// event loop (the error that closes it may come from inside them).
void closeServer()
{
    if (listener) {
        listener->close();
        for (QTcpSocket* socket : listener->findChildren<QTcpSocket*>())
            socket->abort();
    }
    if (server)
        server->deleteLater();
    server = nullptr;
    listener = nullptr;
}

QCoro::Task<void> rebindLater(quint64 startedAs)
{
    co_await QCoro::sleepFor(KakaoDirectService::timing().rebindDelay);
    if (running && generation == startedAs)
        co_await KakaoDirectService::startServer();
}

void onServerError(quint64 startedAs)
{
    closeServer();
    if (running && generation == startedAs)
        rebindLater(startedAs);
}

// The utterance of a skill request; throws AppError for a body that cannot be read.
QString utteranceOf(const QByteArray& body)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(body);
    if (decoder.hasError())
        throw AppError(u"요청 본문이 UTF-8이 아닙니다."_s);
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw AppError(u"요청 본문을 JSON으로 해석할 수 없습니다: "_s + error.errorString());
    if (!json.isObject())
        throw AppError(u"요청 본문이 JSON 객체가 아닙니다."_s);
    const QJsonValue userRequest = json.object().value(u"userRequest"_s);
    if (userRequest.isUndefined() || userRequest.isNull())
        return {};
    if (!userRequest.isObject())
        throw AppError(u"\"userRequest\"가 객체가 아닙니다."_s);
    const QJsonValue utterance = userRequest.toObject().value(u"utterance"_s);
    if (utterance.isUndefined() || utterance.isNull())
        return {};
    if (!utterance.isString())
        throw AppError(u"\"utterance\"가 글자가 아닙니다."_s);
    return utterance.toString();
}

void writeResponse(QHttpServerResponder& responder, const QString& text)
{
    responder.write(KakaoDirectService::skillResponse(text), "application/json; charset=utf-8",
                    QHttpServerResponder::StatusCode::Ok);
}

// No answer carries an Access-Control-Allow-* header, so no web page is ever permitted to call the server.
void handleRequest(const QHttpServerRequest& request, QHttpServerResponder& responder)
{
    const QString path = request.url().path();
    if (request.method() == QHttpServerRequest::Method::Get && path == u"/health"_s) {
        responder.write("OK", "text/plain; charset=utf-8", QHttpServerResponder::StatusCode::Ok);
        return;
    }
    if (request.method() != QHttpServerRequest::Method::Post) {
        responder.write(QHttpServerResponder::StatusCode::MethodNotAllowed);
        return;
    }
    // Nothing of a request to another address is read.
    if (!isWebhookPath(path)) {
        responder.write(QHttpServerResponder::StatusCode::NotFound);
        return;
    }
    if (!isJsonContent(request.value("Content-Type"))) {
        responder.write(QHttpServerResponder::StatusCode::UnsupportedMediaType);
        return;
    }
    QString utterance;
    try {
        utterance = utteranceOf(request.body());
    } catch (const AppError& error) {
        writeResponse(responder, u"❌ 요청 처리 오류: "_s + error.displayText());
        return;
    }
    if (utterance.isEmpty()) {
        writeResponse(responder, u"명령을 인식하지 못했습니다."_s);
        return;
    }
    // The chatbot is answered before any database or provider work begins; the results go to the memo chat.
    writeResponse(responder, u"⏳ AI가 분석 중입니다..."_s);
    KakaoDirectService::processUtterance(utterance);
}

// Without a token nothing is sent, and that is no failure.
QCoro::Task<void> sendMemo(QString accessToken, QString text)
{
    if (!accessToken.isEmpty())
        co_await KakaoDirectService::sendToMyChat(accessToken, text);
}

BotConversation::Reply memoReply(const QString& accessToken)
{
    return [accessToken](QString text) { return sendMemo(accessToken, text); };
}

BotConversation::Target directTarget(std::optional<QString> accessToken)
{
    BotConversation::Target target;
    target.makeReply = [accessToken](const MessengerSettings* settings) {
        return memoReply(accessToken ? *accessToken : settings ? settings->kakao_direct_access_token : QString());
    };
    target.onDocCreated = &KakaoDirectService::onDocCreated;
    target.onInvoiceRegistered = &KakaoDirectService::onInvoiceRegistered;
    return target;
}

QByteArray memoTemplate(const QString& text)
{
    const QByteArray home = Http::jsonString(Endpoints::kakaoHome());
    return Http::jsonObject({{"object_type", Http::jsonString(u"text"_s)},
                             {"text", Http::jsonString(text)},
                             {"link", Http::jsonObject({{"web_url", home}, {"mobile_web_url", home}})}});
}

// A failure outside the program, with the network's own text, when no HTTP answer arrived.
void requireAnswer(const Http::Result& result)
{
    if (!result.status)
        throw PlatformError(result.failure);
}

Http::Request memoRequest(const QString& accessToken, const QString& text)
{
    Http::Request request;
    request.method = "POST";
    request.url = QUrl(Endpoints::kakaoApi() + u"/v2/api/talk/memo/default/send"_s);
    request.headers.append(Http::Header("Authorization", "Bearer " + accessToken.toUtf8()));
    request.headers.append(Http::Header("Content-Type", "application/x-www-form-urlencoded"));
    QList<std::pair<QString, QString>> fields;
    fields.append({u"template_object"_s, QString::fromUtf8(memoTemplate(text))});
    request.body = Http::formEncode(fields);
    request.timeout = KakaoDirectService::timing().requestTimeout;
    return request;
}

Http::Request tokenRequest(const QString& code, const QString& clientId)
{
    Http::Request request;
    request.method = "POST";
    request.url = QUrl(Endpoints::kakaoAuth() + u"/oauth/token"_s);
    request.headers.append(Http::Header("Content-Type", "application/x-www-form-urlencoded;charset=utf-8"));
    QList<std::pair<QString, QString>> fields;
    fields.append({u"grant_type"_s, u"authorization_code"_s});
    fields.append({u"client_id"_s, clientId});
    fields.append({u"redirect_uri"_s, redirectUri});
    fields.append({u"code"_s, code});
    request.body = Http::formEncode(fields);
    request.timeout = KakaoDirectService::timing().requestTimeout;
    return request;
}

// A member of a decoded answer as text; none when it is absent or null.
std::optional<QString> member(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return AiService::printJson(value);
}
} // namespace

KakaoDirectService::Timing& KakaoDirectService::timing()
{
    static Timing instance;
    return instance;
}

QByteArray KakaoDirectService::skillResponse(const QString& text)
{
    const QByteArray simpleText =
        Http::jsonObject({{"simpleText", Http::jsonObject({{"text", Http::jsonString(text)}})}});
    return Http::jsonObject({{"version", Http::jsonString(u"2.0"_s)},
                             {"template", Http::jsonObject({{"outputs", Http::jsonArray({simpleText})}})}});
}

QCoro::Task<void> KakaoDirectService::start()
{
    if (running)
        co_return;
    running = true;
    ++generation;
    co_await startServer();
}

QCoro::Task<void> KakaoDirectService::startServer()
{
    if (!running)
        co_return;
    const quint64 startedAs = generation;
    std::optional<MessengerSettings> settings;
    try {
        settings = co_await DbHelper::getMessengerSettings();
    } catch (...) {
        settings.reset();
    }
    if (!running || generation != startedAs || server)
        co_return; // stopped or started anew meanwhile
    if (!settings || !settings->kakao_direct_bot_enabled) {
        running = false;
        co_return;
    }
    // The server is set up: a token made now changes the address its chatbot was given.
    ensureWebhookToken(true);
    const qint64 port = settings->kakao_direct_port;
    auto* tcp = new GuardedTcpServer(
        {maxRequestBytes, maxHeldBytes, maxConnections, KakaoDirectService::timing().requestReadTimeout});
    if (port < 1 || port > 65535 || !tcp->listen(QHostAddress::AnyIPv4, quint16(port))) {
        delete tcp;
        running = false; // nothing is reported: serverPort stays none
        co_return;
    }
    auto* http = new QHttpServer(QCoreApplication::instance());
    tcp->setParent(http);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    http->setMissingHandler(http, [](const QHttpServerRequest& request, QHttpServerResponder& responder) {
        handleRequest(request, responder);
    });
#else
    http->setMissingHandler(
        [](const QHttpServerRequest& request, QHttpServerResponder&& responder) { handleRequest(request, responder); });
#endif
    http->bind(tcp);
    QObject::connect(tcp, &QTcpServer::acceptError, http,
                     [startedAs](QAbstractSocket::SocketError) { onServerError(startedAs); });
    server = http;
    listener = tcp;
}

QString KakaoDirectService::webhookToken()
{
    ensureWebhookToken(false);
    return currentToken;
}

void KakaoDirectService::ensureWebhookToken(bool configured)
{
    std::unique_ptr<QSettings> settings = LocalSettings::open();
    const QString kept = settings->value(tokenKey).toString();
    if (isTokenText(kept)) {
        currentToken = kept;
        // Other settings written to the same file since may have left it readable by others.
        restrictToOwner(*settings);
        return;
    }
    // One already made by this process stays, so a settings store that cannot be written (or was removed
    // meanwhile) does not change the address at every look.
    if (!isTokenText(currentToken))
        currentToken = makeToken();
    settings->setValue(tokenKey, currentToken);
    if (configured)
        settings->setValue(addressChangedKey, true);
    keepPrivate(*settings);
}

QString KakaoDirectService::renewWebhookToken()
{
    std::unique_ptr<QSettings> settings = LocalSettings::open();
    currentToken = makeToken();
    settings->setValue(tokenKey, currentToken);
    settings->remove(addressChangedKey);
    keepPrivate(*settings);
    return currentToken;
}

QString KakaoDirectService::webhookPath()
{
    return webhookPrefix + webhookToken();
}

QString KakaoDirectService::webhookAddress(const QString& host, qint64 port)
{
    return u"http://"_s + host + u":"_s + QString::number(port) + webhookPath();
}

bool KakaoDirectService::webhookAddressChanged()
{
    return LocalSettings::open()->value(addressChangedKey, false).toBool();
}

void KakaoDirectService::acknowledgeWebhookAddress()
{
    std::unique_ptr<QSettings> settings = LocalSettings::open();
    if (!settings->contains(addressChangedKey))
        return;
    settings->remove(addressChangedKey);
    keepPrivate(*settings);
}

void KakaoDirectService::stop()
{
    running = false;
    ++generation;
    closeServer();
}

bool KakaoDirectService::isRunning()
{
    return running;
}

std::optional<quint16> KakaoDirectService::serverPort()
{
    if (!listener || !listener->isListening())
        return std::nullopt;
    return listener->serverPort();
}

QCoro::Task<void> KakaoDirectService::processUtterance(QString utterance)
{
    try {
        BotConversation::Target target = directTarget(std::nullopt);
        co_await BotConversation::handle(BotConversation::kakaoDirect(), utterance, std::move(target));
    } catch (...) {
        // A failed reply outside the assistant steps ends the handler; it is reported nowhere.
    }
}

QCoro::Task<void> KakaoDirectService::handleCreateDoc(Assistant::Command command, QString accessToken)
{
    const BotConversation::Target target = directTarget(accessToken);
    const BotConversation::Reply reply = memoReply(accessToken);
    co_await BotConversation::handleCreateDoc(BotConversation::kakaoDirect(), command, reply, target);
}

QCoro::Task<void> KakaoDirectService::handleRegisterInvoice(Assistant::Command command, QString accessToken)
{
    const BotConversation::Target target = directTarget(accessToken);
    const BotConversation::Reply reply = memoReply(accessToken);
    co_await BotConversation::handleRegisterInvoice(BotConversation::kakaoDirect(), command, reply, target);
}

QCoro::Task<void> KakaoDirectService::sendToMyChat(QString accessToken, QString text)
{
    const Http::Request request = memoRequest(accessToken, text);
    const Http::Result result = co_await Http::send(request);
    requireAnswer(result);
    const int status = *result.status;
    if (status == 200)
        co_return;
    if (status == 401)
        throw AppError(u"401: 토큰 만료"_s);
    const QJsonDocument answer = QJsonDocument::fromJson(result.body);
    const std::optional<QString> message = member(answer.object(), u"msg"_s);
    throw AppError(u"카카오 API 오류: "_s + message.value_or(QString::number(status)));
}

QCoro::Task<void> KakaoDirectService::sendNotification(QString text)
{
    try {
        const std::optional<MessengerSettings> settings = co_await DbHelper::getMessengerSettings();
        if (!settings || !settings->kakao_direct_notify || settings->kakao_direct_access_token.isEmpty())
            co_return;
        QString failure;
        try {
            co_await sendToMyChat(settings->kakao_direct_access_token, text);
        } catch (const AppError& error) {
            failure = error.message();
        }
        if (failure.contains(u"401"_s) && !settings->kakao_direct_refresh_token.isEmpty())
            co_await refreshTokens(); // fails: the notice is dropped
    } catch (...) {
        // Every failure ends here.
    }
}

QCoro::Task<void> KakaoDirectService::testSend(QString accessToken)
{
    const QString text = u"✅ ZelvoAI,vada 연결 테스트 성공!\n카카오톡 직접 연결이 작동합니다."_s;
    co_await sendToMyChat(accessToken, text);
}

QCoro::Task<KakaoDirectService::Tokens> KakaoDirectService::refreshTokens()
{
    throw AppError(u"토큰 갱신 미지원: 앱에서 새 토큰을 재입력하세요."_s);
    co_return Tokens{};
}

QString KakaoDirectService::buildAuthUrl(const QString& clientId)
{
    // The client id is encoded as a query value, so a typed "&", "=", "#" or "+" cannot add or change a field
    // of the request, as it could when inserted unencoded.
    QUrlQuery query;
    query.addQueryItem(u"client_id"_s, QString::fromLatin1(QUrl::toPercentEncoding(clientId)));
    query.addQueryItem(u"redirect_uri"_s, redirectUri);
    query.addQueryItem(u"response_type"_s, u"code"_s);
    query.addQueryItem(u"scope"_s, u"talk_message"_s);
    QUrl url(Endpoints::kakaoAuth() + u"/oauth/authorize"_s);
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

QCoro::Task<KakaoDirectService::Tokens> KakaoDirectService::exchangeCode(QString code, QString clientId)
{
    const Http::Request request = tokenRequest(code, clientId);
    const Http::Result result = co_await Http::send(request);
    requireAnswer(result);
    // The answer is read before its status is looked at.
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(result.body, &error);
    if (error.error != QJsonParseError::NoError)
        throw AppError(u"토큰 응답을 JSON으로 해석할 수 없습니다: "_s + error.errorString());
    if (!json.isObject())
        throw AppError(u"토큰 응답이 JSON 객체가 아닙니다."_s);
    const QJsonObject body = json.object();
    const int status = *result.status;
    if (status == 200) {
        const QJsonValue access = body.value(u"access_token"_s);
        if (!access.isString())
            throw AppError(u"토큰 발급 실패: access_token이 없습니다."_s);
        Tokens tokens;
        tokens.accessToken = access.toString();
        tokens.refreshToken = member(body, u"refresh_token"_s).value_or(QString());
        co_return tokens;
    }
    const QString reason =
        member(body, u"error_description"_s).value_or(member(body, u"error"_s).value_or(QString::number(status)));
    throw AppError(u"토큰 발급 실패: "_s + reason);
}

bool KakaoDirectService::openBrowser(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http"_s && scheme != u"https"_s) || url.host().isEmpty())
        return false;
    return QDesktopServices::openUrl(url);
}
