#include "services/messengers/guarded_tcp_server.h"

#include "platform/heap_release.h"

#include <QTcpSocket>
#include <QTimer>

#include <limits>

namespace {
// Freed request bytes worth handing back to the system, and the pause that gathers a flood's closings into one go.
constexpr qint64 releaseAfterBytes = 1024 * 1024;
constexpr std::chrono::milliseconds releaseDelay{500};
constexpr int backlog = 4096;
} // namespace

GuardedTcpServer::GuardedTcpServer(const Limits& limits, QObject* parent)
    : QTcpServer(parent), m_limits(limits), m_release(new QTimer(this))
{
    m_clock.start();
    m_release->setSingleShot(true);
    m_release->setInterval(releaseDelay);
    connect(m_release, &QTimer::timeout, this, [this] {
        m_freedSinceRelease = 0;
        HeapRelease::returnFreePages();
    });
    // The kernel's queue of connections not yet taken holds a flood's worth (as far as the system allows), so a
    // burst is taken in one go and sorted out here: beyond a full queue the kernel drops a handshake, and that
    // client, the health check or the chatbot among them, waits a second or more for its retry.
    setListenBacklogSize(backlog);
    setMaxPendingConnections(limits.connections);
}

GuardedTcpServer::~GuardedTcpServer()
{
    // The sockets go with the base class; they must not call back into members already gone.
    for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it)
        disconnect(it.key(), nullptr, this, nullptr);
}

void GuardedTcpServer::incomingConnection(qintptr handle)
{
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    while (connectionCount() >= m_limits.connections)
        closeLongestWaiting();

    Connection connection;
    // The time a request may take, restarted by every answer; trickled bytes do not extend it.
    connection.deadline = new QTimer(socket);
    connection.deadline->setSingleShot(true);
    connect(connection.deadline, &QTimer::timeout, this, [this, socket] { closeConnection(socket); });
    connection.deadline->start(m_limits.readTimeout);
    connection.waitingSince = m_clock.elapsed();
    connection.peer = socket->peerAddress();
    m_connections.insert(socket, connection);

    // Connected before the HTTP server's own reader, so bytes are counted, and an oversize request discarded,
    // before the server buffers them.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { received(socket); });
    connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { answered(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { forget(socket); });
    connect(socket, &QObject::destroyed, this, [this, socket] { forget(socket); });
    addPendingConnection(socket);
}

void GuardedTcpServer::received(QTcpSocket* socket)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end() || it->refused) {
        socket->readAll();
        return;
    }
    const qint64 arrived = socket->bytesAvailable();
    it->held += arrived;
    m_heldBytes += arrived;
    if (it->held > m_limits.requestBytes) {
        it->refused = true;
        socket->readAll();
        // Closing at once while the client still sends would reset the connection and lose the answer: the rest
        // is read and dropped until the deadline closes the connection. What the HTTP server already holds of
        // the request stays counted until then.
        socket->write("HTTP/1.1 413 Payload Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    }
    if (m_heldBytes > m_limits.heldBytes)
        closeLargestHolders(socket);
}

void GuardedTcpServer::answered(QTcpSocket* socket)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end() || it->refused)
        return;
    // The request is done with: the HTTP server has let go of its bytes.
    m_heldBytes -= it->held;
    scheduleRelease(it->held);
    it->held = 0;
    it->waitingSince = m_clock.elapsed();
    it->deadline->start(m_limits.readTimeout);
}

void GuardedTcpServer::forget(QTcpSocket* socket)
{
    const auto it = m_connections.constFind(socket);
    if (it == m_connections.cend())
        return;
    m_heldBytes -= it->held;
    scheduleRelease(it->held);
    m_connections.erase(it);
}

void GuardedTcpServer::closeConnection(QTcpSocket* socket)
{
    forget(socket);
    // The HTTP server deletes the socket, and with it the request it buffered, once it is disconnected.
    socket->abort();
}

void GuardedTcpServer::closeLongestWaiting()
{
    QHash<QHostAddress, int> perPeer;
    int most = 0;
    for (const Connection& connection : std::as_const(m_connections))
        most = std::max(most, ++perPeer[connection.peer]);
    QTcpSocket* oldest = nullptr;
    qint64 since = std::numeric_limits<qint64>::max();
    for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it) {
        if (perPeer.value(it->peer) == most && it->waitingSince < since) {
            since = it->waitingSince;
            oldest = it.key();
        }
    }
    if (oldest)
        closeConnection(oldest);
}

void GuardedTcpServer::closeLargestHolders(QTcpSocket* reader)
{
    while (m_heldBytes > m_limits.heldBytes && !m_connections.isEmpty()) {
        // The largest holder goes; among equals the reader, whose bytes are the newest.
        QTcpSocket* largest = nullptr;
        qint64 most = -1;
        for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it) {
            if (it->held > most || (it->held == most && it.key() == reader)) {
                most = it->held;
                largest = it.key();
            }
        }
        closeConnection(largest);
    }
}

void GuardedTcpServer::scheduleRelease(qint64 freed)
{
    m_freedSinceRelease += freed;
    if (m_freedSinceRelease >= releaseAfterBytes && !m_release->isActive())
        m_release->start();
}
