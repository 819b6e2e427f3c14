// Cutting a run of folder positions into slices read side by side: slices cover the run in
// order without gaps, follow the cores and the length, and every slice is read once.
#include "mail/archive/position_slices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

TEST(PositionSlices, CoverTheRunInOrderByLengthAndCores) {
  struct Case {
    const char* name;
    int32_t first;
    int32_t last;
    unsigned cores;
    size_t slices;
  };
  const Case cases[] = {
      {"empty", 10, 10, 8, 1},
      {"inverted", 10, 5, 8, 1},
      {"a page", 0, 100, 8, 1},
      {"just under two slices", 0, 2 * kMinPositionsPerSlice - 1, 8, 1},
      {"two slices", 0, 2 * kMinPositionsPerSlice, 8, 2},
      {"long on two cores", 0, 100000, 2, 2},
      {"long on one core", 0, 100000, 1, 1},
      {"no core count known", 0, 100000, 0, 1},
      {"long on many cores", 0, 100000, 64, kMaxPositionSlices},
      {"from a later start", 5000, 5000 + 3 * kMinPositionsPerSlice + 7, 8, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<PositionSlice> slices = SlicePositions(c.first, c.last, c.cores);
    ASSERT_EQ(slices.size(), c.slices);
    EXPECT_EQ(slices.front().from, c.first);
    EXPECT_EQ(slices.back().to, std::max(c.first, c.last));
    for (size_t i = 0; i < slices.size(); ++i) {
      EXPECT_LE(slices[i].from, slices[i].to);
      if (i > 0) {
        EXPECT_EQ(slices[i].from, slices[i - 1].to);
      }
      // Nearly equal lengths.
      EXPECT_LE(slices[i].to - slices[i].from, slices.front().to - slices.front().from + 1);
    }
  }
}

TEST(PositionSlices, EverySliceIsReadOnceBeforeTheCallReturns) {
  for (size_t count : {size_t{0}, size_t{1}, size_t{5}}) {
    std::vector<std::atomic<int>> reads(count);
    ReadSlicesSideBySide(count, [&](size_t index) { ++reads[index]; });
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(reads[i].load(), 1) << count << " " << i;
  }
}

}  // namespace
