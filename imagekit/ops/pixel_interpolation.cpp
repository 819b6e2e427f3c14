/*
 * Samples a picture at real coordinates. PixelSampler fixes the kernel, radius and overflow rule
 * once; At builds a weight row per axis with TapsAt and combines their products over the tap grid.
 * Out-of-range taps are resolved one by one by Tap, through FoldCoordinate or the outside colour.
 * An opaque 24-bit picture whose taps all lie inside is summed straight from its rows instead.
 */
#include "imagekit/ops/pixel_interpolation.h"

#include <algorithm>
#include <cmath>

#include "imagekit/ops/interpolation.h"

namespace imagekit {
namespace {

RgbQuad OutsideColour(int overflow, std::optional<RgbQuad> replacement) {
  // Colour and background overflow take the replacement or opaque white; transparent overflow
  // keeps that RGB but sets alpha to 0.
  RgbQuad colour = replacement.value_or(kOpaqueWhite);
  if (overflow == kOverflowTransparent) colour.a = 0;
  return colour;
}

// Rounds, then clamps to 0..255, since kernels with negative lobes can overshoot; for example,
// 262.4 becomes 255.
std::uint8_t ToByte(double value) { return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

}  // namespace

std::optional<long> FoldCoordinate(long coordinate, long size, int overflow) {
  if (size <= 0) return std::nullopt;
  if (coordinate >= 0 && coordinate < size) return coordinate;
  switch (overflow) {
    // The double modulo keeps negatives in range: coordinate -1 with size 4 gives ((-1 % 4) + 4) %
    // 4 = 3.
    case kOverflowWrap: return ((coordinate % size) + size) % size;
    case kOverflowRepeat: return std::clamp(coordinate, 0L, size - 1);
    case kOverflowMirror: {
      const long period = 2 * size;
      const long folded = ((coordinate % period) + period) % period;
      // Reflects with the edge pixel repeated. With size 4 the period is 8: coordinate 4 folds to
      // 3, and -1 folds to 7, then to 0.
      return folded < size ? folded : period - 1 - folded;
    }
    default: return std::nullopt;
  }
}

// Codes outside the interpolation range fall back to bilinear for weight and radius.
// interpolation_ keeps the code as given, and At compares it for nearest.
PixelSampler::PixelSampler(const CxImage& image, int interpolation, int overflow,
                           std::optional<RgbQuad> replacement)
    : image_(image),
      interpolation_(interpolation),
      overflow_(overflow),
      replacement_(replacement),
      method_(IsInterpolationMethod(interpolation) ? static_cast<InterpolationMethod>(interpolation)
                                                   : kInterpolationBilinear),
      radius_(KernelRadius(method_)),
      opaqueRgb_(image.GetBpp() == 24 && !image.AlphaIsValid()) {}

PixelSampler::Taps PixelSampler::TapsAt(double position) const {
  Taps taps;
  // Taps run from floor(position - radius) to ceil(position + radius). Bilinear at 2.3 gives taps
  // 1..4 with weights 0, 0.7, 0.3 and 0; the end ones are cut off by KernelWeight.
  taps.first = std::lround(std::floor(position - radius_));
  const long last = std::lround(std::ceil(position + radius_));
  // At most kMaxTaps weights are kept per axis.
  for (long t = taps.first; t <= last && taps.count < kMaxTaps; ++t) {
    taps.weight[taps.count++] = KernelWeight(method_, position - static_cast<double>(t));
  }
  return taps;
}

RgbQuad PixelSampler::Tap(long x, long y) const {
  const std::optional<long> column = FoldCoordinate(x, image_.GetWidth(), overflow_);
  const std::optional<long> row = FoldCoordinate(y, image_.GetHeight(), overflow_);
  // A coordinate with no pixel, under a non-folding overflow or for a zero size, gives the outside
  // colour.
  if (!column || !row) return OutsideColour(overflow_, replacement_);
  return image_.GetPixelColor(static_cast<std::uint32_t>(*column), static_cast<std::uint32_t>(*row));
}

RgbQuad PixelSampler::BlendOpaqueRows(const Taps& across, const Taps& down) const {
  double weightSum = 0, red = 0, green = 0, blue = 0;
  for (int j = 0; j < down.count; ++j) {
    if (down.weight[j] == 0.0) continue;
    // Called only when every tap is inside, so rows are read without folding, three bytes per
    // pixel from the first tap column.
    const std::uint8_t* row = image_.GetRow(static_cast<std::uint32_t>(down.first + j)) + 3 * across.first;
    for (int i = 0; i < across.count; ++i, row += 3) {
      const double w = down.weight[j] * across.weight[i];
      weightSum += w;
      red += w * row[0];
      green += w * row[1];
      blue += w * row[2];
    }
  }
  // Weights that cancel to zero or below give transparent black.
  if (weightSum <= 0.0) return RgbQuad{0, 0, 0, 0};
  return RgbQuad{ToByte(red / weightSum), ToByte(green / weightSum), ToByte(blue / weightSum), 255};
}

RgbQuad PixelSampler::Blend(const Taps& across, const Taps& down) const {
  double weightSum = 0, opacitySum = 0, red = 0, green = 0, blue = 0;
  for (int j = 0; j < down.count; ++j) {
    if (down.weight[j] == 0.0) continue;
    for (int i = 0; i < across.count; ++i) {
      const double w = down.weight[j] * across.weight[i];
      if (w == 0.0) continue;
      const RgbQuad tap = Tap(across.first + i, down.first + j);
      // Colour is weighted by opacity. Take two half-weight taps, opaque red and transparent
      // black: red 0.5*255*255 over opacity 127.5 stays 255, and alpha 127.5 / 1 rounds to 128.
      const double opaqueWeight = w * tap.a;
      weightSum += w;
      opacitySum += opaqueWeight;
      red += opaqueWeight * tap.r;
      green += opaqueWeight * tap.g;
      blue += opaqueWeight * tap.b;
    }
  }
  // No weight or no opacity gives transparent black instead of a division by zero.
  if (weightSum <= 0.0 || opacitySum <= 0.0) return RgbQuad{0, 0, 0, 0};
  return RgbQuad{ToByte(red / opacitySum), ToByte(green / opacitySum), ToByte(blue / opacitySum),
                 ToByte(opacitySum / weightSum)};
}

RgbQuad PixelSampler::At(double x, double y) const {
  if (!image_.IsValid() || !std::isfinite(x) || !std::isfinite(y)) return RgbQuad{0, 0, 0, 0};
  if (interpolation_ == kInterpolationNearest) {
    // Halves round up: x = 2.5 reads column 3, and x = -0.5 reads column 0.
    return Tap(std::lround(std::floor(x + 0.5)), std::lround(std::floor(y + 0.5)));
  }
  const Taps across = TapsAt(x);
  const Taps down = TapsAt(y);
  // True when the whole tap grid lies within the picture, which the direct row read requires.
  const bool inside = across.first >= 0 && down.first >= 0 && across.first + across.count <= long{image_.GetWidth()} &&
                      down.first + down.count <= long{image_.GetHeight()};
  if (opaqueRgb_ && inside) return BlendOpaqueRows(across, down);
  const bool folds = overflow_ == kOverflowWrap || overflow_ == kOverflowRepeat || overflow_ == kOverflowMirror;
  const bool allOutside = across.first >= long{image_.GetWidth()} || down.first >= long{image_.GetHeight()} ||
                          across.first + across.count <= 0 || down.first + down.count <= 0;
  // Under a non-folding overflow, a grid wholly outside returns the outside colour at once. Partly
  // outside grids still go to Blend, where each outer tap takes that colour.
  if (allOutside && !folds) return OutsideColour(overflow_, replacement_);
  return Blend(across, down);
}

RgbQuad GetPixelColorInterpolated(const CxImage& image, double x, double y, int interpolation, int overflow,
                                  std::optional<RgbQuad> replacement) {
  return PixelSampler(image, interpolation, overflow, replacement).At(x, y);
}

}  // namespace imagekit
