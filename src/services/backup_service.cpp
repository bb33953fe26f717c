#include "services/backup_service.h"

#include "core/errors.h"
#include "db/db_connection.h"
#include "db/db_helper.h"
#include "db/db_worker.h"
#include "db/sql.h"
#include "platform/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>

#include <algorithm>
#include <tuple>

using namespace Qt::Literals::StringLiterals;

namespace {
const QString namePattern = u"'invoices-'yyyyMMdd-HHmmss-zzz"_s;
const QString notQuorvan = u"Quorvan 데이터베이스 파일이 아닙니다: "_s;
// What a copy cut off by a crash leaves: the half-written file and the journal SQLite kept for it.
const QStringList leftoverFilters = {u"*.part"_s, u"*.part-journal"_s, u"*.part-wal"_s, u"*.part-shm"_s};

// SQLite's primary result code of a failure, -1 when the driver gave none.
int resultCode(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? code & 0xff : -1;
}

bool isBusy(const QSqlError& error)
{
    const int code = resultCode(error);
    return code == 5 || code == 6; // SQLITE_BUSY, SQLITE_LOCKED
}

[[noreturn]] void refuseUnreadable(const QString& path, const QSqlError& error)
{
    if (isBusy(error))
        throw AppError(u"다른 프로그램이 이 파일을 사용하고 있습니다: "_s + QDir::toNativeSeparators(path) +
                       u". 그 프로그램을 닫은 뒤 다시 시도하세요."_s);
    switch (resultCode(error)) {
    case 11: // SQLITE_CORRUPT
        throw AppError(u"손상된 파일입니다 ("_s + error.text() + u")."_s);
    case 10: // SQLITE_IOERR: the disk, not the file's content
        throw AppError(u"파일을 읽거나 쓰는 중 디스크 오류가 났습니다 ("_s + error.text() + u")."_s);
    case 13: // SQLITE_FULL, while writing the copy
        throw AppError(u"디스크에 빈 공간이 없습니다 ("_s + error.text() + u")."_s);
    default:
        break;
    }
    throw AppError(notQuorvan + u"읽을 수 없습니다 ("_s + error.text() + u")."_s);
}

// One statement on a file that is not the program's own; its failure says what kept it from being read.
QSqlQuery runOn(QSqlDatabase& db, const QString& path, const QString& sql, const QVariantList& args = {})
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    bool ok = query.prepare(sql);
    for (const QVariant& arg : args)
        query.addBindValue(arg);
    ok = ok && query.exec();
    if (!ok)
        refuseUnreadable(path, query.lastError());
    return query;
}

// Another file opened on the worker under its own connection name, beside the shared connection, and closed again.
template <typename Fn> auto withFile(const QString& path, const QString& name, const QString& options, Fn fn)
{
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
    db.setConnectOptions(options);
    if (!db.open()) {
        const QSqlError error = db.lastError();
        db = QSqlDatabase();
        if (isBusy(error))
            refuseUnreadable(path, error);
        throw AppError(notQuorvan + u"열 수 없습니다 ("_s + error.text() + u")."_s);
    }
    return fn(db);
}

template <typename Fn> auto withReadOnlyFile(const QString& path, Fn fn)
{
    // A file another program is writing is waited for a moment, then reported as busy.
    return withFile(path, u"quorvan_backup_probe"_s, u"QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=1000"_s,
                    std::move(fn));
}

qint64 countOf(QSqlDatabase& db, const QString& path, const QStringList& tables, const QString& table)
{
    if (!tables.contains(table))
        return 0;
    QSqlQuery query = runOn(db, path, u"SELECT COUNT(*) FROM "_s + table);
    return query.next() ? query.value(0).toLongLong() : 0;
}

QStringList tableNames(QSqlDatabase& db, const QString& path)
{
    QStringList names;
    QSqlQuery query = runOn(db, path, u"SELECT name FROM sqlite_master WHERE type = 'table'"_s);
    while (query.next())
        names.append(query.value(0).toString());
    return names;
}

// The file's header, before SQLite sees it: SQLite opens an empty or foreign file without complaint.
BackupInfo describeFile(const QString& path)
{
    const QFileInfo file(path);
    if (!file.isFile())
        throw AppError(u"파일을 찾을 수 없습니다: "_s + path);
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        throw AppError(u"파일을 열 수 없습니다: "_s + in.errorString());
    static const QByteArray header("SQLite format 3", 16);
    if (in.read(header.size()) != header)
        throw AppError(notQuorvan + u"SQLite 데이터베이스가 아닙니다."_s);
    BackupInfo info;
    info.path = file.absoluteFilePath();
    info.size = file.size();
    info.takenAt = BackupService::takenAtOf(file.fileName()).value_or(file.lastModified());
    return info;
}

// Refuses anything but a Quorvan database of a version this program can open, and counts its records.
void readCounts(QSqlDatabase& db, BackupInfo& info)
{
    const QString& path = info.path;
    QSqlQuery versionQuery = runOn(db, path, u"PRAGMA user_version"_s);
    const int version = versionQuery.next() ? versionQuery.value(0).toInt() : 0;
    versionQuery.finish();
    const QStringList tables = tableNames(db, path);
    if (!tables.contains(u"invoices"_s))
        throw AppError(notQuorvan + u"invoices 테이블이 없습니다."_s);
    if (version > BackupService::newestUserVersion)
        throw AppError(u"이 프로그램보다 새 버전에서 만든 데이터베이스입니다 (버전 %1, 이 프로그램은 버전 %2까지 "
                       u"엽니다)."_s.arg(version)
                           .arg(BackupService::newestUserVersion));
    // Version 0 would be created afresh on opening, over the tables already there.
    if (version < 1)
        throw AppError(notQuorvan + u"스키마 버전이 없습니다."_s);
    info.invoiceCount = countOf(db, path, tables, u"invoices"_s);
    info.documentCount = countOf(db, path, tables, u"documents"_s);
}

// The light look a listing takes: header, version and counts. Worker thread.
BackupInfo readInfo(const QString& path)
{
    BackupInfo info = describeFile(path);
    withReadOnlyFile(path, [&](QSqlDatabase& db) { readCounts(db, info); });
    return info;
}

void removeLeftovers(const QString& dir)
{
    const QDir folder(dir);
    for (const QString& name : folder.entryList(leftoverFilters, QDir::Files | QDir::Hidden))
        QFile::remove(folder.filePath(name));
}

void removeCopy(const QString& part)
{
    for (const QString& suffix : {u""_s, u"-journal"_s, u"-wal"_s, u"-shm"_s})
        QFile::remove(part + suffix);
}

// Where the restore puts its checked copy, beside the database so that the swap is one rename.
QString candidatePath()
{
    return DbHelper::databasePath() + u".restore.part"_s;
}

// A copy that cannot be put on the disk is removed rather than renamed in half written.
void syncOrDiscard(const QString& part)
{
    if (!PrivateFiles::syncFile(part)) {
        removeCopy(part);
        throw AppError(u"파일을 디스크에 쓸 수 없습니다: "_s + QDir::toNativeSeparators(part));
    }
}

// A consistent copy of db at part, owner-only and on the disk. A file left at part by an earlier attempt goes first.
void vacuumTo(QSqlDatabase& db, const QString& part, const QString& sourcePath = {})
{
    removeCopy(part);
    // VACUUM INTO fills an empty file it finds there and keeps its rights.
    if (!PrivateFiles::createEmpty(part))
        throw AppError(u"파일을 쓸 수 없습니다: "_s + QDir::toNativeSeparators(part));
    try {
        if (sourcePath.isEmpty())
            Sql::exec(db, u"VACUUM INTO ?"_s, {part});
        else
            runOn(db, sourcePath, u"VACUUM INTO ?"_s, {part});
    } catch (...) {
        removeCopy(part);
        throw;
    }
    // VACUUM INTO does not sync what it wrote; the rename after it must not overtake the content.
    syncOrDiscard(part);
}

// Copies path to part and checks the copy as the books of this version: intact, of a known version, upgraded as
// opening upgrades, with every table and column and nothing that runs SQL of its own. Worker thread.
BackupInfo prepareCandidate(const QString& path, const QString& part)
{
    BackupInfo info = describeFile(path);
    withReadOnlyFile(path, [&](QSqlDatabase& db) {
        readCounts(db, info);
        QSqlQuery check = runOn(db, path, u"PRAGMA integrity_check(5)"_s);
        QStringList problems;
        while (check.next())
            problems << check.value(0).toString();
        check.finish();
        if (problems != QStringList{u"ok"_s})
            throw AppError(u"손상된 파일입니다 (무결성 검사: "_s + problems.join(u"; "_s) + u")."_s);
        vacuumTo(db, part, path);
    });
    try {
        withFile(part, u"quorvan_restore_candidate"_s, {}, [&](QSqlDatabase& db) {
            DbConnection::migrate(db);
            const QString problem = DbConnection::schemaProblem(db);
            if (!problem.isEmpty())
                throw AppError(problem);
        });
    } catch (...) {
        removeCopy(part);
        throw;
    }
    syncOrDiscard(part);
    return info;
}

bool sameFile(const QString& a, const QString& b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

struct BackupFile {
    QDateTime takenAt;
    int counter = 1;
    QString path;
    bool operator<(const BackupFile& other) const
    {
        return std::tie(takenAt, counter) < std::tie(other.takenAt, other.counter);
    }
};

std::optional<std::pair<QDateTime, int>> parseName(const QString& fileName)
{
    static const QRegularExpression pattern(u"^invoices-(\\d{8}-\\d{6})(?:-(\\d{3}))?(?:-([1-9]\\d{0,5}))?\\.db$"_s);
    const QRegularExpressionMatch match = pattern.match(fileName);
    if (!match.hasMatch())
        return std::nullopt;
    QDateTime takenAt = QDateTime::fromString(match.captured(1), u"yyyyMMdd-HHmmss"_s);
    if (!takenAt.isValid())
        return std::nullopt;
    if (match.hasCaptured(2))
        takenAt = takenAt.addMSecs(match.captured(2).toInt());
    const int counter = match.hasCaptured(3) ? match.captured(3).toInt() : 1;
    // Counter 1 is never written out, so the same backup cannot be read under two names.
    if (counter == 1 && match.hasCaptured(3))
        return std::nullopt;
    return std::pair{takenAt, counter};
}

// The backups in the folder, oldest first, by the time and counter their names carry.
QList<BackupFile> backupFiles(const QString& dir)
{
    QList<BackupFile> files;
    const QStringList names = QDir(dir).entryList({u"invoices-*.db"_s}, QDir::Files);
    for (const QString& name : names) {
        if (const auto parsed = parseName(name))
            files.append({parsed->first, parsed->second, QDir(dir).filePath(name)});
    }
    std::sort(files.begin(), files.end());
    return files;
}

void prune(const QString& dir)
{
    const auto files = backupFiles(dir);
    for (qsizetype i = 0; i + BackupService::keepCount < files.size(); ++i)
        QFile::remove(files.at(i).path);
}

// Worker thread.
BackupInfo writeBackup(QSqlDatabase& db, const QDateTime& takenAt)
{
    const QString dir = BackupService::backupsDir();
    if (!PrivateFiles::makeDir(dir))
        throw AppError(u"백업 폴더를 만들 수 없습니다: "_s + dir);
    removeLeftovers(dir);
    BackupInfo info;
    info.takenAt = takenAt;
    for (const auto& [table, count] :
         {std::pair{u"invoices"_s, &info.invoiceCount}, std::pair{u"documents"_s, &info.documentCount}}) {
        if (!Sql::selectOne(db, u"SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?"_s, {table})
                 .isEmpty())
            *count = Sql::selectOne(db, u"SELECT COUNT(*) AS n FROM "_s + table).value(u"n"_s).toLongLong();
    }
    const QString part = QDir(dir).filePath(BackupService::fileNameFor(takenAt) + u".part"_s);
    vacuumTo(db, part);
    // The first free name; the rename itself refuses a name taken meanwhile, so no backup replaces another.
    constexpr int maxCounter = 1000;
    for (int counter = 1; info.path.isEmpty(); ++counter) {
        const QString target = QDir(dir).filePath(BackupService::fileNameFor(takenAt, counter));
        QString error;
        if (PrivateFiles::renameNoReplace(part, target, &error))
            info.path = target;
        else if (!QFileInfo::exists(target) || counter == maxCounter) {
            removeCopy(part);
            throw AppError(u"백업 파일을 쓸 수 없습니다: "_s + QDir::toNativeSeparators(target) + u" ("_s + error +
                           u")"_s);
        }
    }
    PrivateFiles::syncDir(dir);
    info.size = QFileInfo(info.path).size();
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

QString BackupService::fileNameFor(const QDateTime& takenAt, int counter)
{
    const QString base = takenAt.toString(namePattern);
    return (counter > 1 ? base + u"-"_s + QString::number(counter) : base) + u".db"_s;
}

std::optional<QDateTime> BackupService::takenAtOf(const QString& fileName)
{
    if (const auto parsed = parseName(fileName))
        return parsed->first;
    return std::nullopt;
}

QFuture<BackupInfo> BackupService::createBackup()
{
    return DbWorker::run([at = now()](QSqlDatabase& db) { return writeBackup(db, at); });
}

QFuture<std::optional<BackupInfo>> BackupService::backupIfDue()
{
    return DbWorker::run([at = now()](QSqlDatabase& db) -> std::optional<BackupInfo> {
        // Run at every start: what a copy, a restore or an export cut off by a crash left in the data folder and
        // its folders goes, due or not.
        const QDir data = QFileInfo(DbHelper::databasePath()).absoluteDir();
        removeLeftovers(data.path());
        for (const QString& folder : data.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            removeLeftovers(data.filePath(folder));
        const auto files = backupFiles(backupsDir());
        // One a day: a backup of today (or, with the clock set back, of a later day) is enough.
        if (!files.isEmpty() && files.last().takenAt.date() >= at.date())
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
                list.append(readInfo(it->path));
            } catch (const AppError&) {
                // Still listed, so it can be seen and removed; its counts are unknown.
                BackupInfo info;
                info.path = it->path;
                info.takenAt = it->takenAt;
                info.size = QFileInfo(it->path).size();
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
        // An export replaces what is at its path, and no write may replace a backup.
        if (QFileInfo(path).absolutePath() == QFileInfo(backupsDir()).absoluteFilePath() &&
            parseName(QFileInfo(path).fileName()))
            throw AppError(u"백업 파일 이름으로는 내보낼 수 없습니다. 다른 이름이나 폴더를 고르세요."_s);
        const QString folder = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(folder))
            throw AppError(u"폴더를 만들 수 없습니다: "_s + folder);
        const QString part = path + u".part"_s;
        vacuumTo(db, part);
        QString error;
        if (!PrivateFiles::replace(part, path, &error)) {
            removeCopy(part);
            throw AppError(u"파일을 쓸 수 없습니다: "_s + QDir::toNativeSeparators(path) + u" ("_s + error + u")"_s);
        }
        PrivateFiles::syncDir(folder);
    });
}

QFuture<BackupInfo> BackupService::inspect(const QString& path)
{
    return DbWorker::runOnWorker([path] {
        const QString part = candidatePath();
        if (!PrivateFiles::makeDir(QFileInfo(part).absolutePath()))
            throw AppError(u"데이터베이스 폴더를 만들 수 없습니다: "_s + QFileInfo(part).absolutePath());
        // The check runs on a copy, as the restore's does; only the verdict is kept.
        const auto removePart = qScopeGuard([&] { removeCopy(part); });
        return prepareCandidate(path, part);
    });
}

QFuture<BackupInfo> BackupService::restore(const QString& path)
{
    return DbWorker::runOnWorker([path, at = now()] {
        const QString dbPath = DbHelper::databasePath();
        if (sameFile(path, dbPath))
            throw AppError(u"지금 사용 중인 데이터베이스 파일입니다."_s);

        // Opened first, so that the folder and the file exist before anything is written beside them.
        (void)DbConnection::db();

        // Copied and checked before the backup below, which may prune the very file being restored.
        const QString part = candidatePath();
        prepareCandidate(path, part);
        auto removePart = qScopeGuard([&] { removeCopy(part); });

        BackupInfo before;
        {
            QSqlDatabase db = DbConnection::db();
            before = writeBackup(db, at);
        }
        DbConnection::closeConnection();
        QString swapError;
        const bool replaced = PrivateFiles::replace(part, dbPath, &swapError);
        if (replaced) {
            removePart.dismiss();
            PrivateFiles::syncDir(QFileInfo(dbPath).absolutePath());
        }
        try {
            QSqlDatabase reopened = DbConnection::db();
        } catch (const AppError& e) {
            throw AppError(u"복원한 데이터베이스를 열 수 없습니다 ("_s + e.message() + u"). 복원 전 파일은 "_s +
                           QFileInfo(before.path).fileName() + u"에 있습니다."_s);
        }
        if (!replaced)
            throw AppError(u"데이터베이스 파일을 바꾸지 못했습니다: "_s + swapError);
        return before;
    });
}
