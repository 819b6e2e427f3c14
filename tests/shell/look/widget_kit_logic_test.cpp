/*
 * Tests the widget kit's window-free logic: colour blending, DPI-based heights, glyph drawing, and
 * the layout of tool strips, tool buttons, header bands and status bars. It also tests list row
 * colours and the list custom-draw handler. Every layout call takes a UiMetrics built for 96 dpi,
 * so the expected pixel values below trace back to its heights. A RecordingPainter stores the
 * lines, rects and circles it receives, plus the last pen, so glyphs can be checked by counting
 * those primitives.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "shell/widget_kit/ui_colors.h"
#include "shell/widget_kit/ui_glyphs.h"
#include "shell/widget_kit/ui_layouts.h"
#include "shell/widget_kit/ui_list_colors.h"
#include "shell/widget_kit/ui_metrics.h"
#include "shell/widget_kit/ui_status_text.h"
#include "tests/shell/look/recording_painter.h"

namespace widget_kit {
namespace {

TEST(UiBlendColor, PercentagesAndTheirBounds) {
  const UiColor black{0, 0, 0};
  const UiColor white{255, 255, 255};
  // 255 * 50 / 100 is 127.5 and the result is 127, so the blend rounds down. Percentages below 0
  // or above 100 clamp to the end colours.
  EXPECT_EQ(UiBlendColor(black, white, 50), (UiColor{127, 127, 127}));
  EXPECT_EQ(UiBlendColor(black, white, 0), black);
  EXPECT_EQ(UiBlendColor(black, white, -5), black);
  EXPECT_EQ(UiBlendColor(black, white, 100), white);
  EXPECT_EQ(UiBlendColor(black, white, 250), white);
  EXPECT_EQ(UiBlendColor(colors::kAccent, colors::kDarkAccent, 35), (UiColor{39, 97, 155}));
}

TEST(UiMetrics, HeightsAtCommonDpis) {
  struct Case {
    int dpi;
    int line;
    int control;
    int button;
    int title;
  };
  // line = MulDiv(5, dpi, 96) + MulDiv(9, dpi, 72); control = line + 2 * 2 + 4.
  const Case cases[] = {{96, 17, 25, 29, -19}, {120, 21, 29, 33, -23}, {144, 26, 34, 38, -28},
                        {192, 34, 42, 46, -37}, {0, 17, 25, 29, -19}};
  for (const Case& c : cases) {
    const UiMetrics metrics(c.dpi, 2);
    EXPECT_EQ(metrics.LineHeight(), c.line) << c.dpi;
    EXPECT_EQ(metrics.ControlHeight(), c.control) << c.dpi;
    EXPECT_EQ(metrics.ButtonHeight(), c.button) << c.dpi;
    EXPECT_EQ(metrics.FontHeight(kUiFonts[kTitleFont].points), c.title) << c.dpi;
  }
  // MulDiv rounds to nearest with halves away from zero: 21 / 2 gives 11 and -21 / 2 gives -11. A
  // zero divisor gives -1.
  EXPECT_EQ(MulDiv(7, 3, 2), 11);
  EXPECT_EQ(MulDiv(-7, 3, 2), -11);
  EXPECT_EQ(MulDiv(1, 1, 0), -1);
}

TEST(UiDrawGlyph, PrimitiveCountsOfEveryGlyph) {
  struct Counts {
    std::size_t lines, rects, circles;
  };
  // Glyph ids 1 through 16, each drawn at size 24, with the number of lines, rects and circles
  // each one emits.
  const std::map<int, Counts> expected = {
      {1, {5, 1, 0}},  {2, {5, 1, 0}}, {3, {7, 0, 0}},  {4, {3, 0, 0}},  {5, {3, 0, 0}},
      {6, {2, 0, 0}},  {7, {2, 0, 0}}, {8, {8, 0, 1}},  {9, {4, 1, 0}},  {10, {4, 2, 0}},
      {11, {5, 3, 0}}, {12, {4, 3, 0}}, {13, {2, 0, 1}}, {14, {4, 0, 0}}, {15, {3, 0, 0}},
      {16, {9, 0, 0}}};
  for (const auto& [glyph, counts] : expected) {
    RecordingPainter painter;
    UiDrawGlyph(painter, glyph, {0, 0}, 24, colors::kAccent);
    EXPECT_EQ(painter.lines.size(), counts.lines) << glyph;
    EXPECT_EQ(painter.rects.size(), counts.rects) << glyph;
    EXPECT_EQ(painter.circles.size(), counts.circles) << glyph;
  }
  // Ids outside 1 through 16 draw nothing at all, not even a pen change.
  for (const int nothing : {0, 17, -1, 100}) {
    RecordingPainter painter;
    UiDrawGlyph(painter, nothing, {0, 0}, 24, colors::kAccent);
    EXPECT_TRUE(painter.Empty());
  }
}

TEST(UiDrawGlyph, ScaledAndOffsetWithAPenOfElevenPercent) {
  RecordingPainter up;
  UiDrawGlyph(up, 4, {10, 20}, 48, colors::kWhite);
  // Size 48 doubles the 24 grid: (12,5) becomes (24,10), then the origin moves it to (34,30). The
  // pen is 11% of 48, so 5.28 truncates to 5.
  ASSERT_EQ(up.lines.size(), 3u);
  // (12,5)-(12,19) on the 24 grid at twice the size.
  EXPECT_EQ(up.lines[0].first, (UiPoint{34, 30}));
  EXPECT_EQ(up.lines[0].second, (UiPoint{34, 58}));
  EXPECT_EQ(up.penWidth, 5);
  EXPECT_EQ(up.penColor, colors::kWhite);

  RecordingPainter settings;
  // At size 12 the pen is 1.32, so 1, and the circle's centre (6,6) is (12,12) on the 24 grid.
  UiDrawGlyph(settings, 8, {0, 0}, 12, colors::kAccent);
  ASSERT_EQ(settings.circles.size(), 1u);
  EXPECT_EQ(settings.circles[0].first, (UiPoint{6, 6}));
  EXPECT_EQ(settings.circles[0].second, 2);  // radius 3 at half size, rounded
  EXPECT_EQ(settings.penWidth, 1);
}

TEST(LayoutToolStrip, RightGroupFlushRightUnlessTheLeftGroupReachesIt) {
  const UiMetrics metrics(96, 2);
  using Kind = StripItem::Kind;
  const std::vector<StripItem> items = {
      {Kind::kButton, 60}, {Kind::kButton, 40}, {Kind::kSeparator, 0}, {Kind::kRightGroup, 0},
      {Kind::kButton, 50}};
  const StripLayout wide = LayoutToolStrip(items, {0, 0, 600, 40}, metrics);
  // The strip is the control height 25 plus 6, centred in the 40-pixel band: (40 - 31) / 2 = 4.
  EXPECT_EQ(wide.height, 31);
  EXPECT_EQ(wide.y, (40 - 25 - 6) / 2);
  EXPECT_EQ(wide.items[0].x, 12);
  // Each button takes its width plus an 8-pixel gap: 60 + 8 = 68, then 40 + 8 = 48. The separator
  // is 9 wide plus its gap, 17.
  EXPECT_EQ(wide.items[1].x, 12 + 68);
  EXPECT_EQ(wide.items[2].x, 12 + 68 + 48);
  EXPECT_EQ(wide.items[2].width, 9);
  // Flush right: ends 12 + 8 (its gap) before the edge.
  EXPECT_EQ(wide.items[4].x, 600 - (50 + 8) - 12);

  // At 200 wide, flush right would be 200 - 58 - 12 = 130, which is left of where the left group
  // ends (145), so the right group starts at 145 instead.
  const StripLayout narrow = LayoutToolStrip(items, {0, 0, 200, 40}, metrics);
  // The left group's total is 68 + 48 + 17 = 133: the right group follows it.
  EXPECT_EQ(narrow.items[4].x, 12 + 133);
}

TEST(ToolButton, WidthsAndContentPlacement) {
  const UiMetrics metrics(96, 2);
  // The text width 40 plus 24 of padding gives 64. A glyph adds its 17 plus a 7-pixel gap. A
  // glyph-only button is square, ButtonHeight wide.
  EXPECT_EQ(ToolButtonWidth(40, true, false, metrics), 64);
  EXPECT_EQ(ToolButtonWidth(40, true, true, metrics), 64 + 17 + 7);
  EXPECT_EQ(ToolButtonWidth(0, false, true, metrics), metrics.ButtonHeight());

  // Without text the glyph is centred in a square button.
  const int side = metrics.ButtonHeight();
  const ToolButtonContent square = LayoutToolButton({0, 0, side, side}, 0, false, true, metrics);
  // The glyph is the 96-dpi line height, 17.
  EXPECT_EQ(square.glyphSize, 17);
  EXPECT_EQ(square.glyphX, (side - 17) / 2);
  EXPECT_EQ(square.glyphY, (side - 17) / 2);

  const ToolButtonContent both = LayoutToolButton({0, 0, 100, 30}, 40, true, true, metrics);
  // The glyph, gap and text together are 17 + 7 + 40 = 64, centred in 100: (100 - 64) / 2 = 18.
  EXPECT_EQ(both.glyphX, (100 - 40 - 7 - 17) / 2);
  EXPECT_EQ(both.textLeft, both.glyphX + 17 + 7);
  EXPECT_EQ(both.textRight, 96);
  // Too narrow: the content starts 6 in.
  EXPECT_EQ(LayoutToolButton({0, 0, 30, 30}, 80, true, true, metrics).glyphX, 6);
}

TEST(HeaderBand, ButtonsAndTitleRoom) {
  const UiMetrics metrics(96, 2);
  // In a 500x50 band, the back button spans 12 to 12 + 70 = 82 and is 31 tall, centred vertically
  // at (50 - 32) / 2 = 9. The settings button ends 12 from the right, at 488, and is 90 wide. The
  // title starts 14 past the back button, or at the 12 margin when there is no back button. A band
  // too narrow for them gets an empty settings rect.
  const HeaderBandLayout layout = LayoutHeaderBand({0, 0, 500, 50}, 70, true, 90, metrics);
  EXPECT_EQ(layout.back, (UiRect{12, (50 - 25 - 7) / 2, 82, (50 - 25 - 7) / 2 + 31}));
  EXPECT_EQ(layout.settings.right, 488);
  EXPECT_EQ(layout.settings.left, 398);
  EXPECT_EQ(layout.titleLeft, 82 + 14);
  EXPECT_EQ(LayoutHeaderBand({0, 0, 500, 50}, 70, false, 90, metrics).titleLeft, 12);
  EXPECT_EQ(LayoutHeaderBand({0, 0, 9, 50}, 70, true, 90, metrics).settings, UiRect{});
}

TEST(BandGradientPercent, RowsOfTheBandClamped) {
  EXPECT_EQ(BandGradientPercent(100, 100, 50), 0);
  // (125 - 100) * 100 / 50 = 50. Rows above the band give 0, rows below it give 100, and a
  // zero-height band gives -1.
  EXPECT_EQ(BandGradientPercent(125, 100, 50), 50);
  EXPECT_EQ(BandGradientPercent(90, 100, 50), 0);
  EXPECT_EQ(BandGradientPercent(400, 100, 50), 100);
  EXPECT_EQ(BandGradientPercent(100, 100, 0), -1);
}

TEST(StatusLabelText, OnlyTheCountIsFilledIn) {
  // With no %d in the text, the count is appended after a space. An empty text becomes just the
  // count.
  EXPECT_EQ(StatusLabelText(L"%d files", 7), L"7 files");
  EXPECT_EQ(StatusLabelText(L"Files", 7), L"Files 7");
  EXPECT_EQ(StatusLabelText(L"", -3), L"-3");
  // A translation's other placeholders stay as written.
  EXPECT_EQ(StatusLabelText(L"%s: %d %n", 2), L"%s: 2 %n");
}

TEST(LayoutStatusBar, DetailGivesWayToTheHintsArea) {
  const UiMetrics metrics(96, 2);
  // Every character 10 pixels wide.
  const TextWidth width = [](const std::wstring& text, int) {
    return static_cast<int>(text.size()) * 10;
  };
  const UiRect bar{0, 0, 600, 24};
  // With 10-pixel characters, "Files 3" is 70 wide and starts at 10, so the detail follows at 80.
  // The detail is prefixed with two spaces, a middle dot and two spaces.
  const StatusBarLayout plain = LayoutStatusBar(L"Files", 3, L"abc", L"", bar, metrics, width);
  EXPECT_EQ(plain.label, L"Files 3");
  EXPECT_EQ(plain.detail, L"  \u00B7  abc");
  EXPECT_EQ(plain.detailX, 10 + 70);
  EXPECT_FALSE(plain.hintShown);

  // With a hint the detail must end before 600 - 200 - 10 = 390.
  const std::wstring detail(25, L'x');  // 5 + 25 characters: 300 pixels, ends at 380
  const StatusBarLayout fits = LayoutStatusBar(L"Files", 3, detail, L"tip", bar, metrics, width);
  EXPECT_FALSE(fits.detail.empty());
  EXPECT_TRUE(fits.hintShown);
  // The hint glyph starts 12 past the end of the detail and is drawn at 15 pixels, but its text
  // leaves the full 17-pixel line slot plus 4.
  EXPECT_EQ(fits.hintGlyphX, 380 + 12);
  EXPECT_EQ(fits.hintGlyphSize, 15);
  EXPECT_EQ(fits.hintTextLeft, 380 + 12 + 17 + 4);
  const std::wstring longer(27, L'x');  // ends at 400
  // Five prefix characters plus 27 make 320 pixels, ending at 400, past the 390 limit. So the
  // detail is dropped when a hint is set, and kept when there is none.
  EXPECT_TRUE(LayoutStatusBar(L"Files", 3, longer, L"tip", bar, metrics, width).detail.empty());
  EXPECT_FALSE(LayoutStatusBar(L"Files", 3, longer, L"", bar, metrics, width).detail.empty());

  // No room for the hint: line height + 28 must be under right - x - 22.
  const StatusBarLayout cramped =
      LayoutStatusBar(std::wstring(54, L'x'), 3, L"", L"tip", bar, metrics, width);
  EXPECT_FALSE(cramped.hintShown);
}

TEST(UiListRowColors, SelectionFocusAndStripes) {
  // A selected row shows white on accent while the list is focused, and text on a muted colour
  // when it is not. Unselected rows alternate: odd items use kOddRow, even items use white.
  EXPECT_EQ(UiListRowColors(true, true, 3), (UiRowColors{colors::kWhite, colors::kAccent}));
  EXPECT_EQ(UiListRowColors(true, false, 3),
            (UiRowColors{colors::kText, colors::kUnfocusedSelection}));
  EXPECT_EQ(UiListRowColors(false, true, 3), (UiRowColors{colors::kText, colors::kOddRow}));
  EXPECT_EQ(UiListRowColors(false, true, 4), (UiRowColors{colors::kText, colors::kWhite}));
}

TEST(UiListCustomDraw, StagesAndItemColours) {
  long result = -1;
  UiCustomDrawRecord prePaint{UiDrawStage::kPrePaint};
  // The pre-paint stage is handled and asks to be called for each item.
  EXPECT_TRUE(UiListCustomDraw(prePaint, true, result));
  EXPECT_EQ(result, kDrawNotifyItems);
  struct Case {
    long item;
    bool selected;
    bool focused;
    UiRowColors expected;
  };
  const Case cases[] = {{1, true, true, {colors::kWhite, colors::kAccent}},
                        {1, true, false, {colors::kText, colors::kUnfocusedSelection}},
                        {1, false, true, {colors::kText, colors::kOddRow}},
                        {2, false, false, {colors::kText, colors::kWhite}}};
  for (const Case& c : cases) {
    UiCustomDrawRecord item{UiDrawStage::kItemPrePaint, c.item, c.selected};
    result = -1;
    EXPECT_TRUE(UiListCustomDraw(item, c.focused, result));
    // Each item stage is handled: it asks for a new font and writes the row colours into the
    // record.
    EXPECT_EQ(result, kDrawNewFont);
    EXPECT_EQ(item.colors, c.expected) << c.item << c.selected << c.focused;
  }
  UiCustomDrawRecord other{UiDrawStage::kOther, 1, true};
  result = -1;
  // Any other stage is refused, and both the result and the record's colours are left as they
  // were.
  EXPECT_FALSE(UiListCustomDraw(other, true, result));
  EXPECT_EQ(result, -1);
  EXPECT_EQ(other.colors, UiRowColors{});
}

}  // namespace
}  // namespace widget_kit
