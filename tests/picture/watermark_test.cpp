// The text and logo watermarks: where they land, how they blend, and how preview factors act.
#include <gtest/gtest.h>

#include "imagekit/file_bytes.h"
#include "picture/image_effects.h"
#include "picture/watermark_text.h"
#include "tests/imagekit/test_pictures.h"
#include "tests/support/scratch_folder.h"

// LeakSanitizer: the font configuration library keeps what it read from its configuration
// files for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

using namespace imagekit;

// A 24-bit picture with every pixel set to one grey level.
CxImage Plain(std::uint32_t width, std::uint32_t height, std::uint8_t level) {
  CxImage picture;
  picture.Create(width, height, 24);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) picture.SetPixelColor(x, y, RgbQuad{level, level, level, 255});
  }
  return picture;
}

// The rectangle of pixels whose red differs from `background`, counted from the top left.
struct Box {
  // These starting values mean a picture with no changed pixel keeps right at -1, which the
  // skipped-logo test checks.
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // right and bottom inclusive
};
// Only the red channel is compared, which is enough for grey pictures and white marks.
Box Changed(const CxImage& picture, std::uint8_t background) {
  Box box;
  for (std::uint32_t y = 0; y < picture.GetHeight(); ++y) {
    for (std::uint32_t x = 0; x < picture.GetWidth(); ++x) {
      if (picture.GetPixelColor(x, y).r == background) continue;
      box.left = std::min<int>(box.left, x), box.right = std::max<int>(box.right, x);
      box.top = std::min<int>(box.top, y), box.bottom = std::max<int>(box.bottom, y);
    }
  }
  return box;
}

// Apart from the logo path that MakeLogo sets, settings_ keeps BatchSettings' defaults, so each
// test names only what it changes.
class LogoWatermark : public ::testing::Test {
 protected:
  // A white logo file of the given size.
  void MakeLogo(std::uint32_t width, std::uint32_t height) {
    CxImage logo = Plain(width, height, 255);
    std::string error;
    ASSERT_TRUE(WriteFileBytes(logoPath_, imagekit_test::Encoded(logo, kFormatPng), error)) << error;
    settings_.logoWatermark.imagePath = logoPath_;
  }
  testsupport::ScratchFolder scratch_;
  std::filesystem::path logoPath_ = scratch_.path() / "logo.png";
  BatchSettings settings_;
};

// A 10 x 6 logo in the bottom right of a 40 x 30 picture covers columns 30 to 39 and rows 24 to
// 29. White at 20 % transparency over black gives 255 * 0.8 = 204.
TEST_F(LogoWatermark, BottomRightBlendsWithTheTransparencysAlpha) {
  MakeLogo(10, 6);
  CxImage picture = Plain(40, 30, 0);
  ApplyImageEffects(picture, 1.0, 1.0, settings_);  // position 6, 20 % transparent
  const Box box = Changed(picture, 0);
  EXPECT_EQ(box.left, 30);
  EXPECT_EQ(box.right, 39);
  EXPECT_EQ(box.top, 24);
  EXPECT_EQ(box.bottom, 29);
  EXPECT_EQ(picture.GetPixelColor(35, 27).r, 204);

  // The last row moves from 29 to 29 - 10 = 19.
  settings_.logoWatermark.offsetY = 10;  // up, unlike the text
  CxImage raised = Plain(40, 30, 0);
  ApplyImageEffects(raised, 1.0, 1.0, settings_);
  EXPECT_EQ(Changed(raised, 0).bottom, 19);
}

// Centring uses the logo's size: (40 - 10) / 2 = 15 across, and (30 - 6) / 2 = 12 down to 17. With
// no transparency, full white shows.
TEST_F(LogoWatermark, CentreUsesTheLogosOwnHeight) {
  MakeLogo(10, 6);
  settings_.logoWatermark.position = 3;
  settings_.logoWatermark.transparency = 0;
  CxImage picture = Plain(40, 30, 0);
  ApplyImageEffects(picture, 1.0, 1.0, settings_);
  const Box box = Changed(picture, 0);
  EXPECT_EQ(box.left, 15);
  EXPECT_EQ(box.top, 12);
  EXPECT_EQ(box.bottom, 17);
  EXPECT_EQ(picture.GetPixelColor(20, 15).r, 255);
}

// At factors 0.25 and 0.25, the 40 x 24 logo becomes 10 x 6 and its offset of 8 becomes 2. That
// gives columns 2 to 11 and a top row of 100 - 6 = 94. At factors 1.0 and 0.5 it keeps its full
// size: right edge 39, top row 100 - 24 = 76.
TEST_F(LogoWatermark, PreviewFactorsShrinkTheLogoOnlyWhenBothDiffer) {
  MakeLogo(40, 24);
  settings_.logoWatermark.position = 4;
  settings_.logoWatermark.offsetX = 8;
  CxImage quarter = Plain(100, 100, 0);
  ApplyImageEffects(quarter, 0.25, 0.25, settings_);
  const Box small = Changed(quarter, 0);
  EXPECT_EQ(small.left, 2);  // the offset scaled too
  EXPECT_EQ(small.right, 11);
  EXPECT_EQ(small.top, 94);

  settings_.logoWatermark.offsetX = 0;
  CxImage half = Plain(100, 100, 0);
  ApplyImageEffects(half, 1.0, 0.5, settings_);
  const Box full = Changed(half, 0);
  EXPECT_EQ(full.right, 39);
  EXPECT_EQ(full.top, 76);
}

// Three logo paths are tried: 30 bytes that are not a PNG, a name with an unknown extension that
// was never written, and a missing file. Each one leaves the picture unchanged.
TEST_F(LogoWatermark, UnreadableOrUnknownLogosAreSkipped) {
  std::string error;
  ASSERT_TRUE(WriteFileBytes(logoPath_, std::vector<std::uint8_t>(30, 7), error));
  for (const auto& path : {logoPath_, scratch_.path() / "logo.xyz", scratch_.path() / "missing.png"}) {
    settings_.logoWatermark.imagePath = path;
    CxImage picture = Plain(20, 20, 0);
    ApplyImageEffects(picture, 1.0, 1.0, settings_);
    EXPECT_EQ(Changed(picture, 0).right, -1) << path;
  }
}

class TextWatermark : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_.textWatermark.text = L"Hi";
    settings_.textWatermark.transparency = 100;
    // Every text test is skipped when the default font measures "Hi" as zero wide, as happens when
    // no font can be loaded.
    if (MeasureWatermarkText(L"Hi", settings_.textWatermark.font).width == 0) GTEST_SKIP() << "no font";
  }
  BatchSettings settings_;
};

// Width comes from the longest line, "Hello". If one line measured 30 high, three lines would
// measure 30 / 3 * 5 = 50. Null and empty text measure zero.
TEST_F(TextWatermark, MeasureCountsLinesAndTakesTheLongest) {
  const LogicalFont& font = settings_.textWatermark.font;
  const WatermarkTextSize one = MeasureWatermarkText(L"Hello", font);
  const WatermarkTextSize three = MeasureWatermarkText(L"Hi\r\nHello\r\nab", font);
  EXPECT_EQ(three.width, one.width);
  EXPECT_EQ(one.height % 3, 0);
  EXPECT_EQ(three.height, one.height / 3 * 5);
  EXPECT_EQ(MeasureWatermarkText(nullptr, font).width, 0);
  EXPECT_EQ(MeasureWatermarkText(L"", font).height, 0);
}

// At position 6 the text ends within 10 pixels of the right edge and 20 of the bottom. With align
// 1 its right edge moves left by about half the text's width, within 2 pixels.
TEST_F(TextWatermark, BottomRightEndsAtTheEdgesAndCentreAlignmentShiftsLeft) {
  settings_.textWatermark.position = 6;
  CxImage picture = Plain(200, 100, 255);
  ApplyImageEffects(picture, 1.0, 1.0, settings_);
  const Box right = Changed(picture, 255);
  ASSERT_GE(right.right, 0);
  EXPECT_GE(right.right, 190);
  EXPECT_GE(right.bottom, 80);

  settings_.textWatermark.align = 1;
  CxImage centred = Plain(200, 100, 255);
  ApplyImageEffects(centred, 1.0, 1.0, settings_);
  const int width = MeasureWatermarkText(L"Hi", settings_.textWatermark.font).width;
  EXPECT_NEAR(Changed(centred, 255).right, right.right - width / 2, 2);
}

// At preview factor 1, the offsets move the text by exactly 20 pixels right and 10 down.
TEST_F(TextWatermark, OffsetsMoveTheTextRightAndDown) {
  settings_.textWatermark.position = 0;
  CxImage plain = Plain(200, 100, 255);
  ApplyImageEffects(plain, 1.0, 1.0, settings_);
  settings_.textWatermark.offsetX = 20;
  settings_.textWatermark.offsetY = 10;
  CxImage moved = Plain(200, 100, 255);
  ApplyImageEffects(moved, 1.0, 1.0, settings_);
  EXPECT_EQ(Changed(moved, 255).left, Changed(plain, 255).left + 20);
  EXPECT_EQ(Changed(moved, 255).top, Changed(plain, 255).top + 10);
}

}  // namespace
