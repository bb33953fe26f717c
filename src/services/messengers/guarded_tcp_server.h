#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QTcpServer>

#include <chrono>

class QTcpSocket;
class QTimer;

// A listening socket that guards every connection before an HTTP server reads from it, for a server anyone on the
// network can reach. It bounds what strangers can make the process hold:
// - a request larger than the request limit is answered 413 and its further bytes are dropped;
// - the bytes of all unfinished requests together stay under the held limit: the connections holding the most are
//   closed first, so a flood of half-sent bodies cannot grow the heap, and small requests still get through;
// - at most the connection limit are open at once: a new one closes, of the address with the most connections,
//   the one that has waited longest for its request, so idle sockets cannot lock out the next client (or a
//   descriptor limit be reached), and a flood from one address cannot push out the others;
// - a connection that has not completed a request within the read time-out (slow, half-sent or idle) is closed.
// Closed connections give their buffers back, and the heap's free pages go back to the system after a flood.
class GuardedTcpServer : public QTcpServer {
public:
    struct Limits {
        qint64 requestBytes;                   // one request, head and body
        qint64 heldBytes;                      // all unfinished requests together
        int connections;                       // open at once
        std::chrono::milliseconds readTimeout; // to complete a request, from the connection or the last answer
    };

    explicit GuardedTcpServer(const Limits& limits, QObject* parent = nullptr);
    ~GuardedTcpServer() override;
    GuardedTcpServer(const GuardedTcpServer&) = delete;
    GuardedTcpServer& operator=(const GuardedTcpServer&) = delete;

    // The bytes of unfinished requests counted now, and the connections open.
    qint64 heldBytes() const { return m_heldBytes; }
    int connectionCount() const { return int(m_connections.size()); }

protected:
    void incomingConnection(qintptr handle) override;

private:
    struct Connection {
        QTimer* deadline = nullptr;
        QHostAddress peer;
        qint64 held = 0;         // bytes of the request under way
        qint64 waitingSince = 0; // when its request began to be awaited, on m_clock
        bool refused = false;    // answered 413: the rest is dropped until the deadline
    };

    void received(QTcpSocket* socket);
    void answered(QTcpSocket* socket);
    // Stops counting the connection; harmless for one already forgotten.
    void forget(QTcpSocket* socket);
    void closeConnection(QTcpSocket* socket);
    void closeLongestWaiting();
    void closeLargestHolders(QTcpSocket* reader);
    void scheduleRelease(qint64 freed);

    Limits m_limits;
    QHash<QTcpSocket*, Connection> m_connections;
    qint64 m_heldBytes = 0;
    qint64 m_freedSinceRelease = 0;
    QTimer* m_release;
    QElapsedTimer m_clock;
};
