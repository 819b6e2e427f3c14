// Every message selected as such: rows read later and rows a filter brings back are in it,
// messages taken out one at a time stay out, and a change of the list's own marks ends it.
#include <gtest/gtest.h>

#include <numeric>

#include "shell/window/every_message_selection.h"

namespace {

std::vector<int32_t> Rows(int32_t first, int32_t count) {
  std::vector<int32_t> rows(static_cast<std::size_t>(count));
  std::iota(rows.begin(), rows.end(), first);
  return rows;
}

TEST(EveryMessageSelection, TakesInRowsReadLaterAndRowsAFilterBringsBack) {
  EveryMessageSelection every;
  EXPECT_FALSE(every.active());
  EXPECT_EQ(every.CountAmong(Rows(0, 5)), 0u);
  every.Select();
  // The first page, then the whole folder once read on.
  EXPECT_EQ(every.CountAmong(Rows(0, 100)), 100u);
  EXPECT_EQ(every.CountAmong(Rows(0, 100'000)), 100'000u);
  EXPECT_EQ(every.SelectedAmong(Rows(0, 100'000)).size(), 100'000u);
  EXPECT_TRUE(every.Selects(99'999));
  EXPECT_TRUE(every.LeftOutRows(Rows(0, 100'000)).empty());

  // Ctrl+click takes two messages out, and one of them back.
  every.OnMarkChanged(7, false);
  every.OnMarkChanged(40, false);
  every.OnMarkChanged(40, true);
  EXPECT_FALSE(every.Selects(7));
  EXPECT_TRUE(every.Selects(40));
  EXPECT_EQ(every.CountAmong(Rows(0, 100'000)), 99'999u);
  EXPECT_EQ(every.LeftOutRows(Rows(0, 100)), std::vector<long>{7});

  // A filter that lists message 7 and two others at other rows; one that hides message 7.
  const std::vector<int32_t> filtered = {3, 7, 500};
  EXPECT_EQ(every.SelectedAmong(filtered), (std::vector<int32_t>{3, 500}));
  EXPECT_EQ(every.LeftOutRows(filtered), std::vector<long>{1});
  EXPECT_EQ(every.CountAmong({3, 500}), 2u);
  EXPECT_EQ(every.CountAmong({}), 0u);
  EXPECT_TRUE(every.active());

  // Ctrl+A again: nothing is left out.
  every.Select();
  EXPECT_TRUE(every.Selects(7));
}

TEST(EveryMessageSelection, EndsWhenTheListsMarksNoLongerMatchIt) {
  struct Case {
    const char* name;
    std::vector<int32_t> leftOut;  // taken out by Ctrl+click before the change
    std::size_t markedRows;        // what the list marks after it
    bool holds;
  };
  const std::vector<int32_t> shown = Rows(0, 2'000);
  const Case cases[] = {
      {"every row still marked", {}, 2'000, true},
      {"a Ctrl+click took one row out", {5}, 1'999, true},
      {"a plain click left one row", {}, 1, false},
      {"a Shift+click marked a range", {}, 4, false},
      {"Shift+click after a Ctrl+click", {5}, 10, false},
      {"Shift+End from a row taken out marks every row", {0}, 2'000, false},
      {"everything cleared", {}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EveryMessageSelection every;
    every.Select();
    for (int32_t message : c.leftOut) every.OnMarkChanged(message, false);
    EXPECT_EQ(every.HoldsAfter(shown, c.markedRows), c.holds);
    EXPECT_EQ(every.active(), c.holds);
    if (!every.active()) {
      EXPECT_EQ(every.CountAmong(shown), 0u);
      EXPECT_FALSE(every.Selects(0));
      // Row marks changed after the end are the list's own business.
      every.OnMarkChanged(9, false);
      every.Select();
      EXPECT_TRUE(every.Selects(9));
    }
  }
}

TEST(EveryMessageSelection, AnEmptyListingKeepsIt) {
  // A search that lists nothing marks nothing: every message is still selected once it clears.
  EveryMessageSelection every;
  every.Select();
  every.OnMarkChanged(2, false);
  EXPECT_TRUE(every.HoldsAfter({}, 0));
  EXPECT_EQ(every.SelectedAmong(Rows(0, 4)), (std::vector<int32_t>{0, 1, 3}));
}

}  // namespace
