/*
 * Splits the PST file into fixed-size intervals. Each opens with an AMap page, followed on a fixed
 * schedule by a PMap, FMap or FPMap page. Space is handed out by one forward cursor that skips
 * those reserved pages. Allocate moves the cursor and grows the interval count. AMapBits and
 * FreeBytes derive the bitmaps and the free total from the cursor alone, so they describe the
 * layout only as far as the cursor has reached.
 */
#include "tools/pst_writer/file_layout.h"

#include <algorithm>

namespace pstwriter {
namespace {

// One PMap page in every 8 intervals.
constexpr uint64_t kAMapsPerPMap = 8;
constexpr uint64_t kFirstFMapInterval = 128;  // the header's own free map covers the first 128
constexpr uint64_t kAMapsPerFMap = 496;
// The header's own free page map covers the PMaps of the first 8192 intervals (about 2 GB);
// beyond them one FPMap page covers 496 * 8 PMaps. FMaps never fall into these intervals.
constexpr uint64_t kFirstFPMapInterval = 128 * 64;
constexpr uint64_t kAMapsPerFPMap = 496 * 64;

// Example: 100 aligned to 64 gives 128.
uint64_t AlignUp(uint64_t value, uint64_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

}  // namespace

// Interval 0 starts at kFirstAMapOffset, and each interval spans kAMapCoverage bytes.
uint64_t IntervalStart(uint64_t index) { return kFirstAMapOffset + index * kAMapCoverage; }

uint64_t MapPageOffset(uint64_t index, MapPage kind) {
  uint64_t start = IntervalStart(index);
  switch (kind) {
    case MapPage::AMap:
      return start;
    case MapPage::PMap:
      // Intervals 0, 8, 16 and so on hold a PMap page right after the AMap page.
      return index % kAMapsPerPMap == 0 ? start + kPageSize : 0;
    case MapPage::FMap:
      return index >= kFirstFMapInterval && (index - kFirstFMapInterval) % kAMapsPerFMap == 0
                 ? start + 2 * kPageSize
                 : 0;
    case MapPage::FPMap:
      return index >= kFirstFPMapInterval && (index - kFirstFPMapInterval) % kAMapsPerFPMap == 0
                 ? start + 2 * kPageSize
                 : 0;
  }
  // Reached only for a value outside the enum.
  return 0;
}

// The first byte past the interval's map pages. Interval 0 gives start + 1024 (AMap and PMap), and
// interval 1 gives start + 512.
uint64_t SpaceAllocator::ReservedEnd(uint64_t index) const {
  uint64_t end = IntervalStart(index) + kPageSize;
  if (MapPageOffset(index, MapPage::PMap) != 0) end += kPageSize;
  if (MapPageOffset(index, MapPage::FMap) != 0) end += kPageSize;
  if (MapPageOffset(index, MapPage::FPMap) != 0) end += kPageSize;
  return end;
}

uint64_t SpaceAllocator::Allocate(uint64_t size, uint64_t alignment) {
  uint64_t position = AlignUp(cursor_, alignment);
  uint64_t index = (position - kFirstAMapOffset) / kAMapCoverage;
  // ReservedEnd is always a multiple of 512 from the file's start, so moving up to it keeps either
  // alignment.
  position = std::max(position, ReservedEnd(index));
  // A block that would cross into the next interval starts at that interval's first free byte
  // instead. The gap left behind lies below the cursor and is counted as used.
  if (position + size > IntervalStart(index + 1)) {
    ++index;
    position = ReservedEnd(index);
  }
  cursor_ = position + size;
  // Counts from the last byte in use. A cursor exactly at IntervalStart(1) gives (253952 - 1) /
  // 253952 + 1 = 1 interval.
  intervalCount_ = std::max(intervalCount_, (cursor_ - 1 - kFirstAMapOffset) / kAMapCoverage + 1);
  return position;
}

std::vector<uint8_t> SpaceAllocator::AMapBits(uint64_t index) const {
  std::vector<uint8_t> bits(496, 0);
  uint64_t start = IntervalStart(index);
  // The used end is the cursor rounded up to 64 bytes and clipped to this interval.
  uint64_t usedEnd = std::min(AlignUp(cursor_, kAllocationUnit), IntervalStart(index + 1));
  // Everything below the cursor is in use: space is handed out without gaps but for alignment.
  uint64_t units = usedEnd > start ? (usedEnd - start) / kAllocationUnit : 0;
  // Unit 0 is the high bit of byte 0.
  for (uint64_t unit = 0; unit < units; ++unit) bits[unit / 8] |= static_cast<uint8_t>(0x80 >> (unit % 8));
  // Map pages are marked even in intervals the cursor has not filled. In interval 0 that is 1024 /
  // 64 = 16 units, so the first two bytes are 0xFF.
  uint64_t reservedUnits = (ReservedEnd(index) - start) / kAllocationUnit;
  for (uint64_t unit = 0; unit < reservedUnits; ++unit) bits[unit / 8] |= static_cast<uint8_t>(0x80 >> (unit % 8));
  return bits;
}

uint64_t SpaceAllocator::FreeBytes() const {
  // Alignment gaps and map pages below the cursor count as used.
  uint64_t used = AlignUp(cursor_, kAllocationUnit) - kFirstAMapOffset;
  return intervalCount_ * kAMapCoverage - used;
}

}  // namespace pstwriter
