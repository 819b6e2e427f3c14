// Gives the heap's free memory back to the system after a burst of short-lived allocations
// has ended, so that what was freed no longer stays in the process.
#pragma once

namespace platform {

// A hint only: the allocator returns the free pages it can; nothing happens where it cannot.
void ReleaseFreeHeap();

}  // namespace platform
