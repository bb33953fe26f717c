/*
 * Swaps the tray hooks of BackgroundMode and TrayIcon for fakes and back; the factory remembers
 * its newest surface in a QPointer, which owns nothing and turns null once that surface is
 * destroyed.
 */
#include "fakes/fake_tray.h"

#include "ui/common/background_mode.h"

namespace Fakes {
namespace {
QPointer<FakeTraySurface> newest;
} // namespace

void useFakeTray()
{
    BackgroundMode::setTrayAvailability([] { return true; });
    TrayIcon::setSurfaceFactory([] {
        auto surface = std::make_unique<FakeTraySurface>();
        newest = surface.get();
        return surface;
    });
}

void useSystemTray()
{
    BackgroundMode::setTrayAvailability({});
    TrayIcon::setSurfaceFactory({});
}

FakeTraySurface* lastTraySurface()
{
    return newest;
}

} // namespace Fakes
