// Large-page advice through madvise.
#include "platform/large_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace platform {

namespace {

constexpr std::uintptr_t kLargePageBytes = std::uintptr_t{2} << 20;

}  // namespace

void PreferLargePages(void* data, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  // Rounds inward to whole 2 MiB pages: a start of 0x1000 with 4 MiB gives first 0x200000 and end
  // 0x400000, so one large page is advised.
  const std::uintptr_t first = (start + kLargePageBytes - 1) & ~(kLargePageBytes - 1);
  const std::uintptr_t end = (start + bytes) & ~(kLargePageBytes - 1);
  // A buffer that spans no whole large page leaves end at or before first.
  if (data == nullptr || end <= first) return;
  madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace platform
