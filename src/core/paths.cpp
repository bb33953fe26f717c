/*
 * Works out the program's folders afresh on each call. The paths are only put together here; no
 * folder is created.
 */
#include "core/paths.h"

#include "core/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryFile>

using namespace Qt::Literals::StringLiterals;

QString Paths::documentsDir()
{
    // An unset and an empty variable count the same: both lead to the system's documents folder.
    QString documents = qEnvironmentVariable("QUORVAN_DOCUMENTS_DIR");
    if (documents.isEmpty())
        documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        throw AppError(u"문서 폴더를 찾을 수 없습니다"_s);
    return documents;
}

QString Paths::dataDir()
{
    return QDir(documentsDir()).filePath(u"Quorvan"_s);
}

QString Paths::applicationDir()
{
    return QCoreApplication::applicationDirPath();
}

QString Paths::imagesDir()
{
    return imagesDirFor(applicationDir());
}

QString Paths::imagesDirFor(const QString& appDir)
{
    const QDir app(appDir);
    // Relative to appDir: for /usr/bin this looks for /usr/share/quorvan.
    if (!app.exists(u"../share/quorvan"_s)) {
        // Made and removed rather than asked: on Windows a folder's permission bits say nothing about Program Files.
        QTemporaryFile probe(app.filePath(u".write-check-XXXXXX"_s));
        // Success proves that the folder is writable; the probe file is deleted when the object
        // goes out of scope.
        if (probe.open())
            return app.filePath(u"images"_s);
    }
    return QDir(dataDir()).filePath(u"images"_s);
}
