#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What the program was started with. It is read before the application object exists, so that --version and
// --help answer without a display.
struct CommandLine {
    // Set when the program only prints `output` and ends with this code: the version, the options, or a mistake.
    std::optional<int> exitCode;
    QString output;
    bool toStandardError = false;
    // --background: the services and the tray icon, no window (how a login start runs).
    bool background = false;

    // arguments: the program's name first, as in argv.
    static CommandLine parse(const QStringList& arguments);
    static QStringList fromArgv(int argc, char** argv);
};
