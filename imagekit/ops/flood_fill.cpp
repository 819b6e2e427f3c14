/*
 * Fills by an explicit stack rather than recursion. Each popped pixel is blended toward the fill
 * colour, then pushes those of its four neighbours that are unmarked and within tolerance of the
 * start colour. A one-byte mark per pixel keeps any pixel from being pushed twice, so the loop
 * ends after at most width times height pops.
 */
#include "imagekit/ops/flood_fill.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include "imagekit/ops/blend_level.h"

namespace imagekit {
namespace {

// Only red, green and blue are compared, so differences in alpha never stop the fill; tolerance 0
// asks for an exact match.
bool Within(RgbQuad a, RgbQuad b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

}  // namespace

bool FloodFill(CxImage& image, std::uint32_t x, std::uint32_t y, RgbQuad colour, std::uint8_t tolerance,
               std::uint8_t opacity) {
  if (!image.IsValid() || x >= image.GetWidth() || y >= image.GetHeight()) {
    image.SetLastError("flood fill start outside the picture");
    return false;
  }
  const std::uint32_t width = image.GetWidth();
  const std::uint32_t height = image.GetHeight();
  // The start colour is read once, before any pixel changes, so every comparison uses the original
  // colour even after the start pixel has been filled.
  const RgbQuad start = image.GetPixelColor(x, y);
  // A pixel is marked before it is filled and compared only while unmarked, so the fill
  // colour never spreads the area.
  std::vector<std::uint8_t> seen(std::size_t{width} * height, 0);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pending{{x, y}};
  seen[std::size_t{y} * width + x] = 1;
  while (!pending.empty()) {
    const auto [px, py] = pending.back();
    pending.pop_back();
    const RgbQuad below = image.GetPixelColor(px, py);
    image.SetPixelColor(px, py, RgbQuad{BlendLevel(below.r, colour.r, opacity), BlendLevel(below.g, colour.g, opacity),
                                        BlendLevel(below.b, colour.b, opacity), below.a});
    const auto visit = [&](std::uint32_t nx, std::uint32_t ny) {
      std::uint8_t& mark = seen[std::size_t{ny} * width + nx];
      if (mark || !Within(image.GetPixelColor(nx, ny), start, tolerance)) return;
      mark = 1;
      pending.emplace_back(nx, ny);
    };
    if (px > 0) visit(px - 1, py);
    if (px + 1 < width) visit(px + 1, py);
    if (py > 0) visit(px, py - 1);
    if (py + 1 < height) visit(px, py + 1);
  }
  return true;
}

}  // namespace imagekit
