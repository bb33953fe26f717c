/*
 * Runs a Telegram bot by asking the Bot API for new updates on a timer and passing the texts of
 * the one configured chat to the shared bot conversation. start() creates the timer, and each tick
 * enters poll(), which reads the settings, fetches a batch and takes its updates one by one
 * through processUpdate() and handleText(); replies leave through send(). The state in the unnamed
 * namespace has no lock, so the calls must come from one thread. findChat() and sendTestMessage()
 * work beside this loop, leave its offset alone and report failures by throwing, while poll() and
 * send() swallow theirs.
 */
#include "services/messengers/telegram_service.h"

#include "core/endpoints.h"
#include "core/errors.h"
#include "core/utils.h"
#include "db/db_helper.h"
#include "services/http_client.h"
#include "services/messengers/bot_conversation.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>

#include <optional>

using namespace Qt::Literals::StringLiterals;

std::function<void()> TelegramService::onDocCreated;
std::function<void()> TelegramService::onInvoiceRegistered;

namespace {
bool running = false;
bool polling = false; // a poll, with the handling of its batch, is under way
qint64 offset = 0;    // the next update id wanted, only ever raised; in memory only
// Becomes null by itself when the application object deletes the timer as its child, so stop()
// cannot delete it a second time.
QPointer<QTimer> timer;

// The Bot API address of a method. The token goes into the path encoded, so no character of it can change the
// request; it never appears in any text the service shows or keeps.
QUrl apiUrl(const QString& botToken, const QString& method)
{
    // Only ":" is left as it is: the token "12:a/b" gives the path "/bot12:a%2Fb/getUpdates", so
    // its slash does not start a new path segment.
    return QUrl(Endpoints::telegramApi() + u"/bot"_s + QString::fromLatin1(QUrl::toPercentEncoding(botToken, ":")) +
                u"/"_s + method);
}

Http::Request getUpdatesRequest(const QString& botToken)
{
    Http::Request request;
    request.method = "GET";
    request.url = apiUrl(botToken, u"getUpdates"_s);
    // With timeout=0 the server answers at once instead of holding the request open; what exceeds
    // ten updates is left for the next poll.
    request.url.setQuery(u"offset=%1&timeout=0&limit=10"_s.arg(offset));
    request.timeout = TelegramService::timing().pollTimeout;
    return request;
}

Http::Request sendMessageRequest(const QString& botToken, const QString& chatId, const QString& text)
{
    Http::Request request;
    request.method = "POST";
    request.url = apiUrl(botToken, u"sendMessage"_s);
    request.headers.append(Http::Header("content-type", "application/json"));
    request.body = Http::jsonObject({{"chat_id", Http::jsonString(chatId)}, {"text", Http::jsonString(text)}});
    request.timeout = TelegramService::timing().sendTimeout;
    return request;
}

BotConversation::Reply replyTo(const QString& chatId, const QString& botToken)
{
    // Both strings are captured by value because the reply is called after this function has
    // returned.
    return [chatId, botToken](QString text) { return TelegramService::send(botToken, chatId, text); };
}

BotConversation::Target targetFor(const QString& chatId, const QString& botToken)
{
    BotConversation::Target target;
    // The settings argument is ignored: replies go to the chat and token this target was made for.
    target.makeReply = [chatId, botToken](const MessengerSettings*) { return replyTo(chatId, botToken); };
    // Addresses are handed over instead of copies, so a callback assigned after the target was
    // made is still the one found there.
    target.onDocCreated = &TelegramService::onDocCreated;
    target.onInvoiceRegistered = &TelegramService::onInvoiceRegistered;
    return target;
}

// Clears the poll flag however the poll ends.
struct PollGuard {
    PollGuard() { polling = true; }
    ~PollGuard() { polling = false; }
    // A copy would clear the flag in its own destructor while the poll is still going on.
    PollGuard(const PollGuard&) = delete;
    PollGuard& operator=(const PollGuard&) = delete;
};

// Returns early on any answer it cannot use; the offset is then unchanged, so the next tick asks
// for the same updates again.
QCoro::Task<void> pollOnce()
{
    const std::optional<MessengerSettings> found = co_await DbHelper::getMessengerSettings();
    if (!found || !found->telegram_enabled || found->telegram_bot_token.isEmpty())
        co_return;
    // The whole batch is handled with this copy; settings saved in the meantime take effect at the
    // next poll.
    const MessengerSettings settings = *found;

    const Http::Request request = getUpdatesRequest(settings.telegram_bot_token);
    const Http::Result result = co_await Http::send(request);
    // No status means that no HTTP answer came. An HTTP error code alone does not end the poll
    // here; the "ok" field decides below.
    if (!result.status)
        co_return;
    QJsonParseError error;
    const QJsonDocument body = QJsonDocument::fromJson(result.body, &error);
    if (error.error != QJsonParseError::NoError || !body.isObject())
        co_return;
    if (body.object().value(u"ok"_s) != QJsonValue(true))
        co_return;

    const QJsonArray updates = body.object().value(u"result"_s).toArray();
    for (const QJsonValue& element : updates) {
        const QJsonValue id = element.toObject().value(u"update_id"_s);
        // Without a numeric id the offset cannot be moved past the update, so the batch ends here.
        if (!id.isDouble())
            co_return;
        // An id below the offset was handed on already (or passed over): a server that sends it again, or a lower
        // one, is not obeyed twice, and the offset never moves back.
        const qint64 updateId = id.toInteger();
        // With the offset at 102, ids 100 and 101 are skipped, while 102 is handled and raises the
        // offset to 103.
        if (updateId < offset)
            continue;
        // Past this update before it is handled: a later poll never hands it on again.
        offset = updateId + 1;
        // Awaited one at a time, so messages are handled in order and the poll flag stays set
        // until the last one is done. If this throws, the rest of the batch is fetched again by
        // the next poll.
        co_await TelegramService::processUpdate(element.toObject(), settings);
    }
}
} // namespace

// Returned by reference, so a changed wait applies to every request built afterwards; the poll
// interval is read only in start().
TelegramService::Timing& TelegramService::timing()
{
    static Timing instance;
    return instance;
}

void TelegramService::start()
{
    if (running)
        return;
    running = true;
    timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(timing().pollInterval);
    QObject::connect(timer, &QTimer::timeout, [] { poll(); });
    timer->start();
    // The first poll does not wait for a tick. The returned task may be dropped, since a QCoro
    // task starts at once and runs on without its handle.
    poll();
}

// The offset is kept, so a later start() goes on after the last update taken.
void TelegramService::stop()
{
    if (timer) {
        timer->stop();
        delete timer;
    }
    running = false;
}

bool TelegramService::isRunning()
{
    return running;
}

namespace {
// The answer as a JSON object; what arrived instead fails with its own text, never with the token.
QJsonObject answerObject(const Http::Result& result, const QString& botToken)
{
    // An empty token is left out because replacing an empty string would insert the mask between
    // all characters of the text.
    auto hideToken = [&](QString text) {
        if (!botToken.isEmpty())
            text.replace(botToken, u"••••"_s);
        return text;
    };
    if (!result.status)
        throw PlatformError(hideToken(result.failure));
    QJsonParseError error;
    const QJsonDocument body = QJsonDocument::fromJson(result.body, &error);
    // Reports the status and the parser's message without quoting the body. A JSON object that
    // came with an HTTP error status is returned normally, so callers can read its "description".
    if (error.error != QJsonParseError::NoError)
        throw PlatformError(u"잘못된 응답 (HTTP %1): %2"_s.arg(*result.status).arg(error.errorString()));
    if (!body.isObject())
        throw PlatformError(u"잘못된 응답 (HTTP %1): JSON 객체가 아닙니다"_s.arg(*result.status));
    return body.object();
}

// Whole numbers are printed through a 64-bit integer, so -1001234567890 keeps all its digits and
// gets no exponent. Any other type gives an empty text, which findChat() treats as no id.
QString idText(const QJsonValue& id)
{
    if (id.isString())
        return id.toString();
    if (id.isDouble())
        return QString::number(id.toInteger());
    return {};
}

// The order of the keys is their precedence; a missing, non-text or empty value moves on to the
// next key.
QString firstNonEmpty(const QJsonObject& object, const QStringList& keys, const QString& fallback)
{
    for (const QString& key : keys) {
        const QString value = object.value(key).toString();
        if (!value.isEmpty())
            return value;
    }
    return fallback;
}
} // namespace

QCoro::Task<TelegramService::ChatLookup> TelegramService::findChat(QString botToken)
{
    Http::Request request;
    request.method = "GET";
    request.url = apiUrl(botToken, u"getUpdates"_s);
    request.url.setQuery(u"limit=20"_s);
    request.timeout = timing().lookupTimeout;
    const Http::Result result = co_await Http::send(request);
    const QJsonObject answer = answerObject(result, botToken);

    ChatLookup lookup;
    if (answer.value(u"ok"_s) != QJsonValue(true)) {
        lookup.outcome = ChatLookup::Outcome::Refused;
        lookup.description = answer.value(u"description"_s).toString();
        co_return lookup;
    }
    const QJsonArray updates = answer.value(u"result"_s).toArray();
    if (updates.isEmpty()) {
        lookup.outcome = ChatLookup::Outcome::NoUpdates;
        co_return lookup;
    }
    // Set before the search, so it remains the outcome when no update holds a usable chat.
    lookup.outcome = ChatLookup::Outcome::NoChat;
    // Updates arrive in ascending order, so walking backwards finds the newest chat first.
    for (qsizetype i = updates.size() - 1; i >= 0; --i) {
        const QJsonObject update = updates.at(i).toObject();
        // A missing level turns into an empty object, so the chain needs no check at each step; a
        // button press carries its chat inside "callback_query".
        QJsonValue chatValue = update.value(u"message"_s).toObject().value(u"chat"_s);
        if (!chatValue.isObject())
            chatValue = update.value(u"callback_query"_s).toObject().value(u"message"_s).toObject().value(u"chat"_s);
        if (!chatValue.isObject())
            continue;
        const QJsonObject chat = chatValue.toObject();
        const QString type = chat.value(u"type"_s).toString();
        const QString id = idText(chat.value(u"id"_s));
        if (id.isEmpty())
            continue;
        // Other types, such as channels, are passed over and the search goes on to older updates.
        if (type == u"private"_s || type == u"group"_s || type == u"supergroup"_s) {
            lookup.outcome = ChatLookup::Outcome::Found;
            lookup.chatId = id;
            lookup.name = firstNonEmpty(chat, {u"first_name"_s, u"title"_s}, id);
            break;
        }
    }
    co_return lookup;
}

QString TelegramService::testMessageText()
{
    return u"✅ [ZelvoAI,vada] 텔레그램 연결 테스트 성공!"_s;
}

QCoro::Task<TelegramService::Verdict> TelegramService::sendTestMessage(QString botToken, QString chatId)
{
    Http::Request request = sendMessageRequest(botToken, chatId, testMessageText());
    // Replaces the ordinary send timeout that sendMessageRequest() has just filled in.
    request.timeout = timing().testTimeout;
    const Http::Result result = co_await Http::send(request);
    const QJsonObject answer = answerObject(result, botToken);
    Verdict verdict;
    verdict.ok = answer.value(u"ok"_s) == QJsonValue(true);
    if (!verdict.ok)
        verdict.description = answer.value(u"description"_s).toString();
    co_return verdict;
}

QCoro::Task<void> TelegramService::poll()
{
    // The timer does not wait for a poll; a tick that comes while one is under way is skipped.
    if (polling)
        co_return;
    // Made only after the check above, so a skipped tick does not clear the flag of the poll that
    // is running. Nothing is awaited between check and guard, so two ticks cannot both get
    // through.
    PollGuard guard;
    try {
        co_await pollOnce();
    } catch (...) {
        // Any failure ends this poll silently; the next tick tries again.
    }
}

QCoro::Task<void> TelegramService::processUpdate(QJsonObject update, MessengerSettings settings)
{
    const QJsonValue message = update.value(u"message"_s);
    if (!message.isObject())
        co_return;
    const QJsonValue text = message.toObject().value(u"text"_s);
    const QJsonValue chat = message.toObject().value(u"chat"_s).toObject().value(u"id"_s);
    // Updates without a text, such as photos or stickers, end here without a reply.
    if (!text.isString() || !chat.isDouble() || text.toString().isEmpty())
        co_return;
    const QString chatId = QString::number(chat.toInteger());

    // The ids are compared as text: chat 12345 matches only the setting "12345". While no chat id
    // is configured, every sender gets the refusal.
    if (settings.telegram_chat_id.isEmpty() || settings.telegram_chat_id != chatId) {
        const QString refusal = u"⚠️ 인증되지 않은 사용자입니다."_s;
        co_await send(settings.telegram_bot_token, chatId, refusal);
        co_return;
    }
    const QString trimmed = text.toString().trimmed();
    co_await handleText(trimmed, chatId, settings.telegram_bot_token);
}

// The parameters are taken by value so that they live in the coroutine and outlast its
// suspensions.
QCoro::Task<void> TelegramService::handleText(QString text, QString chatId, QString botToken)
{
    BotConversation::Target target = targetFor(chatId, botToken);
    co_await BotConversation::handle(BotConversation::telegram(), text, std::move(target));
}

// Enters the conversation at the document step with a command that is already worked out,
// bypassing handleText(). The target and reply are locals of the coroutine, so they last until the
// awaited step ends.
QCoro::Task<void> TelegramService::handleCreateDoc(Assistant::Command command, QString chatId, QString botToken)
{
    const BotConversation::Target target = targetFor(chatId, botToken);
    const BotConversation::Reply reply = replyTo(chatId, botToken);
    co_await BotConversation::handleCreateDoc(BotConversation::telegram(), command, reply, target);
}

QCoro::Task<void> TelegramService::handleRegisterInvoice(Assistant::Command command, QString chatId, QString botToken)
{
    const BotConversation::Target target = targetFor(chatId, botToken);
    const BotConversation::Reply reply = replyTo(chatId, botToken);
    co_await BotConversation::handleRegisterInvoice(BotConversation::telegram(), command, reply, target);
}

QCoro::Task<void> TelegramService::send(QString botToken, QString chatId, QString text)
{
    try {
        const Http::Request request = sendMessageRequest(botToken, chatId, text);
        // Awaited inside the try block because a failure of the request surfaces only at the
        // await; a lost reply therefore does not break off the batch in pollOnce().
        co_await Http::send(request);
    } catch (...) {
        // Every failure and every answer is ignored.
    }
}

// 1234567 becomes "1,234,567".
QString TelegramService::fmt(qint64 amount)
{
    return fmtNum(amount);
}
