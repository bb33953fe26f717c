/*
 * Plays an HTTP server on the loopback interface, giving prepared answers to whatever a client
 * sends. start() listens and routes incoming bytes to serve(), which collects a whole request,
 * records it and picks the answer from the handler or the script. The answer's kind then decides
 * the socket's fate: replied to and closed, left silent, or kept in m_held or m_streams until the
 * test calls answerHeld(), writeStream() or closeStreams(). It all runs on signals, so an event
 * loop has to turn while a client waits.
 */
#include "fakes/fake_http_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>

using namespace Qt::Literals::StringLiterals;

namespace Fakes {

QByteArray Request::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

bool Request::hasHeader(const QByteArray& name) const
{
    for (const auto& header : headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

Answer stream(int status, const QByteArray& firstBytes, const QByteArray& contentType)
{
    return {status, firstBytes, Answer::Stream, contentType};
}

Answer hang()
{
    return {0, {}, Answer::Hang};
}

Answer drop()
{
    return {0, {}, Answer::Drop};
}

Answer hold()
{
    return {0, {}, Answer::Hold};
}

Answer openAiAnswer(const QString& content)
{
    const QJsonObject message{{u"role"_s, u"assistant"_s}, {u"content"_s, content}};
    const QJsonObject body{{u"choices"_s, QJsonArray{QJsonObject{{u"message"_s, message}}}}};
    return {200, QJsonDocument(body).toJson(QJsonDocument::Compact)};
}

// Port 0 lets the system choose a free one, so url() and port() are meaningful only after this has
// returned true.
bool ScriptedHttpServer::start()
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One signal can stand for several waiting connections, so the queue is emptied each time.
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                m_buffers.remove(socket);
                socket->deleteLater();
            });
        }
    });
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString ScriptedHttpServer::url() const
{
    return u"http://127.0.0.1:%1"_s.arg(m_server.serverPort());
}

quint16 ScriptedHttpServer::port() const
{
    return m_server.serverPort();
}

// Starts afresh with the first answer and forgets recorded requests. A handler set earlier stays
// and still goes before the script.
void ScriptedHttpServer::script(QList<Answer> answers)
{
    m_script = std::move(answers);
    m_next = 0;
    requests.clear();
}

void ScriptedHttpServer::setHandler(std::function<Answer(const Request&)> handler)
{
    m_handler = std::move(handler);
}

// Runs on every readyRead, and a request may come in pieces, so the bytes gather per socket until
// it is complete.
void ScriptedHttpServer::serve(QTcpSocket* socket)
{
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    Request request;
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    request.method = requestLine.value(0);
    request.path = requestLine.value(1);
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
        if (request.headers.last().first.compare("content-length", Qt::CaseInsensitive) == 0)
            length = request.headers.last().second.toLongLong();
    }
    // With the blank line at byte 80 and a Content-Length of 20, the request is whole at 80 + 4 +
    // 20 = 104 bytes. Before that nothing is recorded, and the headers are parsed again next time.
    if (buffer.size() < end + 4 + length)
        return;
    request.body = buffer.mid(end + 4, length);
    buffer.clear();
    requests.append(request);

    Answer answer;
    if (m_handler)
        answer = m_handler(request);
    else if (!m_script.isEmpty())
        answer = m_script.value(std::min(m_next++, m_script.size() - 1));
    if (answer.kind == Answer::Hang)
        return;
    if (answer.kind == Answer::Hold) {
        m_held.append(socket);
        return;
    }
    if (answer.kind == Answer::Stream) {
        // No Content-Length is sent, so the client sees the end of the body only when the
        // connection closes.
        socket->write("HTTP/1.1 " + QByteArray::number(answer.status) +
                      " Status\r\nContent-Type: " + answer.contentType + "\r\nConnection: close\r\n\r\n" + answer.body);
        m_streams.append(socket);
        return;
    }
    reply(socket, answer);
}

bool ScriptedHttpServer::writeStream(const QByteArray& bytes)
{
    // From the newest stream back, passing over closed ones; only one stream gets the bytes.
    for (qsizetype i = m_streams.size() - 1; i >= 0; --i) {
        const QPointer<QTcpSocket>& socket = m_streams.at(i);
        if (socket && socket->state() == QAbstractSocket::ConnectedState) {
            socket->write(bytes);
            return true;
        }
    }
    return false;
}

void ScriptedHttpServer::closeStreams()
{
    // The list is emptied first, so writeStream() finds no stream afterwards.
    for (const QPointer<QTcpSocket>& socket : std::exchange(m_streams, {}))
        if (socket)
            socket->disconnectFromHost();
}

bool ScriptedHttpServer::answerHeld(const Answer& answer)
{
    while (!m_held.isEmpty()) {
        // Oldest first. Sockets whose client has gone are dropped from the list without using up
        // the answer.
        const QPointer<QTcpSocket> socket = m_held.takeFirst();
        if (socket && socket->state() == QAbstractSocket::ConnectedState) {
            reply(socket, answer);
            return true;
        }
    }
    return false;
}

void ScriptedHttpServer::reply(QTcpSocket* socket, const Answer& answer)
{
    if (answer.kind == Answer::Reply) {
        QByteArray extra;
        for (const auto& [name, value] : answer.headers)
            extra += name + ": " + value + "\r\n";
        socket->write("HTTP/1.1 " + QByteArray::number(answer.status) + " Status\r\nContent-Type: " +
                      answer.contentType + "\r\nContent-Length: " + QByteArray::number(answer.body.size()) + "\r\n" +
                      extra + "Connection: close\r\n\r\n" + answer.body);
    }
    // Pending bytes are still sent before the close. For Drop nothing was written, so the client
    // sees a connection that ends without an answer.
    socket->disconnectFromHost();
}

} // namespace Fakes
