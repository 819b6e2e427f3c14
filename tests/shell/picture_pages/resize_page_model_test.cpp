// The resize page's units, modes, presets and enable rules, and where its values go.
#include <gtest/gtest.h>

#include "shell/picture_pages/resize_page_model.h"

namespace picture_pages {
namespace {

// The screen size passed to PickPreset; preset 1 takes it as 1920 x 1080.
constexpr ScreenSize kScreen{1920, 1080};

// The model reads the preview picture through a callback that returns picture_, so a test can
// change the picture after the model is built and every conversion sees the change.
class ResizePageModelTest : public ::testing::Test {
 protected:
  PictureSize picture_;  // none in the preview unless a test puts one there
  ResizePageModel page_{[this] { return picture_; }};
};

TEST_F(ResizePageModelTest, PercentPresetThenPixelsConvertsFromTheReferenceWidth) {
  // Preset 26 sets both sides to 50 percent. Switching only the width list to pixels converts 50 %
  // of the reference width, 1280 when there is no picture, to 640, and leaves the height in
  // percent.
  page_.PickPreset(26, kScreen);  // "50%"
  EXPECT_EQ(page_.newWidth, 50u);
  EXPECT_EQ(page_.newHeight, 50u);
  EXPECT_EQ(page_.widthUnit, kPercent);
  EXPECT_EQ(page_.heightUnit, kPercent);
  page_.ChangeWidthUnit(kPixels);
  EXPECT_EQ(page_.newWidth, 640u);  // 50 % of 1280
  EXPECT_EQ(page_.heightUnit, kPercent);
}

TEST_F(ResizePageModelTest, UnitChangesBetweenPixelsAndPercent) {
  struct Case {
    PictureSize picture;
    std::int32_t from;
    std::uint32_t value;
    std::int32_t to;
    std::uint32_t expected;
  };
  // The reference is 1280 with no picture and the picture's width otherwise. Integer division
  // makes 1 pixel of 1280 come out as 0 percent.
  const Case cases[] = {
      {{}, kPixels, 640, kPercent, 50},          // 640 x 100 / 1280
      {{}, kPercent, 25, kPixels, 320},          // 1280 x 25 / 100
      {{800, 600}, kPixels, 200, kPercent, 25},  // 200 x 100 / 800
      {{800, 600}, kPercent, 50, kPixels, 400},
      {{}, kPercent, 0, kPixels, 0},             // nothing to convert
      {{}, kPixels, 1, kPercent, 0},             // truncated
  };
  for (const Case& c : cases) {
    picture_ = c.picture;
    page_.widthUnit = c.from;
    page_.newWidth = c.value;
    page_.ChangeWidthUnit(c.to);
    EXPECT_EQ(page_.newWidth, c.expected) << c.from << "->" << c.to << " of " << c.value;
    EXPECT_EQ(page_.widthUnit, c.to);
  }
}

// Only the height converts: 300 of the 600-pixel picture height is 50 %, and the width unit stays
// in pixels.
TEST_F(ResizePageModelTest, HeightUnitConvertsTheHeight) {
  picture_ = {800, 600};
  page_.newHeight = 300;
  page_.ChangeHeightUnit(kPercent);
  EXPECT_EQ(page_.newHeight, 50u);
  EXPECT_EQ(page_.widthUnit, kPixels);
}

// KB in either list puts both lists on KB and turns the width into the target size, with a width
// of 0 becoming 100. Smart crop is ticked first so the test shows its tick is disabled anyway. The
// height row is hidden and the target presets are listed.
TEST_F(ResizePageModelTest, KiloBytesInEitherListEntersTargetSizeMode) {
  for (const bool byHeight : {false, true}) {
    ResizePageModel page([] { return PictureSize{}; });
    page.newWidth = 0;
    page.smartCrop = 1;
    byHeight ? page.ChangeHeightUnit(kKiloBytes) : page.ChangeWidthUnit(kKiloBytes);
    EXPECT_TRUE(page.IsTargetSizeMode());
    EXPECT_EQ(page.widthUnit, kKiloBytes);
    EXPECT_EQ(page.heightUnit, kKiloBytes);
    EXPECT_EQ(page.newWidth, 100u);
    const ResizeControlStates& s = page.states();
    EXPECT_FALSE(s.heightRowShown);
    EXPECT_FALSE(s.keepAspectEnabled || s.smartCropEnabled || s.switchSidesEnabled ||
                 s.doNotEnlargeEnabled || s.heightPriorityEnabled || s.canvasEnabled);
    EXPECT_TRUE(s.targetSizeLabel);
    EXPECT_TRUE(page.targetPresetsListed());
  }
}

// A nonzero width carries over unchanged as the target: 640 stays 640 KB.
TEST_F(ResizePageModelTest, NonzeroWidthBecomesTheTargetSize) {
  page_.newWidth = 640;
  page_.ChangeWidthUnit(kKiloBytes);
  EXPECT_EQ(page_.newWidth, 640u);
}

// Leaving KB through the height list moves both lists to the new unit and resets both sides to
// that unit's defaults: 1280 x 1024 for pixels, 100 x 100 for percent.
TEST_F(ResizePageModelTest, LeavingTargetSizeModeResetsBothSides) {
  struct Case {
    std::int32_t to;
    std::uint32_t width, height;
  };
  for (const Case& c : {Case{kPixels, 1280, 1024}, Case{kPercent, 100, 100}}) {
    ResizePageModel page([] { return PictureSize{}; });
    page.ChangeWidthUnit(kKiloBytes);
    page.ChangeHeightUnit(c.to);
    EXPECT_FALSE(page.IsTargetSizeMode());
    EXPECT_EQ(page.widthUnit, c.to);
    EXPECT_EQ(page.heightUnit, c.to);
    EXPECT_EQ(page.newWidth, c.width);
    EXPECT_EQ(page.newHeight, c.height);
    EXPECT_TRUE(page.states().heightRowShown);
    EXPECT_TRUE(page.states().canvasEnabled);
    EXPECT_FALSE(page.targetPresetsListed());
  }
}

// Smart crop clears keep-aspect and disables keep-aspect, height priority and canvas. Clearing
// smart crop and updating again enables keep-aspect and canvas.
TEST_F(ResizePageModelTest, SmartCropClearsAspectAndDisablesItsNeighbours) {
  page_.smartCrop = 1;
  page_.UpdateOptionStates();
  EXPECT_EQ(page_.keepAspect, 0u);
  EXPECT_FALSE(page_.states().keepAspectEnabled);
  EXPECT_FALSE(page_.states().heightPriorityEnabled);
  EXPECT_FALSE(page_.states().canvasEnabled);
  page_.smartCrop = 0;
  page_.UpdateOptionStates();
  EXPECT_TRUE(page_.states().keepAspectEnabled && page_.states().canvasEnabled);
}

// Choosing percent for the height clears smart crop and do-not-enlarge and disables both ticks;
// going back to pixels enables smart crop again.
TEST_F(ResizePageModelTest, PercentClearsAndDisablesCroppingAndNotEnlarging) {
  page_.smartCrop = 1;
  page_.doNotEnlarge = 1;
  page_.ChangeHeightUnit(kPercent);
  EXPECT_EQ(page_.smartCrop, 0u);
  EXPECT_EQ(page_.doNotEnlarge, 0u);
  EXPECT_FALSE(page_.states().smartCropEnabled);
  EXPECT_FALSE(page_.states().doNotEnlargeEnabled);
  page_.ChangeHeightUnit(kPixels);
  EXPECT_TRUE(page_.states().smartCropEnabled);
}

TEST_F(ResizePageModelTest, UntickingAspectClearsCroppingAndNotEnlarging) {
  page_.smartCrop = 1;
  page_.doNotEnlarge = 1;
  page_.keepAspect = 0;
  // keepAspect is set directly, and KeepAspectChanged then applies the rule: smart crop and
  // do-not-enlarge are cleared while canvas stays enabled.
  page_.KeepAspectChanged();
  EXPECT_EQ(page_.smartCrop, 0u);
  EXPECT_EQ(page_.doNotEnlarge, 0u);
  EXPECT_TRUE(page_.states().canvasEnabled);
}

TEST_F(ResizePageModelTest, PresetsOfEachMode) {
  struct Case {
    int index;
    std::uint32_t width, height;
    std::int32_t unit;
  };
  // Preset 1 is the screen size. Presets 3, 19 and 20 are fixed pixel sizes, and 2, 21 and 35 are
  // percentages from 10 % up to 400 %.
  const Case cases[] = {{1, 1920, 1080, kPixels},  {2, 100, 100, kPercent},
                        {3, 320, 200, kPixels},    {19, 960, 640, kPixels},
                        {20, 1024, 768, kPixels},  {21, 10, 10, kPercent},
                        {35, 400, 400, kPercent}};
  for (const Case& c : cases) {
    ResizePageModel page([] { return PictureSize{}; });
    page.PickPreset(c.index, kScreen);
    EXPECT_EQ(page.newWidth, c.width) << c.index;
    EXPECT_EQ(page.newHeight, c.height) << c.index;
    EXPECT_EQ(page.widthUnit, c.unit) << c.index;
  }
  // Entry 0 and entries past the end set nothing.
  for (const int index : {0, 36, -1}) {
    // -1 is checked as well, so a negative index also leaves the default width of 1280.
    page_.PickPreset(index, kScreen);
    EXPECT_EQ(page_.newWidth, 1280u);
  }
  // In KB mode the same indexes pick from the target list: entries 1 to 8 set the width to 20
  // through 5120 KB while the height stays 1024, and entry 0 keeps the last target.
  page_.ChangeWidthUnit(kKiloBytes);
  const std::uint32_t targets[] = {20, 50, 100, 200, 500, 1024, 2048, 5120};
  for (int index = 1; index <= 8; ++index) {
    page_.PickPreset(index, kScreen);
    EXPECT_EQ(page_.newWidth, targets[index - 1]);
    EXPECT_EQ(page_.newHeight, 1024u);
  }
  page_.PickPreset(0, kScreen);
  EXPECT_EQ(page_.newWidth, 5120u);
}

TEST(ResizePresetTextsTest, ScreenEntryShowsTheSizeAsFilled) {
  const TextLookup english = [](std::wstring_view key) {
    // The lookup returns the key for every entry except the screen one, whose %dx%d is filled with
    // the screen size, 1366x768 here.
    return key == L"SCREEN_SIZE" ? std::wstring(L"[Screen Size] - %dx%d") : std::wstring(key);
  };
  const auto sizes = SizePresetTexts(english, {1366, 768});
  ASSERT_EQ(sizes.size(), static_cast<std::size_t>(kSizePresetCount));
  EXPECT_EQ(sizes[1], L"[Screen Size] - 1366x768");
  EXPECT_EQ(sizes[35], L"400%");
  // A translated text with a wrong placeholder stays as written.
  const TextLookup hostile = [](std::wstring_view) { return std::wstring(L"%s%n %d"); };
  // Only the %d is replaced, by the width 1, while %s and %n are kept as plain text.
  EXPECT_EQ(SizePresetTexts(hostile, {1, 2})[1], L"%s%n 1");
  const auto targets = TargetSizePresetTexts(english);
  ASSERT_EQ(targets.size(), static_cast<std::size_t>(kTargetSizePresetCount));
  // Entry 8 is the 5 MB target, the same as 5120 KB at preset 8 above.
  EXPECT_EQ(targets[8], L"5 MB");
}

TEST_F(ResizePageModelTest, ValuesReachTheSettingsAndTheSavedValues) {
  struct Case {
    std::int32_t widthUnit, heightUnit;
    std::uint8_t widthInPercent, heightInPercent, useTarget;
  };
  // Each unit pair maps to the percent and target flags. The sides are written whatever the mode,
  // and in every case targetSizeKB receives the width, 300.
  const Case cases[] = {{kPixels, kPixels, 0, 0, 0},
                        {kPercent, kPixels, 1, 0, 0},
                        {kPixels, kPercent, 0, 1, 0},
                        {kKiloBytes, kKiloBytes, 0, 0, 1}};
  for (const Case& c : cases) {
    page_.widthUnit = c.widthUnit;
    page_.heightUnit = c.heightUnit;
    page_.newWidth = 300;
    page_.newHeight = 200;
    BatchSettings settings;
    page_.ApplyTo(settings);
    EXPECT_EQ(settings.widthInPercent, c.widthInPercent);
    EXPECT_EQ(settings.heightInPercent, c.heightInPercent);
    EXPECT_EQ(settings.useTargetSize, c.useTarget);
    EXPECT_EQ(settings.resizeWidth, 300);
    EXPECT_EQ(settings.resizeHeight, 200);
    EXPECT_EQ(settings.targetSizeKB, 300);

    // A fresh model loaded from Saved() keeps the width and the height unit, and returns to target
    // mode with a hidden height row only when KB was saved.
    ResizePageModel loaded([] { return PictureSize{}; });
    loaded.LoadSaved(page_.Saved());
    EXPECT_EQ(loaded.Saved().width, 300u);
    EXPECT_EQ(loaded.Saved().heightType, static_cast<std::uint32_t>(c.heightUnit));
    EXPECT_EQ(loaded.IsTargetSizeMode(), c.useTarget == 1);
    EXPECT_EQ(loaded.states().heightRowShown, c.useTarget == 0);
  }
}

TEST_F(ResizePageModelTest, SavedValuesThatLeaveThePageAlone) {
  // Zero sides and the unknown width type 7 leave the defaults of 1280 x 1024 in pixels.
  SavedResizeValues saved;
  saved.width = 0;
  saved.height = 0;
  saved.widthType = 7;
  page_.LoadSaved(saved);
  EXPECT_EQ(page_.newWidth, 1280u);
  EXPECT_EQ(page_.newHeight, 1024u);
  EXPECT_EQ(page_.widthUnit, kPixels);
  // Either list on KB puts the page into target-size mode.
  saved.heightType = kKiloBytes;
  page_.LoadSaved(saved);
  EXPECT_EQ(page_.widthUnit, kKiloBytes);
  EXPECT_FALSE(page_.states().heightRowShown);
}

// Without a picture the reference sides are 1280 x 1024. TargetSide passes pixels and KB through
// unchanged. Percent becomes pixels of the picture side, or of the given 1280 when that side is 0:
// 50 % of 641 is 320 by integer division, and 200 % of 640 is 1280.
TEST(ResizeReferenceTest, MainWindowHelpers) {
  EXPECT_EQ(ReferenceWidth({}), 1280u);
  EXPECT_EQ(ReferenceHeight({}), 1024u);
  EXPECT_EQ(ReferenceWidth({640, 480}), 640u);
  EXPECT_EQ(ReferenceHeight({640, 480}), 480u);
  struct Case {
    std::int32_t unit;
    std::uint32_t value, picture, expected;
  };
  const Case cases[] = {{kPixels, 700, 0, 700},   {kKiloBytes, 50, 640, 50},
                        {kPercent, 50, 0, 1280},  {kPercent, 50, 641, 320},
                        {kPercent, 200, 640, 1280}};
  for (const Case& c : cases) {
    EXPECT_EQ(TargetSide(c.unit, c.value, c.picture, 1280), c.expected)
        << c.unit << " " << c.value << " " << c.picture;
  }
}

}  // namespace
}  // namespace picture_pages
