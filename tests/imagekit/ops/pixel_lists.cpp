/*
 * Paints and reads tiny test pictures as flat lists of colours, top row first. MakeRgb and Colours
 * use the same order, so a list written by one compares directly with the other's output.
 */
#include "tests/imagekit/ops/pixel_lists.h"

#include <gtest/gtest.h>

namespace imagekit_test {

CxImage MakeRgb(std::uint32_t width, const std::vector<RgbQuad>& colours, bool withAlpha) {
  CxImage image;
  // The height is the list length divided by the width, so lists are meant to hold whole rows.
  EXPECT_TRUE(image.Create(width, static_cast<std::uint32_t>(colours.size() / width), 24));
  // The alpha plane is created before painting, so each colour's opacity is stored in it.
  if (withAlpha) image.AlphaCreate();
  for (std::size_t i = 0; i < colours.size(); ++i) {
    image.SetPixelColor(static_cast<std::uint32_t>(i % width), static_cast<std::uint32_t>(i / width), colours[i]);
  }
  return image;
}

std::vector<RgbQuad> Colours(const CxImage& image) {
  std::vector<RgbQuad> colours;
  for (std::uint32_t y = 0; y < image.GetHeight(); ++y) {
    for (std::uint32_t x = 0; x < image.GetWidth(); ++x) colours.push_back(image.GetPixelColor(x, y));
  }
  return colours;
}

}  // namespace imagekit_test
