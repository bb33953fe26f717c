#pragma once

class QSqlDriver;

// Reads step the connection's own SQLite handle, which keeps the lists at 1.1-1.2x the bare C API (see
// docs/performance.md). That is only safe when Qt's driver plugin calls the same SQLite library as the program
// (Debian's does), and which library a plugin resolves to is a question for the dynamic loader.
namespace NativeSqlite {
// True when the driver's plugin resolves SQLite to the very library this program calls. A plugin with its own copy
// of SQLite (as some Qt builds bundle), or a platform where this cannot be told, answers false.
bool driverSharesOurLibrary(const QSqlDriver* driver);
} // namespace NativeSqlite
