#include "services/backup_service.h"

#include "core/errors.h"
#include "db/db_connection.h"
#include "db/db_helper.h"
#include "db/db_worker.h"
#include "db/sql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlError>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {
const QString namePattern = u"'invoices-'yyyyMMdd-HHmmss"_s;
const QString notQuorvan = u"Quorvan 데이터베이스 파일이 아닙니다: "_s;

// Another file opened read-only on the worker, beside the shared connection, and closed again.
template <typename Fn> auto withReadOnlyFile(const QString& path, Fn fn)
{
    const QString name = u"quorvan_backup_probe"_s;
    struct Cleanup {
        QString name;
        ~Cleanup()
        {
            {
                QSqlDatabase db = QSqlDatabase::database(name, false);
                if (db.isValid())
                    db.close();
            }
            QSqlDatabase::removeDatabase(name);
        }
    } cleanup{name};
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
    db.setDatabaseName(path);
    db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
    if (!db.open()) {
        const QString message = db.lastError().text();
        db = QSqlDatabase();
        throw AppError(notQuorvan + u"열 수 없습니다 ("_s + message + u")."_s);
    }
    return fn(db);
}

qint64 countOf(QSqlDatabase& db, const QStringList& tables, const QString& table)
{
    if (!tables.contains(table))
        return 0;
    return Sql::selectOne(db, u"SELECT COUNT(*) AS n FROM "_s + table).value(u"n"_s).toLongLong();
}

QStringList tableNames(QSqlDatabase& db)
{
    QStringList names;
    for (const QVariantMap& row : Sql::select(db, u"SELECT name FROM sqlite_master WHERE type = 'table'"_s))
        names.append(row.value(u"name"_s).toString());
    return names;
}

// Refuses anything but a Quorvan database of a version this program can open. Worker thread.
BackupInfo inspectFile(const QString& path)
{
    const QFileInfo file(path);
    if (!file.isFile())
        throw AppError(u"파일을 찾을 수 없습니다: "_s + path);
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        throw AppError(u"파일을 열 수 없습니다: "_s + in.errorString());
    // SQLite opens an empty or foreign file without complaint, so its header decides.
    static const QByteArray header("SQLite format 3", 16);
    if (in.read(header.size()) != header)
        throw AppError(notQuorvan + u"SQLite 데이터베이스가 아닙니다."_s);
    in.close();

    BackupInfo info;
    info.path = file.absoluteFilePath();
    info.size = file.size();
    info.takenAt = BackupService::takenAtOf(file.fileName()).value_or(file.lastModified());
    withReadOnlyFile(path, [&](QSqlDatabase& db) {
        int version = 0;
        QStringList tables;
        try {
            version = Sql::selectOne(db, u"PRAGMA user_version"_s).value(u"user_version"_s).toInt();
            tables = tableNames(db);
        } catch (const DbError& e) {
            throw AppError(notQuorvan + u"읽을 수 없습니다 ("_s + e.message() + u")."_s);
        }
        if (!tables.contains(u"invoices"_s))
            throw AppError(notQuorvan + u"invoices 테이블이 없습니다."_s);
        if (version > BackupService::newestUserVersion)
            throw AppError(u"이 프로그램보다 새 버전에서 만든 데이터베이스입니다 (버전 %1, 이 프로그램은 버전 %2까지 "
                           u"엽니다)."_s.arg(version)
                               .arg(BackupService::newestUserVersion));
        // Version 0 would be created afresh on opening, over the tables already there.
        if (version < 1)
            throw AppError(notQuorvan + u"스키마 버전이 없습니다."_s);
        try {
            info.invoiceCount = countOf(db, tables, u"invoices"_s);
            info.documentCount = countOf(db, tables, u"documents"_s);
        } catch (const DbError& e) {
            throw AppError(notQuorvan + u"읽을 수 없습니다 ("_s + e.message() + u")."_s);
        }
    });
    return info;
}

bool sameFile(const QString& a, const QString& b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// A consistent copy of the open database at target: written beside it under another name, then renamed, so a
// half-written copy never carries the target's name.
void vacuumInto(QSqlDatabase& db, const QString& target)
{
    const QString part = target + u".part"_s;
    QFile::remove(part);
    try {
        Sql::exec(db, u"VACUUM INTO ?"_s, {part});
    } catch (...) {
        QFile::remove(part);
        throw;
    }
    if (QFile::exists(target) && !QFile::remove(target)) {
        QFile::remove(part);
        throw AppError(u"파일을 바꿀 수 없습니다: "_s + target);
    }
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        throw AppError(u"파일을 쓸 수 없습니다: "_s + target);
    }
}

// The backups in the folder, oldest first, by the time their names carry.
QList<std::pair<QDateTime, QString>> backupFiles(const QString& dir)
{
    QList<std::pair<QDateTime, QString>> files;
    const QStringList names = QDir(dir).entryList({u"invoices-*.db"_s}, QDir::Files);
    for (const QString& name : names) {
        if (const auto takenAt = BackupService::takenAtOf(name))
            files.append({*takenAt, QDir(dir).filePath(name)});
    }
    std::sort(files.begin(), files.end());
    return files;
}

void prune(const QString& dir)
{
    const auto files = backupFiles(dir);
    for (qsizetype i = 0; i + BackupService::keepCount < files.size(); ++i)
        QFile::remove(files.at(i).second);
}

// Worker thread.
BackupInfo writeBackup(QSqlDatabase& db, const QDateTime& takenAt)
{
    const QString dir = BackupService::backupsDir();
    if (!QDir().mkpath(dir))
        throw AppError(u"백업 폴더를 만들 수 없습니다: "_s + dir);
    const QString target = QDir(dir).filePath(BackupService::fileNameFor(takenAt));
    BackupInfo info;
    info.path = target;
    info.takenAt = takenAt;
    const QStringList tables = tableNames(db);
    info.invoiceCount = countOf(db, tables, u"invoices"_s);
    info.documentCount = countOf(db, tables, u"documents"_s);
    vacuumInto(db, target);
    info.size = QFileInfo(target).size();
    prune(dir);
    return info;
}

QDateTime now()
{
    return BackupService::clock()();
}
} // namespace

std::function<QDateTime()>& BackupService::clock()
{
    static std::function<QDateTime()> current = [] { return QDateTime::currentDateTime(); };
    return current;
}

QString BackupService::backupsDir()
{
    return QFileInfo(DbHelper::databasePath()).absoluteDir().filePath(u"backups"_s);
}

QString BackupService::fileNameFor(const QDateTime& takenAt)
{
    return takenAt.toString(namePattern) + u".db"_s;
}

std::optional<QDateTime> BackupService::takenAtOf(const QString& fileName)
{
    static const QRegularExpression pattern(u"^invoices-\\d{8}-\\d{6}\\.db$"_s);
    if (!pattern.match(fileName).hasMatch())
        return std::nullopt;
    const QDateTime takenAt = QDateTime::fromString(fileName.chopped(3), namePattern);
    if (!takenAt.isValid())
        return std::nullopt;
    return takenAt;
}

QFuture<BackupInfo> BackupService::createBackup()
{
    return DbWorker::run([at = now()](QSqlDatabase& db) { return writeBackup(db, at); });
}

QFuture<std::optional<BackupInfo>> BackupService::backupIfDue()
{
    return DbWorker::run([at = now()](QSqlDatabase& db) -> std::optional<BackupInfo> {
        const auto files = backupFiles(backupsDir());
        // One a day: a backup of today (or, with the clock set back, of a later day) is enough.
        if (!files.isEmpty() && files.last().first.date() >= at.date())
            return std::nullopt;
        return writeBackup(db, at);
    });
}

QFuture<QList<BackupInfo>> BackupService::listBackups()
{
    return DbWorker::runOnWorker([] {
        QList<BackupInfo> list;
        const auto files = backupFiles(backupsDir());
        for (auto it = files.crbegin(); it != files.crend(); ++it) {
            try {
                list.append(inspectFile(it->second));
            } catch (const AppError&) {
                // Still listed, so it can be seen and removed; its counts are unknown.
                BackupInfo info;
                info.path = it->second;
                info.takenAt = it->first;
                info.size = QFileInfo(it->second).size();
                info.invoiceCount = -1;
                info.documentCount = -1;
                list.append(info);
            }
        }
        return list;
    });
}

QFuture<void> BackupService::exportTo(const QString& path)
{
    return DbWorker::run([path](QSqlDatabase& db) {
        if (sameFile(path, DbHelper::databasePath()))
            throw AppError(u"지금 사용 중인 데이터베이스 파일에는 내보낼 수 없습니다."_s);
        const QString folder = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(folder))
            throw AppError(u"폴더를 만들 수 없습니다: "_s + folder);
        vacuumInto(db, path);
    });
}

QFuture<BackupInfo> BackupService::inspect(const QString& path)
{
    return DbWorker::runOnWorker([path] { return inspectFile(path); });
}

QFuture<BackupInfo> BackupService::restore(const QString& path)
{
    return DbWorker::runOnWorker([path, at = now()] {
        inspectFile(path);
        const QString dbPath = DbHelper::databasePath();
        if (sameFile(path, dbPath))
            throw AppError(u"지금 사용 중인 데이터베이스 파일입니다."_s);

        // Opened first, so that the folder and the file exist before anything is written beside them.
        (void)DbConnection::db();

        // Copy first: the backup below may prune the very file being restored.
        QSaveFile out(dbPath);
        out.setDirectWriteFallback(false);
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            throw AppError(u"파일을 열 수 없습니다: "_s + in.errorString());
        if (!out.open(QIODevice::WriteOnly))
            throw AppError(u"데이터베이스 폴더에 쓸 수 없습니다: "_s + out.errorString());
        while (!in.atEnd()) {
            const QByteArray chunk = in.read(1 << 20);
            if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
                throw AppError(u"파일을 읽을 수 없습니다: "_s + in.errorString());
            if (out.write(chunk) != chunk.size())
                throw AppError(u"데이터베이스 파일을 쓸 수 없습니다: "_s + out.errorString());
        }

        BackupInfo before;
        {
            QSqlDatabase db = DbConnection::db();
            before = writeBackup(db, at);
        }
        DbConnection::closeConnection();
        const bool replaced = out.commit();
        const QString commitError = out.errorString();
        try {
            QSqlDatabase reopened = DbConnection::db();
        } catch (const AppError& e) {
            throw AppError(u"복원한 데이터베이스를 열 수 없습니다 ("_s + e.message() + u"). 복원 전 파일은 "_s +
                           QFileInfo(before.path).fileName() + u"에 있습니다."_s);
        }
        if (!replaced)
            throw AppError(u"데이터베이스 파일을 바꾸지 못했습니다: "_s + commitError);
        return before;
    });
}
