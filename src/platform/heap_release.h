#pragma once

// A flood of large requests leaves the heap full of freed blocks that the C library keeps for later, so the
// process stayed at its peak size after the connections had gone. This hands the free pages back to the system.
namespace HeapRelease {
// Returns the heap's free pages to the system. Where the C library cannot, it does nothing.
void returnFreePages();
} // namespace HeapRelease
