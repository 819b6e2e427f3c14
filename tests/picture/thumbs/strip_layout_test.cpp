// The thumbnail strip's arithmetic as tables: columns, boxes, the layout, scroll bars and steps.
#include <gtest/gtest.h>

#include "picture/thumbs/strip_layout.h"

namespace {

using namespace thumbs;

TEST(StripLayout, ColumnsAndPictureBoxes) {
  // Cells sit 164 pixels apart, as the layout below shows: 500 holds three, 163 holds none, and
  // zero or negative widths give none.
  EXPECT_EQ(StripColumnCount(500, 160), 3);
  EXPECT_EQ(StripColumnCount(163, 160), 0);
  EXPECT_EQ(StripColumnCount(0, 160), 0);
  EXPECT_EQ(StripColumnCount(-40, 160), 0);

  const StripBox empty = EmptyCellBox(160, 120);
  EXPECT_EQ(empty, (StripBox{120, 70}));
  struct Case {
    std::uint32_t width, height;
    StripBox box;
  };
  // Landscape 4000 x 3000 is 120 wide and 120 * 3000 / 4000 = 90 high, cut to 67. For 1000 x 100
  // the height is 120 * 100 / 1000 = 12, under the limit.
  const Case cases[] = {
      {4000, 3000, {120, 67}},  // landscape: height by shape, then at most 67
      {3000, 4000, {90, 67}},   // portrait: width by shape
      {100, 50, {120, 67}},     // fits the box: only the height limit
      {1000, 100, {120, 12}},
      {0, 0, {120, 70}},  // not decoded: unchanged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    EXPECT_EQ(FitCellBox(empty, c.width, c.height), c.box);
  }
}

TEST(StripLayout, RowsBreakWhenLessThanFourFifthsOfACellIsLeft) {
  // Cells start at 4 and step 164 across and 124 down, so seven cells in three columns fill three
  // rows with one cell in the last.
  const StripLayout layout = LayoutStrip(7, 500, 160, 120, {0, 0});
  EXPECT_EQ(layout.rows, 3);
  const std::vector<StripPoint> expected = {{4, 4},   {168, 4},   {332, 4},  {4, 128},
                                            {168, 128}, {332, 128}, {4, 252}};
  EXPECT_EQ(layout.cells, expected);

  // The offset is added to every point: 4 - 10 = -6 and 4 - 30 = -26.
  const StripLayout scrolled = LayoutStrip(2, 500, 160, 120, {-10, -30});
  EXPECT_EQ(scrolled.cells, (std::vector<StripPoint>{{-6, -26}, {158, -26}}));
  EXPECT_EQ(LayoutStrip(0, 500, 160, 120, {0, 0}).rows, 0);
  // Narrower than one cell: one cell a row.
  EXPECT_EQ(LayoutStrip(3, 100, 160, 120, {0, 0}).rows, 3);
}

TEST(StripLayout, ScrollBarsAppearOnOverflowWithTheirRanges) {
  // Three 160-pixel columns and the gaps overflow 480 pixels by 16.
  EXPECT_EQ(HorizontalScrollBar(480, 3, 160, 3), (ScrollBarSetting{true, 37, 7}));
  EXPECT_EQ(HorizontalScrollBar(480, 3, 160, 2), ScrollBarSetting{}) << "fewer cells than columns";
  // 496 - 492 leaves an overflow of 4, which shows no bar; at 491 the overflow is 5 and the bar
  // appears.
  EXPECT_EQ(HorizontalScrollBar(492, 3, 160, 9), ScrollBarSetting{}) << "overflow of 4";
  EXPECT_EQ(HorizontalScrollBar(491, 3, 160, 9), (ScrollBarSetting{true, 23, 4}));
  // Three rows of 124 plus 8 in a 300-pixel client: 80 over.
  EXPECT_EQ(VerticalScrollBar(300, 3, 120), (ScrollBarSetting{true, 117, 23}));
  EXPECT_EQ(VerticalScrollBar(376, 3, 120), ScrollBarSetting{}) << "overflow of 4";
  EXPECT_EQ(VerticalScrollBar(375, 3, 120), (ScrollBarSetting{true, 23, 4}));
}

TEST(StripLayout, ScrollStepsAndWheelStayWithinTheBar) {
  const ScrollBarSetting bar{true, 117, 23};  // last position 95
  struct Case {
    ScrollStep step;
    int position, track, expected;
  };
  // Line steps move by 1 and page steps by 20, clamped to 0 and 95. The thumb takes the track
  // value, clamped the same way, and kOther leaves the position alone.
  const Case cases[] = {
      {ScrollStep::kLineDown, 10, 0, 11}, {ScrollStep::kLineUp, 10, 0, 9},   {ScrollStep::kLineUp, 0, 0, 0},
      {ScrollStep::kPageDown, 10, 0, 30}, {ScrollStep::kPageDown, 90, 0, 95}, {ScrollStep::kPageUp, 10, 0, 0},
      {ScrollStep::kThumb, 10, 64, 64},   {ScrollStep::kThumb, 10, 500, 95},  {ScrollStep::kOther, 10, 64, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.step) << " from " << c.position);
    EXPECT_EQ(NextScrollPosition(c.step, c.position, c.track, bar), c.expected);
  }
  // Each -120 of wheel moves 5 down and each +120 moves 5 up, clamped to 0 and 95; without a bar
  // the position stays at 0.
  EXPECT_EQ(WheelScrollPosition(40, -120, bar), 45);  // one notch down
  EXPECT_EQ(WheelScrollPosition(40, 240, bar), 30);
  EXPECT_EQ(WheelScrollPosition(2, 120, bar), 0);
  EXPECT_EQ(WheelScrollPosition(93, -360, bar), 95);
  EXPECT_EQ(WheelScrollPosition(0, -120, ScrollBarSetting{}), 0) << "no bar: nothing to scroll";
}

TEST(StripLayout, FitToParentAndWhatCountsAsInView) {
  // From 800 x 600 the strip sits at 6, 6, 788 wide (800 - 12) and 280 high; a parent 10 wide
  // gives a zero size, not a negative one.
  EXPECT_EQ(FitStripToParent(800, 600), (StripRect{6, 6, 788, 280}));
  EXPECT_EQ(FitStripToParent(10, 300), (StripRect{6, 6, 0, 0}));
  // A top at 300 in a 300-pixel view still counts but 301 does not, and a bottom at 20 counts but
  // 19 does not.
  EXPECT_TRUE(CellInView(20, 140, 300));
  EXPECT_TRUE(CellInView(-100, 20, 300));
  EXPECT_TRUE(CellInView(300, 420, 300));
  EXPECT_FALSE(CellInView(-200, 19, 300));
  EXPECT_FALSE(CellInView(301, 420, 300));
}

}  // namespace
