// Inputs that the fuzz targets found read wrongly or slowly, each reduced to what shows it.
#include <gtest/gtest.h>

#include "imagekit/image.h"

namespace {

using namespace imagekit;

// A 2 x 1 24-bit Sun raster (blue-green-red samples) that carries a colour map.
TEST(FuzzFindings, RasColourMapOnATrueColourPictureIsPassedOver) {
  const std::vector<std::uint8_t> bytes = {
      0x59, 0xA6, 0x6A, 0x95, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 24,  // magic, width, height, depth
      0, 0, 0, 6, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 3,               // length, type, map type, map length
      1, 2, 3,                                                      // the map
      10, 20, 30, 40, 50, 60};
  CxImage image;
  ASSERT_TRUE(image.Decode(bytes, kFormatRas)) << image.GetLastError();
  EXPECT_EQ(image.GetBpp(), 24u);
  EXPECT_TRUE(image.GetPalette().empty());
  EXPECT_EQ(image.GetPixelColor(0, 0), (RgbQuad{30, 20, 10, 255}));
  EXPECT_EQ(image.GetPixelColor(1, 0), (RgbQuad{60, 50, 40, 255}));
}

}  // namespace
