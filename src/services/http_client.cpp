/*
 * Runs one HTTP exchange as a coroutine and builds the texts that go into request bodies. send
 * starts a reply on the shared manager and hangs two guards on it, one for size and one for time.
 * A guard that trips marks the reply with a dynamic property and aborts it, which wakes the
 * waiting coroutine. The coroutine then reads the marks to choose between a limit's text, an HTTP
 * answer and a network failure. The JSON and form builders keep no state and can be called in any
 * order.
 */
#include "services/http_client.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {
// An HTTP error status is still an answer; Qt reports it as an error code of these ranges.
bool isHttpLevelError(QNetworkReply::NetworkError error)
{
    // A 404 falls in the content range and a 503 in the server range, so both keep their status
    // and body. ProtocolInvalidOperationError stands apart because Qt reports a 400 with it.
    return error == QNetworkReply::NoError || error == QNetworkReply::ProtocolInvalidOperationError ||
           (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
           (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

// Both guards end in abort(), which gives the reply the same error code either way; these property
// names tell the two cases apart afterwards.
const char* const tooLarge = "quorvanTooLarge";
const char* const timedOut = "quorvanTimedOut";
} // namespace

namespace Http {

QByteArray Result::header(const QByteArray& name) const
{
    // When a header is repeated, the first one received wins.
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

QNetworkAccessManager& manager()
{
    // The application owns the manager and deletes it; QPointer then turns null, so a call under a
    // later application object makes a new one instead of using a dangling pointer.
    static QPointer<QNetworkAccessManager> instance;
    if (!instance)
        instance = new QNetworkAccessManager(QCoreApplication::instance());
    return *instance;
}

QCoro::Task<Result> send(Request request)
{
    QNetworkRequest networkRequest{request.url};
    for (const auto& [name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    QNetworkReply* reply = nullptr;
    if (request.method == "GET")
        reply = manager().get(networkRequest);
    else if (request.method == "POST")
        reply = manager().post(networkRequest, request.body);
    else
        reply = manager().sendCustomRequest(networkRequest, request.method, request.body);
    const qint64 cap = request.maxReplyBytes;
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, cap](qint64 received, qint64) {
        // received is the running total, not the last chunk. With the default cap of 8388608
        // bytes, an answer of exactly that size passes and one byte more aborts. The property
        // check keeps a further progress signal from aborting again.
        if (received > cap && !reply->property(tooLarge).toBool()) {
            reply->setProperty(tooLarge, true);
            reply->abort();
        }
    });
    // The limit covers the whole exchange, not only a silence: a server that trickles bytes is cut off too.
    QTimer::singleShot(request.timeout, reply, [reply] {
        // The mark has to be set before abort(), which emits finished at once and may resume the
        // coroutine that reads it.
        reply->setProperty(timedOut, true);
        reply->abort();
    });
    co_await reply;

    Result result;
    // The marks are tested before the status, because an aborted reply may already have received
    // its status line.
    if (reply->property(timedOut).toBool()) {
        result.timedOut = true;
        result.failure = timeoutText(request.timeout);
    } else if (reply->property(tooLarge).toBool()) {
        result.failure = u"응답이 너무 큽니다 (%1 MB 초과)"_s.arg(cap / (1024 * 1024));
    } else if (const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
               status.isValid() && isHttpLevelError(reply->error())) {
        // A 404 therefore comes back with status 404 and an empty failure. A connection lost
        // halfway through the body has a status attribute too, but its error is not an HTTP one,
        // so it ends below without a status.
        result.status = status.toInt();
        result.body = reply->readAll();
        for (const auto& [name, value] : reply->rawHeaderPairs())
            result.headers.append({name, value});
    } else {
        result.failure = reply->errorString();
    }
    // Deleted later, not here, since this code may be running inside one of the reply's own
    // signals.
    reply->deleteLater();
    co_return result;
}

QString timeoutText(std::chrono::milliseconds limit)
{
    // Dividing by 1000.0 keeps fractions: 60000 ms shows as 60, 1500 ms as 1.5.
    return u"응답 시간이 초과되었습니다 (%1초)"_s.arg(limit.count() / 1000.0);
}

QByteArray jsonString(const QString& text)
{
    // The text is wrapped in an array so that Qt does the escaping, then the brackets are cut off:
    // ["a\"b"] becomes "a\"b", quotes included.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

QByteArray jsonObject(std::initializer_list<std::pair<const char*, QByteArray>> members)
{
    QByteArray out = "{";
    for (const auto& [key, value] : members) {
        // A size above 1 means that a member already follows the brace. No members give {}.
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

QByteArray formEncode(const QList<std::pair<QString, QString>>& fields)
{
    const auto encode = [](const QString& text) {
        QByteArray out;
        for (const char c : text.toUtf8()) {
            // Made unsigned so that bytes from 0x80 up format as two hex digits: 가 becomes
            // %EA%B0%80. A line feed is padded from a to 0A.
            const auto byte = static_cast<unsigned char>(c);
            if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                byte == '*' || byte == '-' || byte == '.' || byte == '_')
                out += c;
            else if (byte == ' ')
                out += '+';
            else
                out += '%' + QByteArray::number(byte, 16).rightJustified(2, '0').toUpper();
        }
        return out;
    };
    // Names and values are encoded before joining, so an "&" or "=" inside a value becomes %26 or
    // %3D and cannot split a field.
    QByteArrayList pairs;
    for (const auto& [name, value] : fields)
        pairs << encode(name) + '=' + encode(value);
    return pairs.join('&');
}
} // namespace Http
