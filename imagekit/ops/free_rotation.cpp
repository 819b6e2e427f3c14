/*
 * Rotates by inverse mapping. For each pixel of the new picture, InverseTurn finds the point of
 * the original that it comes from; that point is then either copied by index (paletted, nearest)
 * or read through a PixelSampler, one band of rows at a time. Rotate first brings the angle into
 * [0, 360) and, where the options allow, hands multiples of 90 degrees to the exact quarter-turn
 * routines. Otherwise, after ReplacePixels, `original` is read as the source while this picture
 * receives the new size and depth.
 */
#include "imagekit/ops/free_rotation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "imagekit/ops/orientation.h"
#include "imagekit/ops/pixel_interpolation.h"
#include "imagekit/ops/pixel_remap.h"
#include "imagekit/ops/row_bands.h"

namespace imagekit {
namespace {

// Cosine and sine of a clockwise angle in [0, 360), exact at multiples of 90 degrees.
struct Turn {
  double cosine;
  double sine;
};

// Exact values at the four right angles keep quarter turns from picking up tiny sine or cosine
// errors in the sizes and the mapping.
Turn TurnOf(double degrees) {
  if (degrees == 0.0) return {1.0, 0.0};
  if (degrees == 90.0) return {0.0, 1.0};
  if (degrees == 180.0) return {-1.0, 0.0};
  if (degrees == 270.0) return {0.0, -1.0};
  const double radians = degrees * std::acos(-1.0) / 180.0;
  return {std::cos(radians), std::sin(radians)};
}

// Side of the box that holds the turned picture, rounded up but not for rounding noise.
std::uint32_t BoundingSide(double side) { return static_cast<std::uint32_t>(std::max(1.0, std::ceil(side - 1e-6))); }

bool QuarterTurns(CxImage& image, double degrees) {
  if (degrees == 90.0) return RotateRight(image);
  if (degrees == 180.0) return Rotate180(image);
  if (degrees == 270.0) return RotateLeft(image);
  return true;
}

// Maps the centres of the new picture's pixels back onto the original.
class InverseTurn {
 public:
  InverseTurn(const CxImage& original, std::uint32_t width, std::uint32_t height, Turn turn)
      : turn_(turn),
        targetCentreX_(width / 2.0),
        targetCentreY_(height / 2.0),
        sourceCentreX_(original.GetWidth() / 2.0),
        sourceCentreY_(original.GetHeight() / 2.0) {}

  // Turns the offset of the target pixel's centre back by the angle and adds the source centre;
  // the -0.5 changes centre coordinates into pixel indices. At 0 degrees with the same size, pixel
  // (3, 4) maps to (3, 4).
  void Map(std::uint32_t x, std::uint32_t y, double& sourceX, double& sourceY) const {
    const double dx = x + 0.5 - targetCentreX_;
    const double dy = y + 0.5 - targetCentreY_;
    sourceX = dx * turn_.cosine + dy * turn_.sine + sourceCentreX_ - 0.5;
    sourceY = -dx * turn_.sine + dy * turn_.cosine + sourceCentreY_ - 0.5;
  }

 private:
  Turn turn_;
  double targetCentreX_, targetCentreY_, sourceCentreX_, sourceCentreY_;
};

// 24-bit pictures, and any picture under nearest reading, keep their depth; interpolated colours
// need 8-bit grey (grey without transparency) or otherwise 24-bit.
unsigned TargetDepth(const CxImage& image, int interpolation) {
  if (image.GetBpp() == 24 || interpolation == kInterpolationNearest) return image.GetBpp();
  return image.IsGrayScale() && !image.HasTransparency() ? 8 : 24;
}

// Nearest-neighbour turn of a paletted picture: indices are copied, the corners take the
// palette entry nearest to the fill colour.
void TurnIndices(const CxImage& original, CxImage& image, const InverseTurn& turn, const RotateOptions& options) {
  RgbQuad fill = options.replacement.value_or(kOpaqueWhite);
  if (options.overflow == kOverflowTransparent) fill.a = 0;
  const long width = original.GetWidth();
  const long height = original.GetHeight();
  for (std::uint32_t y = 0; y < image.GetHeight(); ++y) {
    for (std::uint32_t x = 0; x < image.GetWidth(); ++x) {
      double sx = 0, sy = 0;
      turn.Map(x, y, sx, sy);
      // floor(s + 0.5) rounds halves upward, where lround alone would send -0.5 to -1. A
      // coordinate that FoldCoordinate rejects leaves the pixel to the fill colour.
      const auto column = FoldCoordinate(std::lround(std::floor(sx + 0.5)), width, options.overflow);
      const auto row = FoldCoordinate(std::lround(std::floor(sy + 0.5)), height, options.overflow);
      if (column && row) {
        CopyPixel(original, SourcePoint{static_cast<std::uint32_t>(*column), static_cast<std::uint32_t>(*row)}, image,
                  x, y);
      } else {
        image.SetPixelColor(x, y, fill);
      }
    }
  }
}

void TurnColourRows(const PixelSampler& sampler, CxImage& image, const InverseTurn& turn, std::uint32_t firstRow,
                    std::uint32_t lastRow) {
  const bool grey = image.GetBpp() == 8;
  for (std::uint32_t y = firstRow; y < lastRow; ++y) {
    std::uint8_t* row = image.GetRow(y);
    std::uint8_t* alpha = image.AlphaIsValid() ? image.GetAlphaRow(y) : nullptr;
    for (std::uint32_t x = 0; x < image.GetWidth(); ++x) {
      double sx = 0, sy = 0;
      turn.Map(x, y, sx, sy);
      const RgbQuad colour = sampler.At(sx, sy);
      if (grey) {
        // Integer luma weights that sum to 1000, with +500 for rounding: white (255, 255, 255)
        // gives (255000 + 500) / 1000 = 255.
        row[x] = static_cast<std::uint8_t>((299 * colour.r + 587 * colour.g + 114 * colour.b + 500) / 1000);
      } else {
        row[3 * std::size_t{x}] = colour.r;
        row[3 * std::size_t{x} + 1] = colour.g;
        row[3 * std::size_t{x} + 2] = colour.b;
      }
      if (alpha) alpha[x] = colour.a;
    }
  }
}

void TurnColours(const CxImage& original, CxImage& image, const InverseTurn& turn, const RotateOptions& options) {
  const PixelSampler sampler(original, options.interpolation, options.overflow, options.replacement);
  // Each call writes only rows firstRow up to lastRow and reads only `original` through the
  // sampler.
  ForEachRowBand(image.GetHeight(), image.GetWidth(), [&](std::uint32_t firstRow, std::uint32_t lastRow) {
    TurnColourRows(sampler, image, turn, firstRow, lastRow);
  });
}

}  // namespace

bool Rotate(CxImage& image, float angle, const RotateOptions& options) {
  if (!image.IsValid()) {
    image.SetLastError("no picture");
    return false;
  }
  if (!std::isfinite(angle)) {
    image.SetLastError("rotation angle is not a number");
    return false;
  }
  double degrees = std::fmod(static_cast<double>(angle), 360.0);
  if (degrees < 0) degrees += 360.0;
  // Example: -450 gives fmod -90, then 270, which is a right angle and an odd quarter.
  const bool rightAngle = std::fmod(degrees, 90.0) == 0.0;
  const bool oddQuarter = degrees == 90.0 || degrees == 270.0;
  const bool square = image.GetWidth() == image.GetHeight();
  // A quarter turn is used when it is allowed, and always at 0 degrees. With keepSize, an odd
  // quarter qualifies only for a square picture, because such a turn swaps width and height.
  if (rightAngle && (options.optimizeRightAngles || degrees == 0.0) && (!options.keepSize || !oddQuarter || square)) {
    return QuarterTurns(image, degrees);
  }

  const Turn turn = TurnOf(degrees);
  const double width = image.GetWidth();
  const double height = image.GetHeight();
  std::uint32_t newWidth = image.GetWidth();
  std::uint32_t newHeight = image.GetHeight();
  if (!options.keepSize) {
    // Example: 100x50 at 30 degrees gives a width of 100*0.866 + 50*0.5 = 111.6, so 112, and a
    // height of 100*0.5 + 50*0.866 = 93.3, so 94.
    newWidth = BoundingSide(width * std::abs(turn.cosine) + height * std::abs(turn.sine));
    newHeight = BoundingSide(width * std::abs(turn.sine) + height * std::abs(turn.cosine));
  }
  const unsigned depth = TargetDepth(image, options.interpolation);
  // The alpha plane keeps an existing one, holds transparent corners, or carries a paletted
  // picture's transparency into 24-bit.
  const bool needsAlpha = image.AlphaIsValid() || options.overflow == kOverflowTransparent ||
                          (depth == 24 && image.GetBpp() <= 8 && image.HasTransparency());
  CxImage original;
  if (!ReplacePixels(image, newWidth, newHeight, depth, original)) return false;
  if (depth == 24) image.SetTransIndex(-1);
  if (needsAlpha) image.AlphaCreate();

  const InverseTurn inverse(original, newWidth, newHeight, turn);
  if (depth <= 8 && options.interpolation == kInterpolationNearest) {
    TurnIndices(original, image, inverse, options);
  } else {
    TurnColours(original, image, inverse, options);
  }
  return true;
}

}  // namespace imagekit
