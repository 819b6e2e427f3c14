/*
 * Resizes pictures by nearest neighbour or by separable filtering. Resample maps its mode codes
 * onto Resample2 with repeat overflow, except nearest, which it handles itself. Resample2 checks
 * the size and codes. Then, on the picture or its destination, it keeps an unchanged size, remaps
 * pixels for nearest and otherwise calls ResampleFiltered. ResampleFiltered brings the picture to
 * grey or 24 bits, rebuilds it at the new size, computes weights per axis and passes the colour
 * and alpha planes to ResamplePlanes.
 */
#include "imagekit/ops/resample.h"

#include <string>

#include "imagekit/image_limits.h"
#include "imagekit/ops/colour_depth.h"
#include "imagekit/ops/destination.h"
#include "imagekit/ops/pixel_remap.h"
#include "imagekit/ops/resample_filter.h"

namespace imagekit {
namespace {

bool CheckTargetSize(CxImage& image, std::int32_t newWidth, std::int32_t newHeight) {
  if (!image.IsValid()) {
    image.SetLastError("no picture");
    return false;
  }
  std::string error;
  // Sizes below 1 are refused before the size limit check, which takes unsigned values.
  if (newWidth < 1 || newHeight < 1) {
    image.SetLastError("Resample: the new size must be at least 1 x 1");
    return false;
  }
  if (!CheckImageSize(static_cast<std::uint64_t>(newWidth), static_cast<std::uint64_t>(newHeight), error)) {
    image.SetLastError(error);
    return false;
  }
  return true;
}

bool ResampleNearest(CxImage& image, std::uint32_t width, std::uint32_t height) {
  const std::uint64_t sourceWidth = image.GetWidth();
  const std::uint64_t sourceHeight = image.GetHeight();
  // The source pixel under each new pixel's centre.
  return RemapPixels(image, width, height, [=](std::uint32_t x, std::uint32_t y) {
    // Takes source index floor((2x + 1) * sourceWidth / (2 * width)), the pixel under the new
    // centre. For example, 10 columns to 4 take 1, 3, 6, 8.
    return SourcePoint{static_cast<std::uint32_t>((2 * std::uint64_t{x} + 1) * sourceWidth / (2 * width)),
                       static_cast<std::uint32_t>((2 * std::uint64_t{y} + 1) * sourceHeight / (2 * height))};
  });
}

PlanePair Planes(CxImage& image) {
  PlanePair planes;
  planes.colour = SamplePlane{image.GetRow(0), image.GetRowBytes(), image.GetWidth(), image.GetHeight(),
                              image.GetBpp() == 24 ? 3u : 1u};
  if (image.AlphaIsValid()) {
    // The alpha plane has one byte per pixel, so its stride equals the width.
    planes.alpha = SamplePlane{image.GetAlphaRow(0), image.GetWidth(), image.GetWidth(), image.GetHeight(), 1};
  }
  return planes;
}

bool ResampleFiltered(CxImage& image, std::uint32_t width, std::uint32_t height, InterpolationMethod method,
                      OverflowMethod overflow, bool averaging, RgbQuad replacement) {
  const bool grey = image.GetBpp() == 8 && image.IsGrayScale() && image.GetTransIndex() < 0;
  // 8-bit grey without a transparent index stays one channel; other depths under 24 are raised,
  // and a failure there ends the resample.
  if (!grey && image.GetBpp() < 24 && !IncreaseBpp(image, 24)) return false;
  // Transparent overflow needs an alpha plane. It is created before ReplacePixels so the rebuilt
  // picture gets one too.
  if (overflow == kOverflowTransparent) image.AlphaCreate();
  CxImage original;
  if (!ReplacePixels(image, width, height, image.GetBpp(), original)) return false;
  const AxisWeights xWeights = ComputeAxisWeights(method, original.GetWidth(), width, averaging);
  const AxisWeights yWeights = ComputeAxisWeights(method, original.GetHeight(), height, averaging);
  // Outside values per channel are the replacement colour, with opacity 0 under transparent
  // overflow; the grey form uses the replacement's grey level.
  const float opacity = overflow == kOverflowTransparent ? 0.0f : float(replacement.a);
  const float greyOutside[2] = {float(GreyLevel(replacement)), opacity};
  const float rgbOutside[4] = {float(replacement.r), float(replacement.g), float(replacement.b), opacity};
  ResamplePlanes(Planes(original), Planes(image), xWeights, yWeights, overflow, grey ? greyOutside : rgbOutside);
  return true;
}

}  // namespace

bool Resample(CxImage& image, std::int32_t newWidth, std::int32_t newHeight, int mode, CxImage* destination) {
  switch (mode) {
    case kResampleNearest:
      if (!CheckTargetSize(image, newWidth, newHeight)) return false;
      return ApplyToDestination(image, destination, [&](CxImage& target) {
        // An unchanged size succeeds without any change.
        if (std::uint32_t(newWidth) == target.GetWidth() && std::uint32_t(newHeight) == target.GetHeight()) return true;
        return ResampleNearest(target, static_cast<std::uint32_t>(newWidth), static_cast<std::uint32_t>(newHeight));
      });
    case kResampleBicubic:
      // Bicubic mode uses the Keys kernel with a = -0.5; every mode code other than nearest and
      // bicubic reads bilinearly.
      return Resample2(image, newWidth, newHeight, kInterpolationBicubicSoft, kOverflowRepeat, destination);
    default:
      return Resample2(image, newWidth, newHeight, kInterpolationBilinear, kOverflowRepeat, destination);
  }
}

bool Resample2(CxImage& image, std::int32_t newWidth, std::int32_t newHeight, int method, int overflow,
               CxImage* destination, bool disableAveraging, std::optional<RgbQuad> replacement) {
  if (!CheckTargetSize(image, newWidth, newHeight)) return false;
  if (!IsInterpolationMethod(method) || !IsOverflowMethod(overflow)) {
    image.SetLastError("Resample: unknown interpolation or overflow method");
    return false;
  }
  const auto width = static_cast<std::uint32_t>(newWidth);
  const auto height = static_cast<std::uint32_t>(newHeight);
  return ApplyToDestination(image, destination, [&](CxImage& target) {
    if (width == target.GetWidth() && height == target.GetHeight()) return true;
    // Nearest skips the depth change and filtering, copying whole source pixels at any depth.
    if (method == kInterpolationNearest) return ResampleNearest(target, width, height);
    // Averaging is on unless disabled, and colour and background overflow default to opaque white.
    return ResampleFiltered(target, width, height, static_cast<InterpolationMethod>(method),
                            static_cast<OverflowMethod>(overflow), !disableAveraging,
                            replacement.value_or(kOpaqueWhite));
  });
}

}  // namespace imagekit
