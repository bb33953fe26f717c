#include "app/font_setup.h"

#include <QDir>
#include <QFontDatabase>

#ifdef QUORVAN_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>

#include <future>
#include <mutex>
#endif

namespace FontSetup {
namespace {
#ifdef QUORVAN_HAVE_FONTCONFIG
// Parsing fontconfig's files takes several milliseconds; fontconfig keeps the result for the whole process, and Qt's
// own first call finds it ready.
std::mutex earlyMutex;
std::future<void> early;

void waitForEarly()
{
    std::future<void> pending;
    {
        const std::lock_guard lock(earlyMutex);
        pending = std::move(early);
    }
    if (pending.valid())
        pending.wait();
}
#else
void waitForEarly() {}
#endif
} // namespace

void beginEarly()
{
#ifdef QUORVAN_HAVE_FONTCONFIG
    const std::lock_guard lock(earlyMutex);
    if (!early.valid())
        early = std::async(std::launch::async, [] { FcInit(); });
#endif
}

QString registerFaces(const QString& dir, const QStringList& files)
{
    waitForEarly();
    const QDir fonts(dir);
    QString family;
    for (const QString& file : files) {
        const int id = QFontDatabase::addApplicationFont(fonts.filePath(file));
        if (id >= 0 && family.isEmpty())
            family = QFontDatabase::applicationFontFamilies(id).value(0);
    }
    // The list of the system's fonts is shared by every thread: read here, the first frame does not wait for it.
    QFontDatabase::families();
    return family;
}
} // namespace FontSetup
