/*
 * Calls glibc's malloc_trim; <cstdlib> comes first because it defines __GLIBC__.
 */
#include "platform/heap_release.h"

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void HeapRelease::returnFreePages()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
