// Where things may go in a PST file: the allocation-map intervals, their reserved map pages,
// and the allocator that hands out 64-byte-aligned space between them.
#pragma once

#include <cstdint>
#include <vector>

namespace pstwriter {

constexpr uint64_t kHeaderSize = 564;
constexpr uint64_t kDensityListOffset = 0x4200;
constexpr uint64_t kFirstAMapOffset = 0x4400;
constexpr uint64_t kAMapCoverage = 496 * 8 * 64;  // bytes mapped by one AMap page
constexpr uint64_t kPageSize = 512;
constexpr uint64_t kAllocationUnit = 64;

enum class MapPage : uint8_t { AMap, PMap, FMap, FPMap };

// Offset of the map page of `kind` in interval `index`, or 0 when that interval has none.
uint64_t MapPageOffset(uint64_t index, MapPage kind);
uint64_t IntervalStart(uint64_t index);

class SpaceAllocator {
 public:
  // Space of `size` bytes aligned to `alignment` (64 or 512) after everything handed out so far.
  uint64_t Allocate(uint64_t size, uint64_t alignment);

  // Number of intervals in use; the file ends at the end of the last.
  uint64_t IntervalCount() const { return intervalCount_; }
  uint64_t FileEnd() const { return IntervalStart(intervalCount_); }
  // The 496-byte allocation bitmap of interval `index` (first bit = first 64 bytes, high bit first).
  std::vector<uint8_t> AMapBits(uint64_t index) const;
  uint64_t FreeBytes() const;

 private:
  uint64_t ReservedEnd(uint64_t index) const;

  uint64_t cursor_ = kFirstAMapOffset;
  uint64_t intervalCount_ = 1;
};

}  // namespace pstwriter
