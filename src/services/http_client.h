#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <initializer_list>
#include <optional>
#include <utility>

class QNetworkAccessManager;

// The HTTP exchange every network service shares: one manager for the process, a limit on the whole exchange and
// on the size of the answer, and JSON texts written by hand where the order of the keys matters.
namespace Http {
using Header = std::pair<QByteArray, QByteArray>;

struct Request {
    QByteArray method; // "GET" or "POST"
    QUrl url;
    QList<Header> headers;
    QByteArray body;
    std::chrono::milliseconds timeout{60000};
    qint64 maxReplyBytes = 8 * 1024 * 1024;
};

struct Result {
    std::optional<int> status; // none when no HTTP answer arrived
    bool timedOut = false;
    QString failure; // the network's text when no HTTP answer arrived
    QByteArray body;
    QList<Header> headers;

    // The answer's header, the name compared without case; empty when absent.
    QByteArray header(const QByteArray& name) const;
};

// One manager for the process: a manager made inside a coroutine would be freed while its reply still resumes it.
QNetworkAccessManager& manager();

// Never throws: what went wrong is in the result.
QCoro::Task<Result> send(Request request);

// The text of an exchange that ran out of time.
QString timeoutText(std::chrono::milliseconds limit);

QByteArray jsonString(const QString& text);
// Members in the order given; values are JSON texts already.
QByteArray jsonObject(std::initializer_list<std::pair<const char*, QByteArray>> members);
QByteArray jsonArray(const QList<QByteArray>& items);

// An application/x-www-form-urlencoded body: fields in the order given, "name=value" joined with "&"; letters,
// digits and "*-._" stay, a blank becomes "+", every other UTF-8 byte %XX.
QByteArray formEncode(const QList<std::pair<QString, QString>>& fields);
} // namespace Http
