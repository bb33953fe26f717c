#include "platform/single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#ifdef Q_OS_WIN
#include <QLockFile>
#else
#include <QCoreApplication>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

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

// The lock itself. On Unix an advisory lock on an open file: the kernel drops it when its process ends however it
// ends, and taking it writes nothing to disk first (QLockFile syncs the file, several milliseconds on every start).
class ProcessLock {
public:
    enum class Result { Taken, Held, Failed };

    explicit ProcessLock(const QString& path) : m_path(path) {}
    ~ProcessLock() { unlock(); }

#ifdef Q_OS_WIN
    Result tryLock()
    {
        if (m_lock.tryLock(0))
            return Result::Taken;
        return m_lock.error() == QLockFile::LockFailedError ? Result::Held : Result::Failed;
    }
    void unlock()
    {
        m_lock.unlock();
    }

private:
    QString m_path;
    QLockFile m_lock{m_path};
#else
    Result tryLock()
    {
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return Result::Failed;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const bool held = errno == EWOULDBLOCK;
            ::close(fd);
            return held ? Result::Held : Result::Failed;
        }
        // Who holds it, for a person looking at the folder. Written over the last holder's note and then cut to
        // length: emptying the file first frees its block, and a disk mounted with online discard waits for that.
        const QByteArray holder = QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                                  QCoreApplication::applicationName().toUtf8() + '\n';
        if (::pwrite(fd, holder.constData(), size_t(holder.size()), 0) != holder.size() ||
            ::ftruncate(fd, off_t(holder.size())) != 0) {
            // The lock holds without the note.
        }
        m_fd = fd;
        return Result::Taken;
    }
    void unlock()
    {
        if (m_fd < 0)
            return;
        ::close(m_fd);
        m_fd = -1;
    }

private:
    QString m_path;
    int m_fd = -1;
#endif
};

SingleInstance::SingleInstance(const QString& databasePath, QObject* parent)
    : QObject(parent), m_lockPath(lockPathFor(databasePath)), m_serverName(serverNameFor(databasePath)),
      m_lock(std::make_unique<ProcessLock>(m_lockPath))
{
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

SingleInstance::Claim SingleInstance::claim()
{
    QDir().mkpath(QFileInfo(m_lockPath).absolutePath());
    switch (m_lock->tryLock()) {
    case ProcessLock::Result::Taken:
        m_primary = true;
        return Claim::Primary;
    case ProcessLock::Result::Held:
        return Claim::Secondary;
    case ProcessLock::Result::Failed:
        break;
    }
    return Claim::Unguarded;
}

void SingleInstance::listen()
{
    if (!m_primary || m_server)
        return;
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
