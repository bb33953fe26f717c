#pragma once

#include <cstddef>

// Start-up builds the first screen out of a few megabytes of small blocks, and the first write to each new page of
// the heap is a page fault. On bare metal that is cheap; in a virtual machine each costs microseconds, and together
// they were a tenth of the time to the first frame.
namespace StartupHeap {
// About what building the first screen allocates. The first frame's own image is larger; the main window has it
// mapped in on its own.
inline constexpr std::size_t firstScreenBytes = 4 << 20;

// Has a thread of its own map in the whole pages of [data, data + bytes) for writing while the caller goes on. Their
// contents are left alone, so the caller may already be using them. Where the kernel cannot, it does nothing.
void mapIn(const void* data, std::size_t bytes);

// Grows the main thread's heap by about `bytes` and has a thread of its own map those pages in while the caller goes
// on building. Only the allocator's own adaptive thresholds are used, as a large block freed would move them anyway.
// Where the C library or the kernel cannot do this, it does nothing.
void warm(std::size_t bytes);
} // namespace StartupHeap
