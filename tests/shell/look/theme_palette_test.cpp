/*
 * Checks the colour tables of the two Kestrelvan themes: which colour numbers ThemeColor and
 * KitColor remap, and on which screens ColorTableSetup leaves the native table alone. It also
 * checks the HLS conversions behind the lighter gradient colour, the names CreatePaintManager
 * accepts, and the bar and frame metrics. With NumberAsColor an unmapped number comes back as
 * itself, so any other value was put there by the theme's table. StyledScreen gives an environment
 * in which ColorTableSetup does remap.
 */
#include <gtest/gtest.h>

#include "shell/theme/color_ref.h"
#include "shell/theme/hls_color.h"
#include "shell/theme/paint_managers.h"

namespace theme {
namespace {

// A native look where every number has its own colour: number n gives n.
ColorRef NumberAsColor(int number) { return static_cast<ColorRef>(number); }

// The other fields keep their defaults; a default environment alone already lets the tables be
// remapped, as the paint-rule tests show.
ThemeEnvironment StyledScreen() {
  ThemeEnvironment environment;
  environment.gradientFirst = MakeColorRef(10, 36, 106);
  environment.buttonFace = MakeColorRef(240, 240, 240);
  return environment;
}

TEST(ThemeColor, CaptionTextsArePaleBlueAndOthersFollowTheTable) {
  CExtPaintManagerKestrelvan theme(NumberAsColor);
  // Numbers 9 and 19 are pale blue both before and after setup; 3000 follows the table, staying
  // itself until setup and turning white after.
  EXPECT_EQ(theme.ThemeColor(9), kPaleBlue);
  EXPECT_EQ(theme.ThemeColor(19), kPaleBlue);
  EXPECT_EQ(theme.ThemeColor(13), 13u);
  EXPECT_EQ(theme.ThemeColor(3000), 3000u);
  theme.ColorTableSetup(StyledScreen());
  EXPECT_EQ(theme.ThemeColor(9), kPaleBlue);
  EXPECT_EQ(theme.ThemeColor(3000), kWhite);
}

TEST(ColorTableSetup, BothThemesMapTheirTables) {
  struct Row {
    int number;
    ColorRef kestrelvan;
    ColorRef kestrelvanNew;
  };
  // The lighter colour made from the environment's first gradient colour, which the older theme
  // uses for 3039 and 3041.
  const ColorRef light = LightColorFromGradient(StyledScreen().gradientFirst);
  // In both themes 15 takes the environment's button face, 240 in each channel, 1000 borrows
  // native number 1004, and 3002 and 1004 stay as they are.
  const Row rows[] = {
      {1000, 1004, 1004},           {1001, kPaleBlue, kBrandBlue}, {2003, kPaleBlue, kBrandBlue},
      {3000, kWhite, kDeepBlue},    {3001, kWhite, kBrandBlue},    {3004, 1004, kDeepBlue},
      {3005, 1004, kDeepBlue},      {3006, kPaleBlue, kPaleBlue},  {3009, kPaleBlue, kPaleBlue},
      {3015, 3015, kBrandBlue},     {3020, 3020, kBrandBlue},      {3021, kPaleBlue, kPaleBlue},
      {3024, kPaleBlue, kBrandBlue}, {3026, kPaleBlue, kPaleBlue}, {3039, light, kBrandBlue},
      {3041, light, kBrandBlue},    {3042, 3042, kDarkGrey},       {15, 0xF0F0F0, 0xF0F0F0},
      {3002, 3002, 3002},           {1004, 1004, 1004},
  };
  CExtPaintManagerKestrelvan kestrelvan(NumberAsColor);
  CExtPaintManagerKestrelvanNew kestrelvanNew(NumberAsColor);
  kestrelvan.ColorTableSetup(StyledScreen());
  kestrelvanNew.ColorTableSetup(StyledScreen());
  for (const Row& row : rows) {
    EXPECT_EQ(kestrelvan.KitColor(row.number), row.kestrelvan) << row.number;
    EXPECT_EQ(kestrelvanNew.KitColor(row.number), row.kestrelvanNew) << row.number;
  }
}

TEST(ColorTableSetup, ScreensThatKeepTheNativeTable) {
  ThemeEnvironment eightBit = StyledScreen();
  eightBit.bitsPerPixel = 8;
  ThemeEnvironment noStyles = StyledScreen();
  noStyles.visualStyles = false;
  ThemeEnvironment scheme3 = StyledScreen();
  scheme3.colorScheme = 3;
  // An 8-bit screen, visual styles off, or colour scheme 3 each keep the native table: every
  // number checked comes back as itself.
  for (const ThemeEnvironment& environment : {eightBit, noStyles, scheme3}) {
    CExtPaintManagerKestrelvanNew theme(NumberAsColor);
    theme.ColorTableSetup(environment);
    for (const int number : {15, 1000, 1001, 3000, 3039, 3042}) {
      EXPECT_EQ(theme.KitColor(number), static_cast<ColorRef>(number));
    }
  }
}

TEST(LightColor, KeepsTheHueAndLiftsTheLightness) {
  // The lightness moves 95 per cent of the way toward 1 while the hue stays within 0.01.
  const ColorRef light = LightColorFromGradient(MakeColorRef(0, 84, 227));
  const HlsColor before = RgbToHls(MakeColorRef(0, 84, 227));
  const HlsColor after = RgbToHls(light);
  EXPECT_NEAR(after.hue, before.hue, 0.01);
  EXPECT_NEAR(after.lightness, before.lightness + (1 - before.lightness) * 0.95, 0.005);
  // Grey stays grey; white stays white.
  EXPECT_EQ(LightColorFromGradient(kWhite), kWhite);
  const ColorRef grey = LightColorFromGradient(MakeColorRef(128, 128, 128));
  EXPECT_EQ(RedOf(grey), GreenOf(grey));
  EXPECT_EQ(GreenOf(grey), BlueOf(grey));
}

TEST(HlsColor, RoundTripsEveryPrimaryAndMix) {
  for (const ColorRef color : {MakeColorRef(255, 0, 0), MakeColorRef(0, 255, 0),
                               MakeColorRef(0, 0, 255), MakeColorRef(0, 122, 217),
                               MakeColorRef(229, 241, 251), MakeColorRef(72, 72, 72)}) {
    // Each colour converts to HLS and back to exactly the same value.
    EXPECT_EQ(HlsToRgb(RgbToHls(color)), color);
  }
}

TEST(CreatePaintManager, ByClassNameOrShortNameOnly) {
  struct Case {
    const char* name;
    const char* className;
  };
  // Either the full class name or the name without its prefix is accepted, exactly as written;
  // lower case, an empty name, the base class name and a longer name all give null.
  const Case known[] = {{"CExtPaintManagerKestrelvan", "CExtPaintManagerKestrelvan"},
                        {"CExtPaintManagerKestrelvanNew", "CExtPaintManagerKestrelvanNew"},
                        {"Kestrelvan", "CExtPaintManagerKestrelvan"},
                        {"KestrelvanNew", "CExtPaintManagerKestrelvanNew"}};
  for (const Case& c : known) {
    const auto theme = CreatePaintManager(c.name, NumberAsColor, FontSpec{"Sans", -13, 700});
    ASSERT_NE(theme, nullptr) << c.name;
    EXPECT_EQ(theme->ClassName(), c.className);
    // Each theme makes its caption font from the stock font it is given.
    const auto* own = dynamic_cast<const CExtPaintManagerKestrelvan*>(theme.get());
    ASSERT_NE(own, nullptr) << c.name;
    // The stock font's -13 becomes -19, and its weight 700 is not carried over.
    EXPECT_EQ(own->ThemeCaptionFont(), (FontSpec{"Segoe UI", -19, 400})) << c.name;
  }
  for (const char* unknown : {"", "CExtPaintManager", "kestrelvannew", "KestrelvanNewer"}) {
    EXPECT_EQ(CreatePaintManager(unknown, NumberAsColor), nullptr) << unknown;
  }
}

TEST(ThemeMetrics, BarCaptionAndFrame) {
  CExtPaintManagerKestrelvan kestrelvan(NumberAsColor);
  CExtPaintManagerKestrelvanNew kestrelvanNew(NumberAsColor);
  PaintManager native(NumberAsColor);
  // The native manager answers -1 for the bar caption, and both themes answer 34 for 17. Only New
  // gives frame metrics: 20 with the first flag true returns a top of 22 with 2 on the left and
  // bottom, and a top of 0 with it false. Only New supports gradients.
  EXPECT_EQ(native.BarCaptionMetric(17), -1);
  EXPECT_EQ(kestrelvan.BarCaptionMetric(17), 34);
  EXPECT_EQ(kestrelvanNew.BarCaptionMetric(17), 34);
  EXPECT_FALSE(kestrelvan.FrameMetrics(true, 20).has_value());
  const auto skinned = kestrelvanNew.FrameMetrics(true, 20);
  ASSERT_TRUE(skinned.has_value());
  EXPECT_EQ(skinned->left, 2);
  EXPECT_EQ(skinned->top, 22);
  EXPECT_EQ(skinned->bottom, 2);
  const auto plain = kestrelvanNew.FrameMetrics(false, 20);
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->top, 0);
  EXPECT_TRUE(kestrelvanNew.GradientSupport());
  EXPECT_FALSE(kestrelvan.GradientSupport());
}

}  // namespace
}  // namespace theme
