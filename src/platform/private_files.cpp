/*
 * Keeps files owner-only on Unix and lets them be written, renamed and synced so that a crash
 * leaves the old content or the new. The rights calls all end in chmodUnlessLink(), which looks at
 * the path itself and so skips symbolic links. writeAtomically() joins the other half: openNew()
 * for a fresh file, sync() for its content, replace() to put it in place, then syncDir() for its
 * folder, and that order must stay. Functions with an errorText fill it only on failure, and null
 * is accepted.
 */
#include "platform/private_files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace {
void setError(QString* errorText, const QString& text)
{
    if (errorText)
        *errorText = text;
}

#ifndef Q_OS_WIN
QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// False also when the path is missing or cannot be examined. lstat() reports on a link rather than
// its target; chmod() would follow it, so the link test has to come first.
bool chmodUnlessLink(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0 || S_ISLNK(info.st_mode))
        return false;
    const mode_t wanted = S_ISDIR(info.st_mode) ? 0700 : 0600;
    // The mask takes in the setuid, setgid and sticky bits: a folder at 02700 differs from 0700
    // and is changed, while a file already at 0600 costs no write.
    if ((info.st_mode & 07777) == wanted)
        return true;
    return ::chmod(native.constData(), wanted) == 0;
}

bool fsyncPath(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}
#else
std::wstring wide(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

QString lastWindowsError()
{
    return u"Windows error %1"_s.arg(GetLastError());
}
#endif
} // namespace

bool PrivateFiles::makeDir(const QString& path)
{
    if (!QDir().mkpath(path))
        return false;
    // The result is dropped, so true means the folder exists, even if its rights could not be
    // changed. Missing parents keep the rights the umask gives them.
    restrict(path);
    return true;
}

bool PrivateFiles::restrict(const QString& path)
{
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return true;
#else
    return chmodUnlessLink(path);
#endif
}

void PrivateFiles::restrictTree(const QString& path)
{
    // Stops at a link or missing path before the iterator could walk through it. Below the root,
    // one entry that fails does not stop the rest.
    if (!restrict(path))
        return;
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        restrict(it.next());
}

bool PrivateFiles::createEmpty(const QString& path)
{
    QFile file(path);
    if (!openNew(file))
        return false;
    file.close();
    return true;
}

bool PrivateFiles::openNew(QFile& file)
{
#ifdef Q_OS_WIN
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
#else
    // Created with these rights, so the file is never readable by others even for a moment.
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif
}

bool PrivateFiles::sync(QFile& file)
{
    // QFile's own buffer must reach the system first, since the call below covers only what the
    // system already has.
    if (!file.flush())
        return false;
#ifdef Q_OS_WIN
    return _commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

bool PrivateFiles::syncFile(const QString& path)
{
#ifdef Q_OS_WIN
    QFile file(path);
    // _commit() needs a writable handle, hence ReadWrite; ExistingOnly keeps a wrong path from
    // creating a file.
    return file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly) && sync(file);
#else
    return fsyncPath(path, O_RDONLY);
#endif
}

bool PrivateFiles::syncDir(const QString& path)
{
#ifdef Q_OS_WIN
    // A folder cannot be synced there; the renames below are written through instead.
    Q_UNUSED(path);
    return true;
#else
    return fsyncPath(path, O_RDONLY | O_DIRECTORY);
#endif
}

bool PrivateFiles::renameNoReplace(const QString& from, const QString& to, QString* errorText)
{
#ifdef Q_OS_WIN
    // Without MOVEFILE_REPLACE_EXISTING the call fails when the target exists.
    if (MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_WRITE_THROUGH))
        return true;
    setError(errorText, lastWindowsError());
    return false;
#else
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
#if defined(Q_OS_LINUX) && defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // EINVAL and ENOSYS mean the file system or the kernel lacks this flag, so link() is tried.
    // Other errors, such as EEXIST for a taken target, are final.
    if (errno != EINVAL && errno != ENOSYS) {
        setError(errorText, systemError(errno));
        return false;
    }
#endif
    // A second name, then the first one dropped: link() never replaces what is there.
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return true;
    }
    setError(errorText, systemError(errno));
    return false;
#endif
}

bool PrivateFiles::replace(const QString& from, const QString& to, QString* errorText)
{
#ifdef Q_OS_WIN
    if (MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    setError(errorText, lastWindowsError());
    return false;
#else
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    setError(errorText, systemError(errno));
    return false;
#endif
}

void PrivateFiles::protectSettingsFile(const QString& fileName)
{
#ifdef Q_OS_WIN
    Q_UNUSED(fileName);
#else
    const QFileInfo file(fileName);
    if (!file.exists()) {
        // The folder becomes owner-only just when the file is missing; for an existing file its
        // folder is left as it is.
        if (!makeDir(file.absolutePath()))
            return;
        createEmpty(fileName);
    }
    restrict(fileName);
#endif
}

bool PrivateFiles::writeAtomically(const QString& path, const QByteArray& bytes, QString* errorText)
{
    if (bytes.isEmpty()) {
        setError(errorText, u"내용이 비어 있습니다"_s);
        return false;
    }
    // For "a.json" this is "a.json.part" in the same folder, thus normally on the same file
    // system, which rename() requires.
    const QString partial = path + u".part"_s;
    // What an earlier attempt that was cut off left behind.
    QFile::remove(partial);
    QFile file(partial);
    if (!openNew(file)) {
        setError(errorText, file.errorString());
        return false;
    }
    const bool written = file.write(bytes) == bytes.size() && sync(file);
    // Taken before close(), which clears the error text.
    const QString writeError = file.errorString();
    file.close();
    // A full disk can also show only as a short file once it is closed.
    if (!written || QFileInfo(partial).size() != bytes.size()) {
        QFile::remove(partial);
        setError(errorText, written ? u"파일이 끝까지 쓰이지 않았습니다"_s : writeError);
        return false;
    }
    if (!replace(partial, path, errorText)) {
        QFile::remove(partial);
        return false;
    }
    // The new content is already in place, so a failed folder sync does not turn the result into
    // false.
    syncDir(QFileInfo(path).absolutePath());
    return true;
}
