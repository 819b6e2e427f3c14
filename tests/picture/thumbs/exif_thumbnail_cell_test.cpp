// The EXIF thumbnail stretched into a thumbnail cell: its placement and the cell made from a file.
#include <gtest/gtest.h>

#include <cstdlib>

#include "picture/thumbs/exif_thumbnail_cell.h"
#include "tests/imagekit/test_pictures.h"
#include "tests/picture/exif_test_block.h"
#include "tests/support/scratch_folder.h"

namespace thumbs {
namespace {

using exif_test::ByteVector;

// The cell is 120 by 95 and fractions are cut off. For 160 x 90 the width fills 120, the height is
// 90 * 120 / 160 = 67 and the top offset is (95 - 67) / 2 = 14. For 100 x 200 the height fills 95,
// the width is 47 and the left offset is 36. For 120 x 96 the picture is just taller than 95/120,
// so the height fills the cell and the width is 118. The thin cases clamp to 1, with centring
// offsets of (95 - 1) / 2 = 47 and (120 - 1) / 2 = 59.
TEST(PlaceExifThumbnail, FillsOneSideOfTheCellAndCentresOnTheOther) {
  const struct {
    std::uint32_t width, height;
    CellPlacement expected;
  } cases[] = {
      {160, 90, {0, 14, 120, 67}},   // wide
      {160, 120, {0, 2, 120, 90}},   // the usual 4:3
      {100, 200, {36, 0, 47, 95}},   // tall
      {120, 96, {1, 0, 118, 95}},    // just above 95/120
      {120, 95, {0, 0, 120, 95}},    // exactly 95/120
      {24, 19, {0, 0, 120, 95}},     // the same shape, enlarged
      {1, 1, {12, 0, 95, 95}},
      {1000, 1, {0, 47, 120, 1}},    // very thin: never below one pixel
      {1, 1000, {59, 0, 1, 95}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlaceExifThumbnail(c.width, c.height), c.expected) << c.width << " x " << c.height;
  }
}

// The picture is a single solid colour encoded through the test encoder, so sampling any one pixel
// shows the colour.
ByteVector JpegOf(std::uint32_t width, std::uint32_t height, RgbQuad colour) {
  CxImage picture;
  picture.Create(width, height, 24);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) picture.SetPixelColor(x, y, colour);
  }
  return imagekit_test::Encoded(picture, imagekit::kFormatJpeg);
}

// The tolerance of under 24 per channel absorbs JPEG error, and alpha is not compared.
bool Near(RgbQuad actual, RgbQuad expected) {
  return std::abs(actual.r - expected.r) < 24 && std::abs(actual.g - expected.g) < 24 &&
         std::abs(actual.b - expected.b) < 24;
}

TEST(MakeExifThumbnailCell, TheThumbnailOnWhiteWithTheMainPicturesSize) {
  testsupport::ScratchFolder folder;
  const ByteVector picture = JpegOf(200, 150, {40, 40, 200, 255});
  const RgbQuad red{220, 20, 20, 255};
  const struct {
    std::uint32_t width, height;
    std::uint32_t marginX, marginY;  // a point of the white margin
  } cases[] = {{40, 20, 60, 3}, {20, 40, 5, 47}};
  for (const auto& c : cases) {
    // The red JPEG becomes the EXIF thumbnail of the blue 200 x 150 picture.
    const ByteVector jpeg = exif_test::WithExifThumbnail(picture, JpegOf(c.width, c.height, red), 1);
    const auto file = imagekit_test::WriteTestFile(folder.path(), "exif.jpg", jpeg);
    const ExifThumbnailCell made = MakeExifThumbnailCell(file);
    // The size reported is the main picture's, not the thumbnail's.
    EXPECT_EQ(made.pictureSize, (picture::exif::JpegImageSize{200, 150}));
    ASSERT_TRUE(made.cell.has_value()) << c.width << " x " << c.height;
    ASSERT_EQ(made.cell->GetWidth(), 120u);
    ASSERT_EQ(made.cell->GetHeight(), 95u);
    EXPECT_TRUE(Near(made.cell->GetPixelColor(60, 47), red));
    // All four mirrored margin points must stay white.
    for (const std::uint32_t x : {c.marginX, 119 - c.marginX}) {
      for (const std::uint32_t y : {c.marginY, 94 - c.marginY}) {
        EXPECT_TRUE(Near(made.cell->GetPixelColor(x, y), kOpaqueWhite)) << c.width << " x " << c.height << " at " << x << "," << y;
      }
    }
  }
}

TEST(MakeExifThumbnailCell, NoCellWithoutAUsableThumbnail) {
  testsupport::ScratchFolder folder;
  const ByteVector picture = JpegOf(64, 48, {40, 40, 200, 255});
  const struct {
    const char* what;
    std::filesystem::path file;
    picture::exif::JpegImageSize size;
  } cases[] = {
      {"no EXIF", imagekit_test::WriteTestFile(folder.path(), "plain.jpg", picture), {64, 48}},
      {"thumbnail without a frame",
       imagekit_test::WriteTestFile(folder.path(), "broken.jpg",
                                    exif_test::WithExifThumbnail(picture, {0xFF, 0xD8, 0xFF, 0xD9}, 1)),
       {64, 48}},
      {"missing file", folder.path() / "missing.jpg", {0, 0}},
  };
  for (const auto& c : cases) {
    const ExifThumbnailCell made = MakeExifThumbnailCell(c.file);
    EXPECT_FALSE(made.cell.has_value()) << c.what;
    EXPECT_EQ(made.pictureSize, c.size) << c.what;
  }
}

}  // namespace
}  // namespace thumbs
