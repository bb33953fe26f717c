#include "app/single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

using namespace Qt::Literals::StringLiterals;

namespace {
const QByteArray activateMessage = QByteArrayLiteral("activate\n");

QString lockPathFor(const QString& databasePath)
{
    return QDir::cleanPath(QFileInfo(databasePath).absoluteFilePath()) + u".lock"_s;
}

// One name per database file, short enough for a socket path.
QString serverNameFor(const QString& databasePath)
{
    const QByteArray key = QDir::cleanPath(QFileInfo(databasePath).absoluteFilePath()).toUtf8();
    return u"quorvan-"_s +
           QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
}
} // namespace

SingleInstance::SingleInstance(const QString& databasePath, QObject* parent)
    : QObject(parent), m_lockPath(lockPathFor(databasePath)), m_serverName(serverNameFor(databasePath)),
      m_lock(m_lockPath)
{
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
    m_lock.unlock();
}

SingleInstance::Claim SingleInstance::claim()
{
    QDir().mkpath(QFileInfo(m_lockPath).absolutePath());
    if (!m_lock.tryLock(0))
        return m_lock.error() == QLockFile::LockFailedError ? Claim::Secondary : Claim::Unguarded;

    m_server = new QLocalServer(this);
    // Only this user's processes may reach the socket.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
    if (!m_server->listen(m_serverName)) {
        // We hold the lock, so a socket of that name was left by a copy that crashed.
        QLocalServer::removeServer(m_serverName);
        if (!m_server->listen(m_serverName))
            qWarning("single instance: cannot listen on %s: %s", qPrintable(m_serverName),
                     qPrintable(m_server->errorString()));
    }
    return Claim::Primary;
}

void SingleInstance::onConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Only the one known line counts; anything longer or different is dropped with the connection.
            if (socket->bytesAvailable() > activateMessage.size() * 4) {
                socket->abort();
                return;
            }
            if (!socket->canReadLine())
                return;
            const QByteArray line = socket->readLine(activateMessage.size() + 1);
            socket->disconnectFromServer();
            if (line == activateMessage)
                emit activationRequested();
        });
    }
}

bool SingleInstance::activatePrimary(int timeoutMs)
{
    // The first copy takes the lock a moment before it listens: try again until the deadline.
    const QDeadlineTimer deadline(timeoutMs);
    while (true) {
        QLocalSocket socket;
        socket.connectToServer(m_serverName);
        if (socket.waitForConnected(int(std::max<qint64>(1, deadline.remainingTime())))) {
            socket.write(activateMessage);
            const bool sent = socket.waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime())));
            socket.disconnectFromServer();
            if (socket.state() != QLocalSocket::UnconnectedState)
                socket.waitForDisconnected(int(std::max<qint64>(1, deadline.remainingTime())));
            return sent;
        }
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
}
