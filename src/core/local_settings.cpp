/*
 * Each call gives the caller its own QSettings on the same per-user store.
 */
#include "core/local_settings.h"

using namespace Qt::Literals::StringLiterals;

std::unique_ptr<QSettings> LocalSettings::open()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, u"Quorvan"_s, u"Quorvan"_s);
}
