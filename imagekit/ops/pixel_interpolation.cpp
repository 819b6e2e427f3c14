#include "imagekit/ops/pixel_interpolation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace imagekit {
namespace {

constexpr RgbQuad kWhite{255, 255, 255, 255};

// A one-dimensional interpolation kernel: its weight at distance t and how far it reaches.
struct Kernel {
  double (*weight)(double t);
  double radius;
};

double Triangle(double t) { return std::max(0.0, 1.0 - std::abs(t)); }

double BSpline(double t) {
  t = std::abs(t);
  if (t < 1.0) return (4.0 - 6.0 * t * t + 3.0 * t * t * t) / 6.0;
  if (t < 2.0) return (2.0 - t) * (2.0 - t) * (2.0 - t) / 6.0;
  return 0.0;
}

// Keys' cubic convolution with sharpness a.
double KeysCubic(double t, double a) {
  t = std::abs(t);
  if (t < 1.0) return ((a + 2.0) * t - (a + 3.0)) * t * t + 1.0;
  if (t < 2.0) return ((a * t - 5.0 * a) * t + 8.0 * a) * t - 4.0 * a;
  return 0.0;
}
double CubicHard(double t) { return KeysCubic(t, -1.0); }
double CubicSoft(double t) { return KeysCubic(t, -0.5); }

double Sinc(double t) {
  if (t == 0.0) return 1.0;
  const double x = std::numbers::pi * t;
  return std::sin(x) / x;
}

double Lanczos3(double t) { return std::abs(t) < 3.0 ? Sinc(t) * Sinc(t / 3.0) : 0.0; }

double Box(double t) { return std::abs(t) <= 0.5 ? 1.0 : 0.0; }

double Hermite(double t) {
  t = std::abs(t);
  return t < 1.0 ? (2.0 * t - 3.0) * t * t + 1.0 : 0.0;
}

Kernel KernelOf(int interpolation) {
  switch (interpolation) {
    case kInterpolationBSpline: return {BSpline, 2.0};
    case kInterpolationBicubic: return {CubicHard, 2.0};
    case kInterpolationBicubicSoft: return {CubicSoft, 2.0};
    case kInterpolationLanczos: return {Lanczos3, 3.0};
    case kInterpolationBox: return {Box, 0.5};
    case kInterpolationHermite: return {Hermite, 1.0};
    default: return {Triangle, 1.0};
  }
}

RgbQuad OutsideColour(int overflow, std::optional<RgbQuad> replacement) {
  RgbQuad colour = replacement.value_or(kWhite);
  if (overflow == kOverflowTransparent) colour.a = 0;
  return colour;
}

// Colour of the whole-number point (x, y) under the overflow method.
RgbQuad TapColour(const CxImage& image, long x, long y, int overflow, std::optional<RgbQuad> replacement) {
  const std::optional<long> column = FoldCoordinate(x, image.GetWidth(), overflow);
  const std::optional<long> row = FoldCoordinate(y, image.GetHeight(), overflow);
  if (!column || !row) return OutsideColour(overflow, replacement);
  return image.GetPixelColor(static_cast<std::uint32_t>(*column), static_cast<std::uint32_t>(*row));
}

std::uint8_t ToByte(double value) { return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

}  // namespace

std::optional<long> FoldCoordinate(long coordinate, long size, int overflow) {
  if (size <= 0) return std::nullopt;
  if (coordinate >= 0 && coordinate < size) return coordinate;
  switch (overflow) {
    case kOverflowWrap: return ((coordinate % size) + size) % size;
    case kOverflowRepeat: return std::clamp(coordinate, 0L, size - 1);
    case kOverflowMirror: {
      const long period = 2 * size;
      const long folded = ((coordinate % period) + period) % period;
      return folded < size ? folded : period - 1 - folded;
    }
    default: return std::nullopt;
  }
}

RgbQuad GetPixelColorInterpolated(const CxImage& image, double x, double y, int interpolation, int overflow,
                                  std::optional<RgbQuad> replacement) {
  if (!image.IsValid() || !std::isfinite(x) || !std::isfinite(y)) return RgbQuad{0, 0, 0, 0};
  if (interpolation == kInterpolationNearest) {
    return TapColour(image, std::lround(std::floor(x + 0.5)), std::lround(std::floor(y + 0.5)), overflow,
                     replacement);
  }
  const Kernel kernel = KernelOf(interpolation);
  const long firstX = std::lround(std::floor(x - kernel.radius));
  const long lastX = std::lround(std::ceil(x + kernel.radius));
  const long firstY = std::lround(std::floor(y - kernel.radius));
  const long lastY = std::lround(std::ceil(y + kernel.radius));
  double weightSum = 0, opacitySum = 0, red = 0, green = 0, blue = 0;
  for (long ty = firstY; ty <= lastY; ++ty) {
    const double wy = kernel.weight(y - static_cast<double>(ty));
    if (wy == 0.0) continue;
    for (long tx = firstX; tx <= lastX; ++tx) {
      const double w = wy * kernel.weight(x - static_cast<double>(tx));
      if (w == 0.0) continue;
      const RgbQuad tap = TapColour(image, tx, ty, overflow, replacement);
      const double opaqueWeight = w * tap.a;
      weightSum += w;
      opacitySum += opaqueWeight;
      red += opaqueWeight * tap.r;
      green += opaqueWeight * tap.g;
      blue += opaqueWeight * tap.b;
    }
  }
  if (weightSum <= 0.0 || opacitySum <= 0.0) return RgbQuad{0, 0, 0, 0};
  return RgbQuad{ToByte(red / opacitySum), ToByte(green / opacitySum), ToByte(blue / opacitySum),
                 ToByte(opacitySum / weightSum)};
}

}  // namespace imagekit
