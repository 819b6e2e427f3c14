// The angle and canvas dialogs: what opens, what OK stores, their ranges and lists.
#include <gtest/gtest.h>

#include "shell/picture_pages/angle_dialog_model.h"
#include "shell/picture_pages/canvas_dialog_model.h"

namespace picture_pages {
namespace {

// Truncation, not rounding: 45.9 stores 45 and 0.5 stores 0. In every case the stored background
// equals the overflow index. Index -1 of both lists gives the same interpolation code and overflow
// method as index 0, with background -1.
TEST(AngleDialogModelTest, OkStoresTruncatedAngleAndTheListsCodes) {
  struct Case {
    double angle;
    int interpolation, overflow;
    std::uint16_t storedAngle;
    std::int32_t code, method, background;
  };
  // Columns are angle, interpolation index, overflow index, stored angle, interpolation code,
  // overflow method and background.
  const Case cases[] = {{45.9, 0, 0, 45, 1, 2, 0},     {360, 4, 6, 360, 6, 3, 6},
                        {0.5, 6, 3, 0, 8, 4, 3},        {90, -1, -1, 90, 1, 2, -1},
                        {10, 2, 2, 10, 4, 2, 2}};
  for (const Case& c : cases) {
    BatchSettings settings;
    AngleChoices choices;
    choices.angle = c.angle;
    choices.interpolation = c.interpolation;
    choices.overflow = c.overflow;
    StoreAngleChoices(choices, settings);
    EXPECT_EQ(settings.freeAngle, c.storedAngle) << c.angle;
    EXPECT_EQ(settings.angleInterpolation, c.code) << c.interpolation;
    EXPECT_EQ(settings.angleOverflow, c.method) << c.overflow;
    EXPECT_EQ(settings.angleBackground, c.background);
  }
}

// The lists open on index 0 whatever codes are stored. An immediate OK therefore replaces the
// stored 6, 5 and 4 with the codes for index 0.
TEST(AngleDialogModelTest, OpensWithStoredAngleAndListsOnTheirFirstEntry) {
  BatchSettings settings;
  settings.freeAngle = 30;
  settings.angleKeepSize = 1;
  settings.angleInterpolation = 6;
  settings.angleOverflow = 5;
  settings.angleBackground = 4;
  const AngleChoices choices = AngleChoicesFrom(settings);
  EXPECT_EQ(choices.angle, 30);
  EXPECT_TRUE(choices.keepSize);
  EXPECT_EQ(choices.interpolation, 0);
  EXPECT_EQ(choices.overflow, 0);
  // OK at once: interpolation 1, overflow 2 with background 0; angle and keep-size kept.
  StoreAngleChoices(choices, settings);
  EXPECT_EQ(settings.freeAngle, 30);
  EXPECT_EQ(settings.angleKeepSize, 1);
  EXPECT_EQ(settings.angleInterpolation, 1);
  EXPECT_EQ(settings.angleOverflow, 2);
  EXPECT_EQ(settings.angleBackground, 0);
}

TEST(AngleDialogModelTest, Range) {
  // Both ends, 0 and 360, are inside the range; anything below 0 or above 360 is outside it.
  for (const double inside : {0.0, 0.1, 359.9, 360.0}) EXPECT_TRUE(AngleInRange(inside));
  for (const double outside : {-0.1, 360.01, -90.0}) EXPECT_FALSE(AngleInRange(outside));
}

// Fresh settings open with a 1280 x 1024 canvas that is off. Storing with the canvas off still
// writes the width, height and colour, and the flag is stored as 0 or 1.
TEST(CanvasDialogModelTest, OkStoresEveryValueEvenWithCanvasOff) {
  BatchSettings settings;
  CanvasChoices choices = CanvasChoicesFrom(settings);
  EXPECT_EQ(choices.width, 1280);
  EXPECT_EQ(choices.height, 1024);
  EXPECT_FALSE(choices.useCanvas);
  // Aggregate order is width, height, colour, then the use-canvas flag.
  choices = {640, 480, 0x00336699, false};
  StoreCanvasChoices(choices, settings);
  EXPECT_EQ(settings.canvasWidth, 640);
  EXPECT_EQ(settings.canvasHeight, 480);
  EXPECT_EQ(settings.canvasColor, 0x00336699u);
  EXPECT_EQ(settings.useCanvas, 0);
  choices.useCanvas = true;
  StoreCanvasChoices(choices, settings);
  EXPECT_EQ(settings.useCanvas, 1);
}

TEST(CanvasDialogModelTest, StandardSizesAndRange) {
  // The lookup returns its key, so entry 0 shows the untranslated key, while sized entries are
  // formatted as width x height. CanvasSizeAt gives nothing for index 0 and index 15, and sides
  // from 1 to 10000 are accepted.
  const auto texts = CanvasSizeTexts([](std::wstring_view key) { return std::wstring(key); });
  ASSERT_EQ(texts.size(), static_cast<std::size_t>(kCanvasSizeCount));
  EXPECT_EQ(texts[0], L"PICK_SIZE");
  EXPECT_EQ(texts[14], L"1600 x 1050");
  EXPECT_EQ(CanvasSizeAt(14)->width, 1600u);
  EXPECT_EQ(CanvasSizeAt(14)->height, 1050u);
  EXPECT_EQ(CanvasSizeAt(1)->height, 75u);
  EXPECT_FALSE(CanvasSizeAt(0));
  EXPECT_FALSE(CanvasSizeAt(15));
  EXPECT_TRUE(CanvasSideInRange(1) && CanvasSideInRange(10000));
  EXPECT_FALSE(CanvasSideInRange(0) || CanvasSideInRange(10001));
}

}  // namespace
}  // namespace picture_pages
