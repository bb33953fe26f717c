#include "services/messengers/guarded_tcp_server.h"

#include <QTcpSocket>
#include <QTimer>

GuardedTcpServer::GuardedTcpServer(qint64 maxRequestBytes, std::chrono::milliseconds readTimeout, QObject* parent)
    : QTcpServer(parent), m_maxRequestBytes(maxRequestBytes), m_readTimeout(readTimeout)
{
}

void GuardedTcpServer::incomingConnection(qintptr handle)
{
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    // The time a request may take, restarted by every answer; trickled bytes do not extend it.
    auto* deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, socket, [socket] { socket->abort(); });
    deadline->start(m_readTimeout);

    // Bytes received since the last answer. Connected before the HTTP server's own reader, so an oversize request
    // is discarded before the server buffers it.
    auto received = std::make_shared<qint64>(0);
    auto refused = std::make_shared<bool>(false);
    const qint64 limit = m_maxRequestBytes;
    connect(socket, &QTcpSocket::readyRead, socket, [socket, received, refused, limit] {
        if (*refused) {
            socket->readAll();
            return;
        }
        *received += socket->bytesAvailable();
        if (*received <= limit)
            return;
        *refused = true;
        socket->readAll();
        // Closing at once while the client still sends would reset the connection and lose the answer: the rest
        // is read and dropped until the deadline closes the connection.
        socket->write("HTTP/1.1 413 Payload Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    });
    const auto timeout = m_readTimeout;
    connect(socket, &QTcpSocket::bytesWritten, socket, [received, refused, deadline, timeout] {
        if (*refused)
            return;
        *received = 0;
        deadline->start(timeout);
    });
    addPendingConnection(socket);
}
