/*
 * Composites one picture into another pixel by pixel after Mix checks both pictures and the
 * operation code. Each row and column is offset into the source, and pixels outside it or fully
 * transparent are skipped. Mixed picks the new colour: the source pixel as is for a copy, or a
 * per-channel BlendLevel weighted by the source opacity for a blend. It then restores the
 * picture's own alpha unless alpha is mixed.
 */
#include "imagekit/ops/mix.h"

#include <string>

#include "imagekit/ops/blend_level.h"

namespace imagekit {
namespace {

RgbQuad Mixed(RgbQuad below, RgbQuad above, int operation, bool mixAlpha) {
  RgbQuad result = above;
  if (operation == kMixAlphaBlend) {
    // The alpha channel blends the picture's opacity toward 255 by the source opacity, so an
    // opaque source always leaves an opaque pixel.
    result = RgbQuad{BlendLevel(below.r, above.r, above.a), BlendLevel(below.g, above.g, above.a),
                     BlendLevel(below.b, above.b, above.a), BlendLevel(below.a, 255, above.a)};
  }
  if (!mixAlpha) result.a = below.a;
  return result;
}

}  // namespace

bool Mix(CxImage& picture, const CxImage& source, int operation, std::int32_t offsetX, std::int32_t offsetY,
         bool mixAlpha) {
  if (!picture.IsValid() || !source.IsValid()) {
    picture.SetLastError("no picture to mix");
    return false;
  }
  if (operation != kMixCopyOpaque && operation != kMixAlphaBlend) {
    picture.SetLastError("unknown mix operation " + std::to_string(operation));
    return false;
  }
  const std::int64_t pictureHeight = picture.GetHeight();
  const std::int64_t sourceWidth = source.GetWidth();
  const std::int64_t sourceHeight = source.GetHeight();
  for (std::int64_t y = 0; y < pictureHeight; ++y) {
    const std::int64_t sourceY = y + offsetY;  // both counted from the bottom
    if (sourceY < 0 || sourceY >= sourceHeight) continue;
    // Bottom-counted rows become the accessors' row index. With picture height 4, source height 3
    // and offsetY 1, y = 0 reads source row 1 into picture row 3.
    const auto pictureRow = static_cast<std::uint32_t>(pictureHeight - 1 - y);
    const auto sourceRow = static_cast<std::uint32_t>(sourceHeight - 1 - sourceY);
    for (std::int64_t x = 0; x < picture.GetWidth(); ++x) {
      const std::int64_t sourceX = x + offsetX;
      if (sourceX < 0 || sourceX >= sourceWidth) continue;
      const RgbQuad above = source.GetPixelColor(static_cast<std::uint32_t>(sourceX), sourceRow);
      // A fully transparent source pixel leaves the picture pixel untouched under both operations.
      if (above.a == 0) continue;
      const auto column = static_cast<std::uint32_t>(x);
      const RgbQuad below = picture.GetPixelColor(column, pictureRow);
      picture.SetPixelColor(column, pictureRow, Mixed(below, above, operation, mixAlpha));
    }
  }
  return true;
}

}  // namespace imagekit
