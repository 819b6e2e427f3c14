// Cutting a range of positions into slices and reading them on several threads.
#include "mail/archive/position_slices.h"

#include <algorithm>
#include <system_error>
#include <thread>

std::vector<PositionSlice> SlicePositions(int32_t first, int32_t last, unsigned cores) {
  const int64_t length = std::max<int64_t>(int64_t{last} - first, 0);
  const int64_t byLength = std::max<int64_t>(length / kMinPositionsPerSlice, 1);
  const int64_t count = std::min<int64_t>({byLength, std::max(cores, 1u), kMaxPositionSlices});
  std::vector<PositionSlice> slices;
  slices.reserve(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) {
    slices.push_back({static_cast<int32_t>(first + length * i / count),
                      static_cast<int32_t>(first + length * (i + 1) / count)});
  }
  return slices;
}

void ReadSlicesSideBySide(size_t sliceCount, const std::function<void(size_t)>& read) {
  std::vector<std::thread> threads;
  std::vector<size_t> notStarted;
  threads.reserve(sliceCount);
  notStarted.reserve(sliceCount);
  for (size_t index = 1; index < sliceCount; ++index) {
    try {
      threads.emplace_back(read, index);
    } catch (const std::system_error&) {
      notStarted.push_back(index);
    }
  }
  if (sliceCount > 0) read(0);
  for (size_t index : notStarted) read(index);
  for (std::thread& thread : threads) thread.join();
}
