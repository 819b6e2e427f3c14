/*
 * Evaluates the resampling kernels named by InterpolationMethod. KernelRadius gives each kernel's
 * half-width, and KernelWeight gives its value at a distance, returning 0 beyond that radius
 * before any formula runs. The cubic kernels come from two shared formulas: Keys' one-parameter
 * cubic and the Mitchell–Netravali B, C family. The windowed sincs multiply Sinc by a window
 * stretched over the windowed-sinc radius of 3.
 */
#include "imagekit/ops/interpolation.h"

#include <cmath>
#include <numbers>

namespace imagekit {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kWindowedSincRadius = 3.0;
constexpr double kSincRadius = 4.0;
// Third zero of the jinc function J1(pi x) / x.
constexpr double kBesselRadius = 3.2383154841662362;

double Sinc(double x) {
  // sin(pi x) / (pi x) tends to 1 at 0, so the limit is returned here instead of computing 0 / 0.
  if (x == 0.0) return 1.0;
  const double px = kPi * x;
  return std::sin(px) / px;
}

// Keys' cubic convolution with parameter a.
double KeysCubic(double x, double a) {
  x = std::fabs(x);
  if (x < 1.0) return ((a + 2.0) * x - (a + 3.0)) * x * x + 1.0;
  // This piece meets the inner one at x = 1, where both give 0: (a + 2) - (a + 3) + 1 = 0 and a -
  // 5a + 8a - 4a = 0. So the kernel is 0 at every whole distance except 0.
  if (x < 2.0) return ((a * x - 5.0 * a) * x + 8.0 * a) * x - 4.0 * a;
  return 0.0;
}

// Mitchell and Netravali's two-parameter cubic family.
double BcCubic(double x, double b, double c) {
  x = std::fabs(x);
  if (x < 1.0) {
    return ((12.0 - 9.0 * b - 6.0 * c) * x * x * x + (-18.0 + 12.0 * b + 6.0 * c) * x * x + (6.0 - 2.0 * b)) / 6.0;
  }
  if (x < 2.0) {
    return ((-b - 6.0 * c) * x * x * x + (6.0 * b + 30.0 * c) * x * x + (-12.0 * b - 48.0 * c) * x +
            (8.0 * b + 24.0 * c)) /
           6.0;
  }
  return 0.0;
}

double Box(double x) {
  x = std::fabs(x);
  if (x < 0.5) return 1.0;
  // A point exactly half a pixel out gets 0.5, so a point midway between two pixels counts both
  // equally.
  return x == 0.5 ? 0.5 : 0.0;
}

double Jinc(double x) {
  if (x == 0.0) return 1.0;
  const double px = kPi * std::fabs(x);
  // 2 J1(pi x) / (pi x) tends to 1 at 0, which is returned directly to avoid 0 / 0.
  return 2.0 * std::cyl_bessel_j(1.0, px) / px;
}

}  // namespace

double KernelRadius(InterpolationMethod method) {
  switch (method) {
    case kInterpolationNearest:
    case kInterpolationBox:
      return 0.5;
    case kInterpolationBilinear:
    case kInterpolationHermite:
    case kInterpolationPower:
      return 1.0;
    case kInterpolationQuadratic:
      return 1.5;
    case kInterpolationBSpline:
    case kInterpolationBicubic:
    case kInterpolationBicubicSoft:
    case kInterpolationGaussian:
    case kInterpolationMitchell:
    case kInterpolationCatmullRom:
      return 2.0;
    case kInterpolationLanczos:
    case kInterpolationHamming:
    case kInterpolationBlackman:
    case kInterpolationHanning:
      return kWindowedSincRadius;
    case kInterpolationSinc:
      return kSincRadius;
    case kInterpolationBessel:
      return kBesselRadius;
  }
  // Reached only for a value outside the enumerators.
  return 1.0;
}

double KernelWeight(InterpolationMethod method, double x) {
  const double ax = std::fabs(x);
  // Every kernel is cut off at its radius here, so the piecewise formulas below need no far branch
  // of their own. For example, Bilinear at x = 1.4 gives 0, not -0.4.
  if (ax > KernelRadius(method)) return 0.0;
  // Shared Hamming, Blackman and Hanning window argument: 0 at the centre and pi at the
  // windowed-sinc radius.
  const double window = kPi * ax / kWindowedSincRadius;
  switch (method) {
    case kInterpolationNearest:
    case kInterpolationBox:
      return Box(x);
    case kInterpolationBilinear:
      return 1.0 - ax;
    case kInterpolationBSpline:
      // B-spline, Mitchell and Catmull-Rom are members of the same B, C family: B = 1, C = 0; B =
      // C = 1/3; and B = 0, C = 0.5.
      return BcCubic(x, 1.0, 0.0);
    case kInterpolationBicubic:
      return KeysCubic(x, -1.0);
    case kInterpolationBicubicSoft:
      return KeysCubic(x, -0.5);
    case kInterpolationLanczos:
      return Sinc(x) * Sinc(x / kWindowedSincRadius);
    case kInterpolationHermite:
      return (2.0 * ax - 3.0) * ax * ax + 1.0;
    case kInterpolationHamming:
      return Sinc(x) * (0.54 + 0.46 * std::cos(window));
    case kInterpolationSinc:
      return Sinc(x);
    case kInterpolationBlackman:
      return Sinc(x) * (0.42 + 0.5 * std::cos(window) + 0.08 * std::cos(2.0 * window));
    case kInterpolationBessel:
      return Jinc(x);
    case kInterpolationGaussian:
      return std::exp(-2.0 * x * x) * std::sqrt(2.0 / kPi);
    case kInterpolationQuadratic:
      // Both halves give 0.5 at |x| = 0.5, and the outer half reaches 0 at 1.5, the radius.
      return ax < 0.5 ? 0.75 - x * x : 0.5 * (ax - 1.5) * (ax - 1.5);
    case kInterpolationMitchell:
      return BcCubic(x, 1.0 / 3.0, 1.0 / 3.0);
    case kInterpolationCatmullRom:
      return BcCubic(x, 0.0, 0.5);
    case kInterpolationHanning:
      return Sinc(x) * (0.5 + 0.5 * std::cos(window));
    case kInterpolationPower:
      return 1.0 - x * x;
  }
  return 0.0;
}

}  // namespace imagekit
