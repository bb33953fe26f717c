/*
 * Holds one server-sent event stream open to the relay and turns each message event into a bot
 * conversation whose answers are posted back. Bytes pass from onData through feed and onLine to
 * processEvent and handleMessage. The stream's progress lives in one State without a lock, so its
 * callers belong on one thread. A lost stream is opened again after a delay, while stop, a 401 or
 * settings that switch the channel off end the run until the next start.
 */
#include "services/messengers/kakao_channel_service.h"

#include "core/endpoints.h"
#include "core/errors.h"
#include "db/db_helper.h"
#include "services/http_client.h"
#include "services/messengers/bot_conversation.h"
#include "services/messengers/kakao_direct_service.h"
#include "services/messengers/kakao_play_mcp_service.h"

#include <QCoroFuture>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

std::function<void()> KakaoChannelService::onDocCreated;
std::function<void()> KakaoChannelService::onInvoiceRegistered;

namespace {

// The one stream being read, with what belongs to it.
struct State {
    bool isRunning = false;
    // Raised by every start and stop, so a connect still reading the settings from before does not go on.
    quint64 epoch = 0;
    QPointer<QNetworkReply> stream;
    bool streaming = false; // the relay answered 200 and its lines are read
    QPointer<QTimer> reconnectTimer;
    QString eventName;
    QString eventData;
    QString partialLine;
    bool lastWasCarriageReturn = false;
    // Keeps the first bytes of a character cut by a read, so a three-byte Hangul syllable arriving
    // as two bytes and one is still decoded whole.
    QStringDecoder decoder{QStringDecoder::Utf8};
};

State& state()
{
    static State value;
    return value;
}

void closeStream()
{
    State& s = state();
    if (QNetworkReply* reply = s.stream) {
        s.stream = nullptr;
        // Its signals must not reach the state of the next stream.
        reply->disconnect();
        // Aborting emits finished synchronously; with the signals cut and the pointer cleared
        // first, it cannot schedule a reconnect from here.
        reply->abort();
        reply->deleteLater();
    }
    s.streaming = false;
}

// Runs once per accepted stream, so half a line left by a broken one is not joined to the first
// line of the next.
void resetEvent()
{
    State& s = state();
    s.eventName.clear();
    s.eventData.clear();
    s.partialLine.clear();
    s.lastWasCarriageReturn = false;
    s.decoder.resetState();
}

// Splits decoded text into lines ending at LF, CR or CRLF, also when the pair arrives in two pieces.
void feed(const QString& text)
{
    State& s = state();
    for (const QChar ch : text) {
        if (ch == u'\n') {
            // The CR already delivered this line. After "event: message" with CR LF, taking the LF
            // for a second, empty line would clear the name, and processEvent would drop the data
            // that follows as nameless.
            if (!s.lastWasCarriageReturn)
                KakaoChannelService::onLine(std::exchange(s.partialLine, QString()));
            s.lastWasCarriageReturn = false;
        } else if (ch == u'\r') {
            KakaoChannelService::onLine(std::exchange(s.partialLine, QString()));
            s.lastWasCarriageReturn = true;
        } else {
            s.partialLine.append(ch);
            s.lastWasCarriageReturn = false;
        }
    }
}

// Called for new headers and again before every read, since either signal may come first; once the
// stream is accepted, further calls do nothing.
void onStatus(QNetworkReply* reply)
{
    State& s = state();
    if (reply != s.stream || s.streaming)
        return;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return;
    if (status.toInt() == 401) {
        // A refused token is not tried again until the service is started anew.
        s.isRunning = false;
        closeStream();
        return;
    }
    if (status.toInt() != 200) {
        closeStream();
        KakaoChannelService::scheduleReconnect();
        return;
    }
    s.streaming = true;
    resetEvent();
}

void onData(QNetworkReply* reply)
{
    State& s = state();
    if (reply != s.stream)
        return;
    onStatus(reply);
    // onStatus may just have closed the stream, so both conditions are checked anew before
    // reading.
    if (reply != s.stream || !s.streaming)
        return;
    feed(s.decoder.decode(reply->readAll()));
}

void onFinished(QNetworkReply* reply)
{
    State& s = state();
    if (reply != s.stream)
        return;
    // Takes in the status and the bytes that came with the end, before closing discards them.
    onData(reply);
    if (reply != s.stream)
        return; // already handled: 401 or another status
    closeStream();
    KakaoChannelService::scheduleReconnect();
}

QString textOf(const QJsonValue& value)
{
    return value.isString() ? value.toString() : QString();
}

} // namespace

KakaoChannelService::Timing& KakaoChannelService::timing()
{
    static Timing value;
    return value;
}

void KakaoChannelService::start()
{
    State& s = state();
    if (s.isRunning)
        return;
    s.isRunning = true;
    ++s.epoch;
    connect();
}

void KakaoChannelService::stop()
{
    State& s = state();
    s.isRunning = false;
    // A settings read under way sees the changed number and ends; conversations already begun are
    // not cancelled here.
    ++s.epoch;
    if (s.reconnectTimer) {
        s.reconnectTimer->stop();
        s.reconnectTimer->deleteLater();
        s.reconnectTimer = nullptr;
    }
    closeStream();
}

bool KakaoChannelService::isRunning()
{
    return state().isRunning;
}

QCoro::Task<void> KakaoChannelService::connect()
{
    State& s = state();
    if (!s.isRunning)
        co_return;
    // isRunning alone cannot reveal a stop and start during the read: the flag is true again, but
    // the epoch has gone from, say, 4 to 6, so the old attempt ends and only the new one connects.
    const quint64 epoch = s.epoch;
    std::optional<MessengerSettings> settings;
    try {
        settings = co_await DbHelper::getMessengerSettings();
    } catch (const AppError&) {
        // An unreadable database is tried again like an unreachable relay.
        if (epoch == s.epoch)
            scheduleReconnect();
        co_return;
    }
    if (!s.isRunning || epoch != s.epoch)
        co_return;
    // Ends the run rather than retrying, so settings changed later take effect only after another
    // start.
    if (!settings || !settings->kakao_enabled || settings->kakao_relay_token.isEmpty()) {
        s.isRunning = false;
        co_return;
    }

    closeStream();
    QNetworkRequest request(QUrl(base(settings->kakao_relay_url) + u"/v1/events"_s));
    request.setRawHeader("Authorization", "Bearer " + settings->kakao_relay_token.toUtf8());
    request.setRawHeader("Accept", "text/event-stream");
    request.setRawHeader("Cache-Control", "no-cache");
    if (!request.url().isValid() || request.url().scheme().isEmpty()) {
        scheduleReconnect();
        co_return;
    }
    QNetworkReply* reply = Http::manager().get(request);
    s.stream = reply;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply] { onStatus(reply); });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply] { onData(reply); });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply] { onFinished(reply); });
}

void KakaoChannelService::scheduleReconnect()
{
    State& s = state();
    if (!s.isRunning)
        return;
    closeStream();
    // A pending timer is replaced, so calling this twice leaves one attempt due, counted from the
    // later call.
    if (s.reconnectTimer) {
        s.reconnectTimer->stop();
        s.reconnectTimer->deleteLater();
    }
    auto* timer = new QTimer;
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        timer->deleteLater();
        // Clears only its own entry, so that a newer timer stays within reach of stop.
        if (state().reconnectTimer == timer)
            state().reconnectTimer = nullptr;
        connect();
    });
    s.reconnectTimer = timer;
    timer->start(timing().reconnectDelay);
}

QString KakaoChannelService::base(const QString& relayUrl)
{
    QString address = relayUrl.trimmed();
    if (address.isEmpty())
        address = Endpoints::relayUrl();
    // One slash goes, so "host/" and "host" both lead to "host/v1/events", while "host//" keeps
    // one.
    if (address.endsWith(u'/'))
        address.chop(1);
    return address;
}

// A blank line completes the event. Lines with other prefixes, such as the colon comments that
// keep a stream alive, are ignored.
void KakaoChannelService::onLine(const QString& line)
{
    State& s = state();
    if (line.startsWith(u"event:"_s)) {
        s.eventName = line.mid(6).trimmed();
    } else if (line.startsWith(u"data:"_s)) {
        // A later data line replaces the earlier one.
        s.eventData = line.mid(5).trimmed();
    } else if (line.isEmpty()) {
        const QString name = std::exchange(s.eventName, QString());
        const QString data = std::exchange(s.eventData, QString());
        if (!data.isEmpty())
            processEvent(name, data);
    }
}

void KakaoChannelService::processEvent(const QString& name, const QString& data)
{
    if (name != u"message"_s)
        return;
    const QJsonDocument json = QJsonDocument::fromJson(data.toUtf8());
    if (!json.isObject())
        return;
    // The task is not awaited: reading goes on, and several messages may be in conversation at the
    // same time.
    handleMessage(json.object());
}

QCoro::Task<void> KakaoChannelService::handleMessage(QJsonObject payload)
{
    const QJsonValue id = payload.value(u"id"_s);
    if (!id.isString())
        co_return;
    const QString messageId = id.toString();

    QJsonObject request;
    // The payload is accepted as an object or as a string holding that object's JSON. Absent or of
    // another type, it leaves the request empty, and the message ends at the utterance check.
    const QJsonValue kakaoPayload = payload.value(u"kakaoPayload"_s);
    if (kakaoPayload.isObject()) {
        request = kakaoPayload.toObject();
    } else if (kakaoPayload.isString() && !kakaoPayload.toString().isEmpty()) {
        const QJsonDocument decoded = QJsonDocument::fromJson(kakaoPayload.toString().toUtf8());
        if (!decoded.isObject())
            co_return;
        request = decoded.object();
    }
    const QString utterance = textOf(request.value(u"userRequest"_s).toObject().value(u"utterance"_s));
    if (utterance.isEmpty())
        co_return;

    BotConversation::Target target;
    target.makeReply = [messageId](const MessengerSettings* settings) -> BotConversation::Reply {
        // Address and token are copied out of the settings, so the reply function no longer
        // depends on that pointer and keeps using the relay these settings named.
        const QString relayBase = base(settings->kakao_relay_url);
        const QString token = settings->kakao_relay_token;
        return [relayBase, token, messageId](QString text) { return reply(relayBase, token, messageId, text); };
    };
    target.onDocCreated = &onDocCreated;
    target.onInvoiceRegistered = &onInvoiceRegistered;
    target.playMcpNotice = [](const QString& text) { KakaoPlayMcpService::sendNotification(text); };
    try {
        co_await BotConversation::handle(BotConversation::kakaoChannel(), utterance, target);
    } catch (...) {
        // Unreadable settings: the message is dropped without a reply.
    }
}

QCoro::Task<void> KakaoChannelService::reply(QString base, QString relayToken, QString messageId, QString text)
{
    Http::Request request;
    request.method = "POST";
    request.url = QUrl(base + u"/vobrix/reply"_s);
    request.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + relayToken.toUtf8()}};
    // skillResponse already yields JSON, so it goes in as a nested object; only the id needs
    // quoting.
    request.body = "{\"messageId\":" + Http::jsonString(messageId) +
                   ",\"response\":" + KakaoDirectService::skillResponse(text) + "}";
    request.timeout = timing().replyTimeout;
    // Every answer and every failure of the relay is ignored.
    co_await Http::send(request);
}
