#pragma once

#include <QString>
#include <QStringList>

// Readying the bundled typefaces: for the first frame, the longest step of start-up, and for printing.
namespace FontSetup {
// Starts reading the system's font configuration on a thread of its own. Called first thing, before the
// QApplication exists, so that it overlaps loading the platform; nothing waits for it until faces are registered.
// Where Qt does not find fonts through fontconfig it does nothing.
void beginEarly();

// The folder of the faces shipped with the program, the window's and the printed documents' typeface: "fonts"
// beside the executable (a build tree), else the install's data folder "../share/quorvan/fonts"; the first that
// holds every file of bundledFiles(), or the first when none does, so that a message names where they belong.
QString bundledDir();
QStringList bundledFiles();
// The same choice for an executable in `appDir`.
QString bundledDirFor(const QString& appDir);

// Registers the faces `files` in `dir` and returns their family, empty when none loaded. Safe on any thread once the
// QApplication exists. Faces already registered are not read again: the window and the print service share them.
QString registerFaces(const QString& dir, const QStringList& files);
} // namespace FontSetup
