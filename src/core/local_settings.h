#pragma once

#include <QSettings>

#include <memory>

// Settings of this computer's copy of the program (window place, tray, start at login, the skill server's
// secret): kept in the platform's settings store (the registry on Windows, ~/.config on Linux), not in the
// books, so a restored or copied database never carries them along.
namespace LocalSettings {
std::unique_ptr<QSettings> open();
} // namespace LocalSettings
