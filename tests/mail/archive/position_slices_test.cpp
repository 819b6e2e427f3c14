// A run of folder positions read side by side: slices cover the run in order without gaps, the
// threads follow the length and the cores, and every slice is handed out once.
#include "mail/archive/position_slices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

// SlicePositions splits the half-open run from first to last. The loop checks four things: each
// slice starts where the previous one ended, is not empty and holds at most kPositionsPerSlice
// positions, and the last slice ends exactly at last.
TEST(PositionSlices, CoverTheRunInOrder) {
  struct Case {
    const char* name;
    int32_t first;
    int32_t last;
    size_t slices;
  };
  // An empty or inverted run gives no slices. The last case has 1000 positions in two slices, so
  // kPositionsPerSlice lies between 500 and 999, and its final slice must reach INT32_MAX itself
  // without overflowing.
  const Case cases[] = {
      {"empty", 10, 10, 0},
      {"inverted", 10, 5, 0},
      {"a page", 0, 100, 1},
      {"one whole slice", 0, kPositionsPerSlice, 1},
      {"one more", 0, kPositionsPerSlice + 1, 2},
      {"from a later start", 7000, 7000 + 3 * kPositionsPerSlice - 5, 3},
      {"up to the largest position", INT32_MAX - 1000, INT32_MAX, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<PositionSlice> slices = SlicePositions(c.first, c.last);
    ASSERT_EQ(slices.size(), c.slices);
    int32_t next = c.first;
    for (const PositionSlice& slice : slices) {
      EXPECT_EQ(slice.from, next);
      EXPECT_GT(slice.to, slice.from);
      EXPECT_LE(slice.to - slice.from, kPositionsPerSlice);
      next = slice.to;
    }
    if (!slices.empty()) {
      EXPECT_EQ(next, c.last);
    }
  }
}

// ReadingThreads gives one thread below 2 * kMinPositionsPerThread positions and never more
// threads than cores. Zero cores still gives one thread, and 64 cores are capped at
// kMaxReadingThreads.
TEST(PositionSlices, ThreadsFollowTheLengthAndTheCores) {
  struct Case {
    int64_t positions;
    unsigned cores;
    unsigned threads;
  };
  const Case cases[] = {
      {0, 8, 1},      {100, 8, 1},         {2 * kMinPositionsPerThread - 1, 8, 1},
      {2 * kMinPositionsPerThread, 8, 2},  {100000, 2, 2},     {100000, 1, 1},
      {100000, 0, 1}, {100000, 64, kMaxReadingThreads},
      {2000, 2, 2},  // a page of the window's run to a folder's end
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadingThreads(c.positions, c.cores), c.threads) << c.positions << " on " << c.cores;
  }
}

// ShareSlices must call the callback once per thread. Each call pulls indices from the shared
// nextSlice until one at or past count comes back, and the atomic tallies prove that every index
// is taken exactly once, including when count is zero.
TEST(PositionSlices, EverySliceIsHandedOutOnceBeforeTheCallReturns) {
  for (unsigned threads : {1u, 3u, 8u}) {
    for (size_t count : {size_t{0}, size_t{1}, size_t{100}}) {
      std::vector<std::atomic<int>> taken(count);
      std::atomic<unsigned> calls{0};
      ShareSlices(count, threads, [&](const NextSlice& nextSlice) {
        ++calls;
        for (size_t index = nextSlice(); index < count; index = nextSlice()) ++taken[index];
      });
      EXPECT_EQ(calls.load(), threads);
      for (size_t i = 0; i < count; ++i) EXPECT_EQ(taken[i].load(), 1) << threads << " " << count << " " << i;
    }
  }
}

}  // namespace
