// A scripted HTTP/1.1 server on 127.0.0.1 for tests of the network services: it records every request and
// answers from a script, or from a handler that looks at the request.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpServer>

#include <functional>

class QTcpSocket;

namespace Fakes {

struct Request {
    QByteArray method, path, body;
    QList<QPair<QByteArray, QByteArray>> headers;

    // The value of a header, names compared without case; empty when absent.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
};

// What the server does with one request.
struct Answer {
    int status = 200;
    QByteArray body;
    enum Kind { Reply, Hang, Drop, Hold, Stream } kind = Reply;
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers = {}; // further headers of the answer
};
// Keeps the connection open and never answers.
Answer hang();
// Closes the connection without a word.
Answer drop();
// Keeps the request waiting until ScriptedHttpServer::answerHeld().
Answer hold();
// Answers with the status and the first bytes of an endless body; ScriptedHttpServer::writeStream() sends more.
Answer stream(int status, const QByteArray& firstBytes, const QByteArray& contentType = "text/event-stream");
// An OpenAI-compatible chat completion whose message is content, as a fake AI provider answers.
Answer openAiAnswer(const QString& content);

class ScriptedHttpServer : public QObject {
public:
    bool start();
    QString url() const;
    quint16 port() const;
    // Answers the next requests in this order; once the script is used up, the last answer again.
    void script(QList<Answer> answers);
    // Answers every request through the handler instead of the script.
    void setHandler(std::function<Answer(const Request&)> handler);
    // Answers the oldest request that a hold() left waiting; false when none waits.
    bool answerHeld(const Answer& answer);
    qsizetype heldCount() const { return m_held.size(); }
    // Sends more of the newest open stream's body; false when no stream is open.
    bool writeStream(const QByteArray& bytes);
    // Ends every open stream.
    void closeStreams();

    QList<Request> requests;

private:
    void serve(QTcpSocket* socket);
    static void reply(QTcpSocket* socket, const Answer& answer);

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<Answer> m_script;
    qsizetype m_next = 0;
    std::function<Answer(const Request&)> m_handler;
    QList<QPointer<QTcpSocket>> m_held;
    QList<QPointer<QTcpSocket>> m_streams;
};

} // namespace Fakes

Q_DECLARE_METATYPE(Fakes::Answer)
