/*
 * Compares the sqlite3_step address seen from the driver's plugin with the program's own; outside
 * Unix the answer is false.
 */
#include "platform/native_sqlite.h"

#include <QtGlobal>

#if defined(Q_OS_UNIX)
#include <dlfcn.h>
#endif

namespace NativeSqlite {

bool driverSharesOurLibrary(const QSqlDriver* driver)
{
#if defined(Q_OS_UNIX)
    // The driver's vtable lies in its plugin: that names the plugin's file.
    Dl_info info{};
    if (!driver || !dladdr(*reinterpret_cast<void* const*>(driver), &info) || !info.dli_fname)
        return false;
    // RTLD_NOLOAD only finds a plugin already loaded; dlclose drops the added reference.
    void* plugin = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (!plugin)
        return false;
    // Two failed lookups would compare equal, hence the null test.
    const bool same = dlsym(plugin, "sqlite3_step") == dlsym(RTLD_DEFAULT, "sqlite3_step") &&
                      dlsym(RTLD_DEFAULT, "sqlite3_step") != nullptr;
    dlclose(plugin);
    return same;
#else
    Q_UNUSED(driver);
    return false;
#endif
}

} // namespace NativeSqlite
