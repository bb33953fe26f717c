#pragma once

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// One database file that could be restored: a backup in the backups folder or a file from elsewhere.
struct BackupInfo {
    QString path;
    QDateTime takenAt; // from the backup's name; the file's modification time for a file from elsewhere
    qint64 size = 0;
    qint64 invoiceCount = 0;
    qint64 documentCount = 0;
};

// Consistent copies of the database, taken on the database worker with VACUUM INTO, kept as
// "backups/invoices-yyyyMMdd-HHmmss-zzz.db" beside the database file (a counter added when that name is taken), the
// newest 30 of them; and the restore of such a copy in place of the database. Every copy is written beside its name
// and renamed when complete; a backup never takes the name of another. Process-wide state, static operations.
class BackupService {
public:
    static constexpr int keepCount = 30;
    static constexpr int newestUserVersion = 9;

    // The time that names a backup and decides whether one is due. Tests replace it; it is read on the calling
    // thread only.
    static std::function<QDateTime()>& clock();

    // The "backups" folder beside the database file.
    static QString backupsDir();
    // "invoices-20250301-093000-250.db" for 2025-03-01 09:30:00.250; "invoices-20250301-093000-250-2.db" for the
    // second one of that millisecond.
    static QString fileNameFor(const QDateTime& takenAt, int counter = 1);
    // The time a backup's file name carries (also the names without milliseconds of earlier versions); none for
    // any other name.
    static std::optional<QDateTime> takenAtOf(const QString& fileName);

    // Writes a backup now and keeps only the newest 30.
    static QFuture<BackupInfo> createBackup();
    // Writes a backup when none was taken on the clock's current day; none otherwise.
    static QFuture<std::optional<BackupInfo>> backupIfDue();
    // The backups, newest first, each with its invoice and document counts.
    static QFuture<QList<BackupInfo>> listBackups();
    // Writes a consistent copy of the database to path, replacing a file there.
    static QFuture<void> exportTo(const QString& path);
    // Checks that path holds Quorvan books this program can use, on a copy of it: an intact file (integrity check
    // "ok"), of a known version, that after the upgrade the program runs at open holds every table and column this
    // version needs, and no trigger or view. AppError with the reason otherwise; a file another program holds
    // locked is reported as busy.
    static QFuture<BackupInfo> inspect(const QString& path);
    // Copies path beside the database and checks the copy as inspect does, backs up the current database, then
    // renames the checked copy over it with the connection closed, and opens it again. Resolves with the backup of
    // the database as it was. A refused file leaves everything untouched.
    static QFuture<BackupInfo> restore(const QString& path);
};
