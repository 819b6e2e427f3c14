// A long run of folder positions read side by side: cut into short slices that a few threads
// take in turn, so that a thread slowed by its slices' contents does not hold up the others.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct PositionSlice {
  int32_t from = 0;
  int32_t to = 0;  // one past the last position
};

inline constexpr int32_t kPositionsPerSlice = 512;
// A thousand positions take about a millisecond to read, a thread tens of microseconds to
// start; far fewer per thread would spend more on starting threads than they save.
inline constexpr int64_t kMinPositionsPerThread = 1000;
// Each thread holds runs of the file of its own.
inline constexpr unsigned kMaxReadingThreads = 8;

// [first, last) cut into consecutive slices of kPositionsPerSlice positions, the last one
// shorter; none for an empty range.
std::vector<PositionSlice> SlicePositions(int32_t first, int32_t last);

// The threads a read of `positions` positions takes: one per kMinPositionsPerThread, at most
// `cores` and kMaxReadingThreads, at least one.
unsigned ReadingThreads(int64_t positions, unsigned cores);

// Runs work(nextSlice) once on each of up to `threads` threads, the calling thread one of them
// (fewer when a thread cannot start); each call takes slices until none is left: nextSlice()
// hands out the indices 0 to sliceCount - 1, each once and in order, then sliceCount. Returns
// when every call has returned; `work` must not throw. Raises std::bad_alloc, running nothing,
// when there is no room to track the threads.
using NextSlice = std::function<size_t()>;
void ShareSlices(size_t sliceCount, unsigned threads, const std::function<void(const NextSlice&)>& work);
