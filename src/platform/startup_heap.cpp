#include "platform/startup_heap.h"

#if defined(__linux__) && defined(__GLIBC__)
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <system_error>
#include <thread>
#endif

namespace StartupHeap {

#if defined(__linux__) && defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
namespace {
// Kept out of the optimiser's sight, so that an allocation freed at once is still made.
void* volatile lastBlock = nullptr;

void allocateAndFree(std::size_t bytes)
{
    lastBlock = std::malloc(bytes);
    std::free(lastBlock);
    lastBlock = nullptr;
}
} // namespace

void warm(std::size_t bytes)
{
    // Freeing a block the allocator mapped on its own raises the size it maps separately, and the size it keeps at
    // the heap's end, to that block's: the next block of that size comes from the heap and stays there when freed.
    allocateAndFree(bytes + (64 << 10));
    char* const from = static_cast<char*>(sbrk(0));
    allocateAndFree(bytes);
    char* const to = static_cast<char*>(sbrk(0));
    if (from == reinterpret_cast<char*>(-1) || to <= from)
        return;
    mapIn(from, std::size_t(to - from));
}

void mapIn(const void* data, std::size_t bytes)
{
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + page - 1) & ~(page - 1);
    const std::uintptr_t end = (begin + bytes) & ~(page - 1);
    if (end <= first)
        return;
    // Mapping pages in leaves their contents alone, so it is safe while another thread already uses them. A kernel
    // without it refuses, and the pages fault in as they are first written, as before; so does a range that was
    // unmapped meanwhile.
    try {
        std::thread([first, length = std::size_t(end - first)] {
            madvise(reinterpret_cast<void*>(first), length, MADV_POPULATE_WRITE);
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the pages fault in as they are first written.
    }
}
#else
void warm(std::size_t) {}
void mapIn(const void*, std::size_t) {}
#endif

} // namespace StartupHeap
