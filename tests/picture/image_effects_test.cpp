// ApplyImageEffects: turning by EXIF orientation or by the manual angle, flips, grey, normalising
// and the colour depth that coloured text needs.
#include <gtest/gtest.h>

#include <functional>

#include "imagekit/ops/orientation.h"
#include "picture/image_effects.h"
#include "tests/imagekit/test_pictures.h"

namespace {

using namespace imagekit;
using Turn = std::function<void(CxImage&)>;

// Each case builds the expected picture by applying its listed turns to a copy, then compares
// pixels with the result of ApplyImageEffects. The "auto 6" case shows that, with autoRotate on,
// the EXIF orientation replaces the angle, the flips and the free angle.
TEST(ApplyImageEffects, OrientationStepTurnsAndFlipsAsTheSettingsSay) {
  const auto right = [](CxImage& i) { RotateRight(i); };
  const auto left = [](CxImage& i) { RotateLeft(i); };
  const struct {
    const char* name;
    std::function<void(BatchSettings&)> set;
    std::int32_t exifOrientation;
    std::vector<Turn> expected;
  } cases[] = {
      {"auto 6 wins over angle, flips and free angle",
       [](BatchSettings& s) { s.autoRotate = 1, s.rotateAngle = 180, s.flipVertical = 1, s.freeAngle = 30; }, 6,
       {right}},
      {"auto 5", [](BatchSettings& s) { s.autoRotate = 1; }, 5, {right, [](CxImage& i) { Mirror(i); }}},
      {"auto 3", [](BatchSettings& s) { s.autoRotate = 1; }, 3, {[](CxImage& i) { Rotate180(i); }}},
      {"auto 8", [](BatchSettings& s) { s.autoRotate = 1; }, 8, {left}},
      {"auto 1", [](BatchSettings& s) { s.autoRotate = 1; }, 1, {}},
      {"exif ignored without auto", [](BatchSettings&) {}, 6, {}},
      {"angle -90", [](BatchSettings& s) { s.rotateAngle = -90; }, 1, {left}},
      {"angle 270", [](BatchSettings& s) { s.rotateAngle = 270; }, 1, {right, right, right}},
      {"angle 100 ends one turn back", [](BatchSettings& s) { s.rotateAngle = 100; }, 1, {right, right, left}},
      {"flips", [](BatchSettings& s) { s.flipVertical = 1, s.flipHorizontal = 1; }, 1,
       {[](CxImage& i) { Flip(i); }, [](CxImage& i) { Mirror(i); }}},
  };
  for (const auto& c : cases) {
    // A 5x3 picture is not square, so a wrong quarter turn also gives the wrong size.
    CxImage picture = imagekit_test::MakeRgbPicture(5, 3);
    picture.SetExifOrientation(c.exifOrientation);
    CxImage expected;
    // The copy is taken after the orientation is set, so both pictures carry the same EXIF value
    // before any turn.
    expected.Copy(picture);
    for (const Turn& turn : c.expected) turn(expected);
    BatchSettings settings;
    c.set(settings);
    ApplyImageEffects(picture, 1.0, 1.0, settings);
    EXPECT_TRUE(imagekit_test::SamePixels(expected, picture)) << c.name;
  }
}

// Only angleKeepSize differs between the two runs. A 30-degree turn grows the 40x20 canvas both
// ways unless the size is kept.
TEST(ApplyImageEffects, FreeAngleTurnsAndKeepsTheSizeWhenAsked) {
  BatchSettings settings;
  settings.freeAngle = 30;
  settings.angleInterpolation = 2;
  settings.angleOverflow = 1;
  settings.angleBackground = 1;
  CxImage grown = imagekit_test::MakeRgbPicture(40, 20);
  ApplyImageEffects(grown, 1.0, 1.0, settings);
  EXPECT_GT(grown.GetWidth(), 40u);
  EXPECT_GT(grown.GetHeight(), 20u);
  settings.angleKeepSize = 1;
  CxImage kept = imagekit_test::MakeRgbPicture(40, 20);
  ApplyImageEffects(kept, 1.0, 1.0, settings);
  EXPECT_EQ(kept.GetWidth(), 40u);
  EXPECT_EQ(kept.GetHeight(), 20u);
}

// Four grey levels 100, 110, 120 and 130 in a 24-bit picture: greying gives 8 bits per pixel, and
// normalising stretches the darkest to 0 and the brightest to 255.
TEST(ApplyImageEffects, GreyAndNormalising) {
  CxImage picture;
  ASSERT_TRUE(picture.Create(4, 1, 24));
  for (std::uint32_t x = 0; x < 4; ++x) {
    const auto level = static_cast<std::uint8_t>(100 + 10 * x);
    picture.SetPixelColor(x, 0, RgbQuad{level, level, level, 255});
  }
  BatchSettings settings;
  settings.grayscale = 1;
  settings.normalizeColors = 1;
  ApplyImageEffects(picture, 1.0, 1.0, settings);
  EXPECT_EQ(picture.GetBpp(), 8u);
  EXPECT_EQ(picture.GetPixelColor(0, 0).r, 0);
  EXPECT_EQ(picture.GetPixelColor(3, 0).r, 255);
}

// Each case starts from an 8-bit palette picture. Colours are stored red in the low byte, so
// 0x0000FF is red and 0x00FF00 is green. Any non-grey text or box colour raises the picture to 24
// bits, except for GIF; black on white stays at 8.
TEST(ApplyImageEffects, ColouredTextColoursRaiseThePaletteExceptForGif) {
  const struct {
    ImageFormat type;
    std::uint32_t textColour;
    std::uint32_t boxColour;
    unsigned expectedBpp;
  } cases[] = {
      {kFormatPng, 0x0000FF, 0xFFFFFF, 24},  // red text, even without any text set
      {kFormatGif, 0x0000FF, 0xFFFFFF, 8},
      {kFormatPng, 0x000000, 0xFFFFFF, 8},  // black on white
      {kFormatBmp, 0x000000, 0x00FF00, 24},  // a green box
  };
  for (const auto& c : cases) {
    CxImage picture = imagekit_test::MakePalettePicture(6, 4, 8);
    picture.SetType(c.type);
    BatchSettings settings;
    settings.textWatermark.textColor = c.textColour;
    settings.textWatermark.backgroundColor = c.boxColour;
    ApplyImageEffects(picture, 1.0, 1.0, settings);
    EXPECT_EQ(picture.GetBpp(), c.expectedBpp) << c.type << " " << c.textColour;
  }
}

// EffectsKeepScale is false for any turn or watermark. EffectsFollowResample is also false for
// normalising, which needs the whole picture.
TEST(EffectsFollowResample, OnlyEffectsThatCommuteWithShrinkingAndNeedNoWholePicture) {
  const struct {
    const char* name;
    std::function<void(BatchSettings&)> set;
    bool keepScale, followResample;
  } cases[] = {
      {"none", [](BatchSettings&) {}, true, true},
      {"grey and flips", [](BatchSettings& s) { s.grayscale = 1, s.flipVertical = 1, s.flipHorizontal = 1; }, true,
       true},
      {"normalising", [](BatchSettings& s) { s.normalizeColors = 1; }, true, false},
      {"turn by EXIF", [](BatchSettings& s) { s.autoRotate = 1; }, false, false},
      {"turn by angle", [](BatchSettings& s) { s.rotateAngle = 90; }, false, false},
      {"free angle", [](BatchSettings& s) { s.freeAngle = 5; }, false, false},
      {"text watermark", [](BatchSettings& s) { s.textWatermark.text = L"(c)"; }, false, false},
      {"logo watermark", [](BatchSettings& s) { s.logoWatermark.imagePath = L"/logo.png"; }, false, false},
  };
  for (const auto& c : cases) {
    BatchSettings settings;
    c.set(settings);
    EXPECT_EQ(EffectsKeepScale(settings), c.keepScale) << c.name;
    EXPECT_EQ(EffectsFollowResample(settings), c.followResample) << c.name;
  }
}

TEST(ColourTests, GreyAndBlack) {
  EXPECT_TRUE(IsGreyColor(0x808080));
  EXPECT_TRUE(IsGreyColor(0xFF000000));  // the top byte is no colour
  EXPECT_FALSE(IsGreyColor(0x808081));
  EXPECT_TRUE(IsBlackColor(0));
  EXPECT_FALSE(IsBlackColor(0x010000));
  // The low byte is red: 0x00332211 gives r 0x11, g 0x22, b 0x33, with alpha set to 255.
  EXPECT_EQ(RgbFromColorRef(0x00332211), (RgbQuad{0x11, 0x22, 0x33, 255}));
}

}  // namespace
