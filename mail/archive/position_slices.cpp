// Cutting a range of positions into slices and sharing them among threads.
#include "mail/archive/position_slices.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

std::vector<PositionSlice> SlicePositions(int32_t first, int32_t last) {
  std::vector<PositionSlice> slices;
  if (last <= first) return slices;
  slices.reserve(static_cast<size_t>((int64_t{last} - first + kPositionsPerSlice - 1) / kPositionsPerSlice));
  for (int64_t from = first; from < last; from += kPositionsPerSlice) {
    slices.push_back({static_cast<int32_t>(from), static_cast<int32_t>(std::min<int64_t>(from + kPositionsPerSlice, last))});
  }
  return slices;
}

unsigned ReadingThreads(int64_t positions, unsigned cores) {
  const int64_t byLength = std::max<int64_t>(positions / kMinPositionsPerThread, 1);
  return static_cast<unsigned>(std::min<int64_t>({byLength, std::max(cores, 1u), kMaxReadingThreads}));
}

void ShareSlices(size_t sliceCount, unsigned threads, const std::function<void(const NextSlice&)>& work) {
  std::atomic<size_t> handedOut{0};
  const NextSlice nextSlice = [&] { return std::min(handedOut.fetch_add(1), sliceCount); };
  std::vector<std::thread> started;
  started.reserve(threads);
  for (unsigned i = 1; i < threads; ++i) {
    try {
      started.emplace_back(work, std::cref(nextSlice));
    } catch (const std::exception&) {
      break;  // no thread or no room for one: the threads started and this one share the slices
    }
  }
  work(nextSlice);
  for (std::thread& thread : started) thread.join();
}
