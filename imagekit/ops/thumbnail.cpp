/*
 * Fits a picture into a fixed box. It is shrunk with a bilinear Resample2 when it is larger than
 * the box, brought to 24 bits unless it is grey 8-bit on a grey background, and then padded on
 * every side with the background up to the box size. Thumbnail checks the request and lets
 * ApplyToDestination decide whether the work lands on the image or on the destination.
 */
#include "imagekit/ops/thumbnail.h"

#include <algorithm>

#include "imagekit/ops/colour_depth.h"
#include "imagekit/ops/crop.h"
#include "imagekit/ops/destination.h"
#include "imagekit/ops/resample.h"

namespace imagekit {
namespace {

bool IsGrey(RgbQuad colour) { return colour.r == colour.g && colour.g == colour.b; }

// The picture's size scaled down to fit the box, never below one pixel.
void FitInto(std::uint32_t& width, std::uint32_t& height, std::uint32_t boxWidth, std::uint32_t boxHeight) {
  // The smaller ratio keeps the aspect ratio. For example, 1000x500 into 200x200 gives a scale of
  // 0.2 and a size of 200x100; the clamps keep the rounded sides inside the box and at least 1.
  const double scale = std::min(static_cast<double>(boxWidth) / width, static_cast<double>(boxHeight) / height);
  width = std::clamp<std::uint32_t>(static_cast<std::uint32_t>(width * scale + 0.5), 1, boxWidth);
  height = std::clamp<std::uint32_t>(static_cast<std::uint32_t>(height * scale + 0.5), 1, boxHeight);
}

bool ThumbnailInPlace(CxImage& image, std::uint32_t boxWidth, std::uint32_t boxHeight, RgbQuad background) {
  std::uint32_t width = image.GetWidth();
  std::uint32_t height = image.GetHeight();
  if (width > boxWidth || height > boxHeight) {
    FitInto(width, height, boxWidth, boxHeight);
    if (!Resample2(image, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height),
                   kInterpolationBilinear, kOverflowRepeat)) {
      return false;
    }
  }
  // The background must not be bent to the nearest palette entry.
  const bool greyOnGrey = image.GetBpp() == 8 && image.IsGrayScale() && IsGrey(background);
  if (image.GetBpp() < 24 && !greyOnGrey && !IncreaseBpp(image, 24)) return false;
  // An odd leftover goes to the right and bottom. A 100-high picture in a 200-high box has 100
  // spare rows, giving top 50 and bottom 50; 101 spare rows would give 50 and 51.
  const std::uint32_t left = (boxWidth - width) / 2;
  const std::uint32_t top = (boxHeight - height) / 2;
  if (left == 0 && top == 0 && width == boxWidth && height == boxHeight) return true;
  return Expand(image, left, top, boxWidth - width - left, boxHeight - height - top, background);
}

}  // namespace

bool Thumbnail(CxImage& image, std::int32_t width, std::int32_t height, RgbQuad background, CxImage* destination) {
  if (!image.IsValid()) {
    image.SetLastError("no picture");
    return false;
  }
  if (width < 1 || height < 1) {
    image.SetLastError("Thumbnail: the size must be at least 1 x 1");
    return false;
  }
  return ApplyToDestination(image, destination, [&](CxImage& target) {
    return ThumbnailInPlace(target, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), background);
  });
}

}  // namespace imagekit
