#include "platform/font_setup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHash>
#include <QMutex>

#include <algorithm>

#ifdef QUORVAN_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>

#include <future>
#include <mutex>
#endif

using namespace Qt::Literals::StringLiterals;

namespace FontSetup {
namespace {
#ifdef QUORVAN_HAVE_FONTCONFIG
// Parsing fontconfig's files takes several milliseconds; fontconfig keeps the result for the whole process, and Qt's
// own first call finds it ready.
std::mutex earlyMutex;
std::future<void> early;

// The family of the faces `files` in `fonts`, added as a folder of fontconfig's own: fontconfig keeps a cache of a
// folder's faces, so the character sets of these large files (milliseconds to work out) are read from it on every
// start but the first. Qt sees them only if it has not listed the system's fonts yet: otherwise, empty.
QString addThroughFontconfigCache(const QDir& fonts, const QStringList& files)
{
    const QByteArray dir = QFile::encodeName(fonts.absolutePath());
    if (!FcConfigAppFontAddDir(nullptr, reinterpret_cast<const FcChar8*>(dir.constData())))
        return {};
    QString family;
    int found = 0;
    if (FcFontSet* set = FcConfigGetFonts(nullptr, FcSetApplication)) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* file = nullptr;
            FcChar8* name = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch ||
                FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &name) != FcResultMatch)
                continue;
            const QFileInfo info(QFile::decodeName(reinterpret_cast<const char*>(file)));
            if (info.absolutePath() != fonts.absolutePath() || !files.contains(info.fileName()))
                continue;
            ++found;
            if (family.isEmpty())
                family = QString::fromUtf8(reinterpret_cast<const char*>(name));
        }
    }
    if (found < files.size() || !QFontDatabase::families().contains(family))
        return {};
    return family;
}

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

QString bundledDir()
{
    return bundledDirFor(QCoreApplication::applicationDirPath());
}

QString bundledDirFor(const QString& appDir)
{
    const QDir app(appDir);
    const QStringList candidates = {app.filePath(u"fonts"_s),
                                    QDir::cleanPath(app.filePath(u"../share/quorvan/fonts"_s))};
    const QStringList files = bundledFiles();
    for (const QString& candidate : candidates) {
        const QDir dir(candidate);
        if (std::all_of(files.cbegin(), files.cend(), [&](const QString& f) { return QFile::exists(dir.filePath(f)); }))
            return candidate;
    }
    return candidates.first();
}

QStringList bundledFiles()
{
    return {u"NotoSansKR-Regular.ttf"_s, u"NotoSansKR-Bold.ttf"_s};
}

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
    const QString key = fonts.absolutePath() + u'\n' + files.join(u'\n');
    static QMutex registeredMutex;
    static QHash<QString, QString> registered;
    const QMutexLocker lock(&registeredMutex);
    if (const QString known = registered.value(key); !known.isEmpty())
        return known;
    QString family;
#ifdef QUORVAN_HAVE_FONTCONFIG
    family = addThroughFontconfigCache(fonts, files);
#endif
    if (family.isEmpty()) {
        for (const QString& file : files) {
            const int id = QFontDatabase::addApplicationFont(fonts.filePath(file));
            if (id >= 0 && family.isEmpty())
                family = QFontDatabase::applicationFontFamilies(id).value(0);
        }
        // The list of the system's fonts is shared by every thread: read here, the first frame does not wait for it.
        QFontDatabase::families();
    }
    if (!family.isEmpty())
        registered.insert(key, family);
    return family;
}
} // namespace FontSetup
