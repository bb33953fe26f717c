#pragma once

#include <QTcpServer>

#include <chrono>

// A listening socket that guards every connection before an HTTP server reads from it, for a server anyone on the
// network can reach: a request larger than the limit is answered 413 and the connection closed before its bytes
// pile up, and a connection that has not been answered within the read time-out (a slow, half-sent or idle
// request) is closed.
class GuardedTcpServer : public QTcpServer {
public:
    GuardedTcpServer(qint64 maxRequestBytes, std::chrono::milliseconds readTimeout, QObject* parent = nullptr);

protected:
    void incomingConnection(qintptr handle) override;

private:
    qint64 m_maxRequestBytes;
    std::chrono::milliseconds m_readTimeout;
};
