#pragma once

#include <QObject>

#include <memory>

class QLocalServer;
class ProcessLock;

// One running copy per database: a lock file beside the database and a local socket. The first copy holds the lock
// and listens; a later one finds the lock held, asks the first to come to the front and ends. A lock left by a copy
// that crashed is taken over: the system drops a lock with the process that held it.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        Primary,   // this copy holds the lock and listens
        Secondary, // another live copy holds it
        Unguarded, // the lock could not be made (no folder, no rights): run without the guard
    };

    explicit SingleInstance(const QString& databasePath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock; a primary copy then listens once listen() is called, which may wait until its window shows.
    Claim claim();
    void listen();
    // As a later copy: tells the first one to come to the front; false when it did not answer in time.
    bool activatePrimary(int timeoutMs = 3000);

    QString lockFilePath() const { return m_lockPath; }
    QString serverName() const { return m_serverName; }

signals:
    // Another copy was started and asks this one to show its window.
    void activationRequested();

private:
    void onConnection();

    QString m_lockPath;
    QString m_serverName;
    std::unique_ptr<ProcessLock> m_lock;
    QLocalServer* m_server = nullptr;
    bool m_primary = false;
};
