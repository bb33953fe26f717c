#pragma once

#include <QLockFile>
#include <QObject>

class QLocalServer;

// One running copy per database: a lock file beside the database and a local socket. The first copy holds the lock
// and listens; a later one finds the lock held, asks the first to come to the front and ends. A lock left by a copy
// that crashed is taken over (QLockFile sees that its process is gone).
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

    Claim claim();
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
    QLockFile m_lock;
    QLocalServer* m_server = nullptr;
};
