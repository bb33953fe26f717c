#pragma once

#include <QObject>
#include <QString>

#include <functional>

// Running on without the window: whether closing it leaves the bots answering from the tray, whether the program
// starts at login, and whether this desktop has a tray at all. Kept in this computer's local settings, never in the
// books, so a restored database does not change how this computer starts.
class BackgroundMode : public QObject {
    Q_OBJECT
public:
    // The option that starts the program with its services and the tray icon but no window.
    static QString option() { return QStringLiteral("--background"); }

    // The one object whose signal tells the window that a setting changed.
    static BackgroundMode& instance();

    static bool keepBotsOnClose();
    static void setKeepBotsOnClose(bool on);

    // Whether the login entry is there (the user may have removed it through the desktop's own settings).
    static bool startAtLogin();
    // Writes or removes the login entry that starts this executable with option(); false when that failed.
    static bool setStartAtLogin(bool on);
    // Points an existing login entry at this executable, which may have been moved or updated since it was written.
    static void refreshStartAtLogin();

    // Whether the desktop shows tray icons. Tests stand in an answer; an empty function restores the system's.
    static bool trayAvailable();
    static void setTrayAvailability(std::function<bool()> available);

    // True once per computer: the first time the window goes to the tray, which the tray's message explains.
    static bool takeFirstHide();

signals:
    void keepBotsOnCloseChanged(bool on);

private:
    BackgroundMode() = default;
};
