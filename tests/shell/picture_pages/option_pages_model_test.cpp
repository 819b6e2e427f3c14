// The rotate, effects and convert pages' changes to the settings, and the convert page's
// placement of its Output group.
#include <gtest/gtest.h>

#include "shell/picture_pages/convert_page_model.h"
#include "shell/picture_pages/rotate_page_model.h"

namespace picture_pages {
namespace {

TEST(RotatePageModelTest, QuarterTurnsStayWithinAHalfTurn) {
  struct Case {
    std::int32_t start;
    bool right;
    std::int32_t expected;
  };
  // Turning past a half turn wraps by a full turn: 180 right would be 270 and is expected as -90,
  // and -180 left would be -270 and is expected as 90. -180 itself is kept and is not rewritten as
  // 180.
  const Case cases[] = {{0, true, 90},    {90, true, 180},   {180, true, -90},
                        {0, false, -90},  {-90, false, -180}, {-180, false, 90},
                        {-180, true, -90}, {90, false, 0}};
  for (const Case& c : cases) {
    BatchSettings settings;
    settings.rotateAngle = c.start;
    c.right ? RotateRight(settings) : RotateLeft(settings);
    EXPECT_EQ(settings.rotateAngle, c.expected) << c.start << (c.right ? " right" : " left");
  }
  // Any walk from 0 stays on the five quarter turns.
  BatchSettings settings;
  // Steps 0, 3 and 6 turn left and the rest turn right, so the angle goes -90, 0, 90, 0, 90, 180,
  // 90, 180, -90, which reaches both ends of the range.
  for (int step = 0; step < 9; ++step) {
    (step % 3 == 0) ? RotateLeft(settings) : RotateRight(settings);
    EXPECT_TRUE(settings.rotateAngle >= -180 && settings.rotateAngle <= 180);
  }
}

TEST(RotatePageModelTest, TogglesFlipTheirOwnSettingOnly) {
  BatchSettings settings;
  ToggleMirror(settings);
  EXPECT_EQ(settings.flipHorizontal, 1);
  EXPECT_EQ(settings.flipVertical, 0);
  // Each toggle flips only its own field between 0 and 1: mirroring twice brings horizontal back
  // to 0, while the single flip leaves vertical at 1.
  ToggleFlip(settings);
  ToggleMirror(settings);
  EXPECT_EQ(settings.flipHorizontal, 0);
  EXPECT_EQ(settings.flipVertical, 1);
  ToggleGrayscale(settings);
  EXPECT_EQ(settings.grayscale, 1);
  EXPECT_EQ(settings.normalizeColors, 0);
  ToggleNormalize(settings);
  ToggleGrayscale(settings);
  EXPECT_EQ(settings.grayscale, 0);
  EXPECT_EQ(settings.normalizeColors, 1);
  // In both calls here, SetAutoRotate returns the same value it was given.
  EXPECT_TRUE(SetAutoRotate(settings, true));
  EXPECT_EQ(settings.autoRotate, 1);
  EXPECT_FALSE(SetAutoRotate(settings, false));
  EXPECT_EQ(settings.autoRotate, 0);
}

TEST(ConvertPageModelTest, ChoicesRoundTripAndOutOfRangeFormatsStoreZero) {
  struct Case {
    MailOptionChoices choices;
    std::int32_t format, mode;
  };
  // The first field is the format selection, and the second sets the export mode (true gives 1).
  // The selections -1 and 3 store format 0, which MailOptionsFrom then reads back as selection 0.
  const Case cases[] = {{{2, true, true, false, true}, 2, 1},
                        {{1, false, false, true, false}, 1, 0},
                        {{-1, false, false, true, false}, 0, 0},
                        {{3, true, false, false, false}, 0, 1}};
  for (const Case& c : cases) {
    BatchSettings settings;
    ApplyMailOptions(c.choices, settings);
    EXPECT_EQ(settings.pstFormat, c.format);
    EXPECT_EQ(settings.pstExportMode, c.mode);
    EXPECT_EQ(settings.pstMergeSingle, c.choices.mergeSingle);
    EXPECT_EQ(settings.pstIncludeImages, c.choices.includeImages);
    EXPECT_EQ(settings.mailPageBreak, c.choices.pageBreak);
    const MailOptionChoices back = MailOptionsFrom(settings);
    EXPECT_EQ(back.formatSelection, c.format);
    EXPECT_EQ(back.combineAll, c.mode == 1);
  }
  // Stored formats outside the list, above or below it, map to selection 0.
  EXPECT_EQ(FormatSelectionFor(7), 0);
  EXPECT_EQ(FormatSelectionFor(-2), 0);
}

TEST(ConvertPageModelTest, OutputGroupFillsThePageToItsMargin) {
  const PageRect client{0, 0, 400, 300};
  // With the group at x 10, the right and bottom margin is also 10 (400-10-10 = 380, 300-40-10 =
  // 250). With the group at x 0, the margin is 7 (393, 253).
  EXPECT_EQ(LayoutOutputGroup(client, {10, 40, 100, 100}), (PageRect{10, 40, 380, 250}));
  EXPECT_EQ(LayoutOutputGroup(client, {0, 40, 100, 100}), (PageRect{0, 40, 393, 253}));
  // Too small a room leaves the group as it was.
  const PageRect group{10, 220, 100, 50};
  // A group at y 220 and a client only 95 wide both come back exactly as they were passed in.
  EXPECT_EQ(LayoutOutputGroup(client, group), group);
  EXPECT_EQ(LayoutOutputGroup({0, 0, 95, 300}, {10, 10, 50, 50}), (PageRect{10, 10, 50, 50}));
}

TEST(ConvertPageModelTest, RowsStackWithTheFirstGapAndHiddenRowsTakeNoRoom) {
  const std::vector<PageRect> rows = {
      {10, 20, 200, 20}, {10, 45, 200, 20}, {10, 90, 200, 30}, {10, 200, 200, 20}};
  // The gap is taken from the first two rows: the first row ends at 40 and the second starts at
  // 45, a gap of 5. The hidden row stays where it was and takes no room, so the last row goes to
  // 45+20+5 = 70.
  const auto placed = StackOutputRows(rows, {true, true, false, true});
  EXPECT_EQ(placed[0].y, 20);
  EXPECT_EQ(placed[1].y, 45);
  EXPECT_EQ(placed[2].y, 90);  // hidden: not moved
  EXPECT_EQ(placed[3].y, 70);
  // A gap below 2 becomes 6.
  const auto tight = StackOutputRows({{0, 0, 10, 10}, {0, 5, 10, 10}, {0, 50, 10, 10}},
                                     {true, true, true});
  // The first row ends at 10 and the next starts at 5, a gap of -5, which becomes 6: 10+6 = 16,
  // then 16+10+6 = 32.
  EXPECT_EQ(tight[1].y, 16);
  EXPECT_EQ(tight[2].y, 32);
}

}  // namespace
}  // namespace picture_pages
