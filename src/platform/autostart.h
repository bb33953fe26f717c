#pragma once

#include <QString>
#include <QStringList>

// Starting the program when the user logs in. On Linux and other XDG desktops a desktop entry in
// $XDG_CONFIG_HOME/autostart (the desktop's session manager starts what it finds there); on Windows a value under
// the user's Run key. Only the current user is touched, never the whole machine.
namespace Autostart {
// Where the entry lives: the desktop file, or the registry key and value name on Windows.
QString entryLocation();
bool isEnabled();
// Writes the entry that starts program with arguments (nothing when it is so already); false when it could not be
// written.
bool enable(const QString& program, const QStringList& arguments);
// Removes the entry; true when none is left.
bool disable();

// The Exec value of a desktop entry for program and arguments, quoted and escaped as the desktop entry
// format asks, so paths with blanks or quotes start the right file.
QString desktopExec(const QString& program, const QStringList& arguments);
} // namespace Autostart
