/*
 * Checks the colour and font rules the themes use, with no window or device context involved. The
 * rules cover how a bar's place in a band or a window's height picks a gradient or a solid fill,
 * where a progress bar's fill lies, and which text colour a gripper or button gets. They also
 * cover how the caption font is scaled and which theme a saved registry value brings back. Colours
 * come from ColorOfNumber, so an expected plain number names the colour number a rule asked for.
 * The gradient rules read the table that ColorTableSetup fills, so they run after it.
 */
#include <gtest/gtest.h>

#include "shell/theme/installed_theme.h"
#include "shell/theme/theme_fonts.h"
#include "shell/theme/theme_paint_rules.h"
#include "tests/support/scratch_folder.h"

namespace theme {
namespace {

// Colour lookup handed to every theme here: number n yields value n, so 13u or 18u in an
// expectation means colour number 13 or 18.
ColorRef ColorOfNumber(int number) { return static_cast<ColorRef>(number); }

TEST(BandBackground, BarsJoinIntoOneGradient) {
  // A bar covering 0 to 1000 of a 1000-wide band gets the whole gradient, brand blue on its left
  // and deep blue on its right.
  EXPECT_EQ(BandBackground(0, 1000, 1000), (AreaFill{kBrandBlue, kDeepBlue}));
  // Two bars side by side meet in one colour.
  const AreaFill left = BandBackground(0, 400, 1000);
  const AreaFill right = BandBackground(400, 1000, 1000);
  EXPECT_EQ(left.right, right.left);
  // 0.5 * (0,122,217) + 0.5 * (0,100,182) = (0,111,199), truncated.
  EXPECT_EQ(BandBackground(500, 500, 1000).left, MakeColorRef(0, 111, 199));
}

TEST(WindowBackground, ShortWindowsGetTheGradient) {
  // The gradient stops at a height of 150: 149 still gets it, 150 is plain white, and with the
  // first argument true even a 20-pixel window is white.
  EXPECT_EQ(WindowBackground(false, 149), (AreaFill{kBrandBlue, kDeepBlue}));
  EXPECT_EQ(WindowBackground(false, 150), Solid(kWhite));
  EXPECT_EQ(WindowBackground(true, 20), Solid(kWhite));
}

TEST(GradientArea, NewFillsFrom3001To3000) {
  // ColorTableSetup with a default environment maps the New theme's 3000 to deep blue and 3001 to
  // brand blue, so the area runs from 3001's colour to 3000's; passing true swaps the ends.
  CExtPaintManagerKestrelvanNew theme(ColorOfNumber);
  theme.ColorTableSetup({});
  EXPECT_EQ(GradientArea(theme, false), (AreaFill{kBrandBlue, kDeepBlue}));
  EXPECT_EQ(GradientArea(theme, true), (AreaFill{kDeepBlue, kBrandBlue}));
  CExtPaintManagerKestrelvan same(ColorOfNumber);
  same.ColorTableSetup({});  // 3000 and 3001 both white
  EXPECT_EQ(GradientArea(same, false), Solid(kWhite));
}

TEST(ProgressFill, PlainAndMarqueeBars) {
  struct Case {
    ProgressState bar;
    ProgressSpan expected;
  };
  // Each state gives length, thickness, position, range start and end, marquee flag and block
  // percentage; a span is an offset and a length. 50 of 0..100 on 200 pixels fills 100; a position
  // past the end is clamped to all 200, while a position below the range or an empty range fills
  // nothing.
  const Case cases[] = {
      {{200, 20, 50, 0, 100, false, 0}, {0, 100}},
      {{200, 20, 0, 0, 100, false, 0}, {0, 0}},
      {{200, 20, 150, 0, 100, false, 0}, {0, 200}},  // past the end: full
      {{200, 20, 5, 10, 20, false, 0}, {0, 0}},      // below the range
      {{200, 20, 50, 0, 0, false, 0}, {0, 0}},       // empty range
      // Marquee: 210 shortened to 200 (a multiple of 20); block 200 * 25 / 100 = 50; offset
      // (200 - 50) * 50 / 100 = 75.
      {{210, 20, 50, 0, 100, true, 25}, {75, 50}},
      {{210, 20, 0, 0, 100, true, 25}, {0, 50}},
      {{5, 20, 100, 0, 100, true, 100}, {0, 1}},     // shorter than its thickness: 1
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgressFill(c.bar), c.expected) << c.bar.length << " " << c.bar.position;
  }
}

TEST(TextColors, GripperAndButtons) {
  CExtPaintManagerKestrelvanNew theme(ColorOfNumber);
  // With the second argument true the gripper text is pale blue outright; otherwise colour number
  // 13 is looked up, and a colour passed in wins over both.
  EXPECT_EQ(GripperTextColor(theme, true, std::nullopt), kPaleBlue);
  EXPECT_EQ(GripperTextColor(theme, false, std::nullopt), 13u);
  EXPECT_EQ(GripperTextColor(theme, false, 0x123456u), 0x123456u);

  // A default request takes colour number 18. A pushed button uses its pushed colour over the
  // normal one, a checked button with no checked colour falls back to normal, a menu-bar button is
  // white or brand blue when checked, and a disabled one takes number 15 until it is given a
  // disabled colour.
  ButtonTextRequest plain;
  EXPECT_EQ(ButtonTextColor(theme, plain), 18u);
  ButtonTextRequest pushed;
  pushed.pushed = true;
  pushed.pushedColor = 0x111111;
  pushed.normal = 0x222222;
  EXPECT_EQ(ButtonTextColor(theme, pushed), 0x111111u);
  ButtonTextRequest checkedWithoutColor;
  checkedWithoutColor.checked = true;
  checkedWithoutColor.normal = 0x222222;
  EXPECT_EQ(ButtonTextColor(theme, checkedWithoutColor), 0x222222u);
  ButtonTextRequest menu;
  menu.onMenuBar = true;
  EXPECT_EQ(ButtonTextColor(theme, menu), kWhite);
  menu.checked = true;
  EXPECT_EQ(ButtonTextColor(theme, menu), kBrandBlue);
  ButtonTextRequest disabled;
  disabled.enabled = false;
  EXPECT_EQ(ButtonTextColor(theme, disabled), 15u);
  disabled.disabledColor = 0x333333;
  EXPECT_EQ(ButtonTextColor(theme, disabled), 0x333333u);

  // States 2 and 3 share white on brand blue; state 1 is deep blue on white. The frame-caption
  // painter fills its state 1 and 2 buttons with the first of these.
  EXPECT_EQ(CaptionButtonColors(2), (CaptionButtonLook{kWhite, kBrandBlue}));
  EXPECT_EQ(CaptionButtonColors(3), (CaptionButtonLook{kWhite, kBrandBlue}));
  EXPECT_EQ(CaptionButtonColors(1), (CaptionButtonLook{kDeepBlue, kWhite}));
}

TEST(ThemeCaptionFont, OneAndAHalfTimesTheStockHeight) {
  // The stock height is scaled by 1.5 and truncated toward zero with its sign kept: -13 gives
  // -19.5, so -19, and 12 gives 18. Face and weight are fixed.
  EXPECT_EQ(ThemeCaptionFontSpec(-13), (FontSpec{"Segoe UI", -19, 400}));
  EXPECT_EQ(ThemeCaptionFontSpec(12), (FontSpec{"Segoe UI", 18, 400}));
}

TEST(SavedTheme, RestoredByNameElseTheNativeLook) {
  // The registry lives in a file inside a fresh scratch folder, so each run starts with no saved
  // value, and with none the native look comes back.
  testsupport::ScratchFolder folder;
  platform::RegistryStore registry(folder.path() / "registry.reg");
  EXPECT_EQ(LoadSavedTheme(registry, ColorOfNumber)->ClassName(), "native");
  platform::RegistryKey key;
  ASSERT_EQ(platform::RegistryKey::Root(registry).CreateSubKey(kThemeStateKey, key),
            platform::RegistryStatus::Ok);
  key.SetValue(kThemeStateValue, platform::StringValue(L"CExtPaintManagerKestrelvanNew"));
  EXPECT_EQ(LoadSavedTheme(registry, ColorOfNumber)->ClassName(), "CExtPaintManagerKestrelvanNew");
  // A stock font passed in reaches the restored theme: its -12 becomes -18 in the caption font.
  const auto restored = LoadSavedTheme(registry, ColorOfNumber, FontSpec{"Sans", -12, 400});
  EXPECT_EQ(dynamic_cast<const CExtPaintManagerKestrelvan&>(*restored).ThemeCaptionFont(),
            (FontSpec{"Segoe UI", -18, 400}));
  // A name no theme answers to, or a value of the wrong type, falls back to the native look.
  key.SetValue(kThemeStateValue, platform::StringValue(L"SomeOtherTheme"));
  EXPECT_EQ(LoadSavedTheme(registry, ColorOfNumber)->ClassName(), "native");
  key.SetValue(kThemeStateValue, platform::DwordValue(7));
  EXPECT_EQ(LoadSavedTheme(registry, ColorOfNumber)->ClassName(), "native");
}

}  // namespace
}  // namespace theme
