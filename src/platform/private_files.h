#pragma once

#include <QByteArray>
#include <QString>

class QFile;

// The books, their backups and every file the program writes hold the AI key and the messenger tokens, so they are
// the owner's alone: folders 0700, files 0600, whatever the umask. On Windows the profile's own permissions already
// keep other users out, and these calls change no rights there. Also here: what makes a rename survive a crash
// (syncing the file and its folder) and a rename that never replaces an existing file.
namespace PrivateFiles {
// Creates path with its missing parents; path itself becomes owner-only. False when it cannot be made.
bool makeDir(const QString& path);
// Owner-only rights for one file or folder; a symbolic link is left alone.
bool restrict(const QString& path);
// path and everything below it, folders 0700 and files 0600; links are neither changed nor followed.
void restrictTree(const QString& path);
// Creates a new empty file at path, owner-only from the start; false when one is there already or it cannot be made.
bool createEmpty(const QString& path);
// Opens a new file at path for writing, owner-only from the start; fails when one is there already.
bool openNew(QFile& file);
// Writes what is buffered and asks the system to put the file on the disk.
bool sync(QFile& file);
// The same for a file by path.
bool syncFile(const QString& path);
// Makes the renames in a folder durable.
bool syncDir(const QString& path);
// Renames from to to unless to exists; the existing file is never replaced. errorText says why on failure.
bool renameNoReplace(const QString& from, const QString& to, QString* errorText = nullptr);
// Renames from over to in one step: a reader sees the old file or the new one, never none.
bool replace(const QString& from, const QString& to, QString* errorText = nullptr);
// The file of this computer's own settings (QSettings' file; the registry on Windows, where nothing is done): made
// owner-only, or created empty so when missing. QSettings rewrites it keeping its rights.
void protectSettingsFile(const QString& fileName);
// Writes bytes to path in full or not at all: beside it first, synced, and renamed over it only once the whole
// non-empty content is on the disk. On failure nothing new is left and an older file at path stays as it was.
bool writeAtomically(const QString& path, const QByteArray& bytes, QString* errorText = nullptr);
} // namespace PrivateFiles
