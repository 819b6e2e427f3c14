// A long run of folder positions read in consecutive slices side by side, one thread each.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

struct PositionSlice {
  int32_t from = 0;
  int32_t to = 0;  // one past the last position
};

// Fewer positions per slice would spend more on starting its thread than it saves.
inline constexpr int32_t kMinPositionsPerSlice = 2048;
// The threads a read may take; each holds runs of the file of its own.
inline constexpr unsigned kMaxPositionSlices = 8;

// [first, last) cut into consecutive slices of nearly equal length: one per
// kMinPositionsPerSlice positions, at most one per core and at most kMaxPositionSlices. A short
// or empty range is one slice.
std::vector<PositionSlice> SlicePositions(int32_t first, int32_t last, unsigned cores);

// Calls read(index) for every slice index, the first on the calling thread and each other on a
// thread of its own (on the calling thread when its thread cannot start); returns when every
// call has returned. `read` must not throw. Raises std::bad_alloc, reading nothing, when
// there is no room to track the threads.
void ReadSlicesSideBySide(size_t sliceCount, const std::function<void(size_t)>& read);
