/*
 * Fits resized pictures to their box. CropToBoxCentre trims a covering picture to the box's
 * centre. PlaceOnCanvas pads a smaller picture out to a fixed canvas, first shrinking it with
 * FitIntoCanvas when it would not leave a margin on every side.
 */
#include "picture/crop_canvas.h"

#include <algorithm>
#include <cmath>

#include "imagekit/ops/colour_depth.h"
#include "imagekit/ops/crop.h"
#include "picture/picture_resize.h"
#include "picture/size_arithmetic.h"

namespace picture {
namespace {

bool PaletteHolds(const CxImage& image, RgbQuad colour) {
  const auto& palette = image.GetPalette();
  return std::find(palette.begin(), palette.end(), colour) != palette.end();
}

// The size that fits the picture into the canvas, keeping its aspect ratio.
void FitIntoCanvas(CxImage& image, std::int32_t canvasWidth, std::int32_t canvasHeight, int interpolation) {
  const double width = image.GetWidth();
  const double height = image.GetHeight();
  // The side that overshoots more in proportion is made to fill the canvas: 200x100 into 100x100
  // gives 100x50.
  if (height / canvasHeight > width / canvasWidth) {
    ResamplePicture(image, TruncToInt(width * canvasHeight / height), canvasHeight, interpolation);
  } else {
    ResamplePicture(image, canvasWidth, TruncToInt(height * canvasWidth / width), interpolation);
  }
}

}  // namespace

void CropToBoxCentre(CxImage& image, std::int32_t newWidth, std::int32_t newHeight, float boxWidth,
                     float boxHeight) {
  if (!image.IsValid() || !(boxWidth >= 1.0f) || !(boxHeight >= 1.0f)) return;
  // Example: a picture resized to 105 wide for a 100-wide box gives left = trunc(2.5) = 2.
  const std::int32_t left = std::max(0, TruncToInt((newWidth - boxWidth) * 0.5f));
  const std::int32_t top = std::max(0, TruncToInt((newHeight - boxHeight) * 0.5f));
  const std::int32_t width = static_cast<std::int32_t>(image.GetWidth());
  const std::int32_t height = static_cast<std::int32_t>(image.GetHeight());
  imagekit::Crop(image, left, top, width - left, height - top);
}

void PlaceOnCanvas(CxImage& image, std::int32_t canvasWidth, std::int32_t canvasHeight, RgbQuad colour,
                   int interpolation) {
  if (!image.IsValid() || canvasWidth < 1 || canvasHeight < 1) return;
  const auto margins = [&](std::int64_t& dx, std::int64_t& dy) {
    dx = (std::int64_t{canvasWidth} - image.GetWidth()) / 2;
    dy = (std::int64_t{canvasHeight} - image.GetHeight()) / 2;
  };
  std::int64_t dx = 0, dy = 0;
  margins(dx, dy);
  // Example: a 99x50 picture on a 100x100 canvas has dx 0, so it is fitted to 100x50 (50.5
  // truncated). It then gets 25 rows above and below.
  if (dx < 1 || dy < 1) {
    FitIntoCanvas(image, canvasWidth, canvasHeight, interpolation);
    margins(dx, dy);
  }
  // A fit that the resample refused leaves a picture the canvas cannot hold.
  if (dx < 0 || dy < 0) return;
  colour.a = 255;
  // Only a paletted picture that lacks the opaque colour is raised to 24 bits, so the margins can
  // take that colour.
  if (image.GetBpp() < 24 && !PaletteHolds(image, colour)) imagekit::IncreaseBpp(image, 24);
  const auto x = static_cast<std::uint32_t>(dx);
  const auto y = static_cast<std::uint32_t>(dy);
  imagekit::Expand(image, x, y, x, y, colour);
}

}  // namespace picture
