/*
 * Keeps the choices about running without a window. Each getter asks the local settings, the login
 * entry or the tray query afresh, so no copy here can go stale. The methods are static; the single
 * instance is there to emit the change signal.
 */
#include "ui/common/background_mode.h"

#include "core/local_settings.h"
#include "platform/autostart.h"

#include <QCoreApplication>
#include <QSystemTrayIcon>

using namespace Qt::Literals::StringLiterals;

namespace {
const QString keepBotsKey = u"tray/keepBotsOnClose"_s;
const QString firstHideKey = u"tray/hideMessageShown"_s;
const QString startAtLoginKey = u"autostart/enabled"_s;

std::function<bool()>& availability()
{
    static std::function<bool()> available;
    return available;
}
} // namespace

BackgroundMode& BackgroundMode::instance()
{
    static BackgroundMode mode;
    return mode;
}

bool BackgroundMode::keepBotsOnClose()
{
    return LocalSettings::open()->value(keepBotsKey, false).toBool();
}

// An unchanged value returns early without a signal. Otherwise the value is stored first, so a
// slot that reads it back gets the new one.
void BackgroundMode::setKeepBotsOnClose(bool on)
{
    if (keepBotsOnClose() == on)
        return;
    LocalSettings::open()->setValue(keepBotsKey, on);
    emit instance().keepBotsOnCloseChanged(on);
}

bool BackgroundMode::startAtLogin()
{
    return Autostart::isEnabled();
}

bool BackgroundMode::setStartAtLogin(bool on)
{
    const bool done =
        on ? Autostart::enable(QCoreApplication::applicationFilePath(), {option()}) : Autostart::disable();
    // Stores what the system reports after the attempt, not the wish: if enabling fails and no
    // entry exists, false is kept.
    LocalSettings::open()->setValue(startAtLoginKey, Autostart::isEnabled());
    return done;
}

void BackgroundMode::refreshStartAtLogin()
{
    // Without this test a refresh would bring back an entry the user had removed.
    if (Autostart::isEnabled())
        Autostart::enable(QCoreApplication::applicationFilePath(), {option()});
}

bool BackgroundMode::trayAvailable()
{
    const auto& available = availability();
    return available ? available() : QSystemTrayIcon::isSystemTrayAvailable();
}

void BackgroundMode::setTrayAvailability(std::function<bool()> available)
{
    availability() = std::move(available);
}

bool BackgroundMode::takeFirstHide()
{
    const auto settings = LocalSettings::open();
    if (settings->value(firstHideKey, false).toBool())
        return false;
    settings->setValue(firstHideKey, true);
    return true;
}
