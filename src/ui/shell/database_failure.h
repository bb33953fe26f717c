#pragma once

#include <QString>

class QMessageBox;

// Books that cannot be opened at start-up are never shown as empty ones: the window stays closed and one message
// names the file and the reason; nothing is written to the file. The program ends when the message is closed.
namespace DatabaseFailure {
// Why path could not be opened, in words for its user, with SQLite's own text after them.
QString reason(const QString& path, const QString& error);
// The whole message: what failed, the file, the reason and what to do.
QString message(const QString& path, const QString& error);
// The message as a window of its own, deleted when closed.
QMessageBox* makeBox(const QString& path, const QString& error);
} // namespace DatabaseFailure
