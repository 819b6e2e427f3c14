/*
 * Finds a JPEG quality, and when needed a smaller copy of the picture, whose encoded size stays
 * within a byte limit. FindJpegQualityForSize bisects the quality through a size probe, and
 * FitToTargetFileSize first tries it on the picture as it is. If no quality fits, it bisects a
 * scale between 0 and 1 over resampled copies of an untouched copy, keeping the last, and so
 * largest, scale that fits. The probe is handed down through every call, so a test's probe
 * replaces all encoding.
 */
#include "picture/target_file_size.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "imagekit/ops/resample.h"

namespace picture {
namespace {

constexpr std::uint8_t kMaxQuality = 95;
constexpr int kScalePasses = 12;
constexpr std::uint32_t kSmallestSide = 16;

// A negative size, the probe's failure value, never fits.
bool Fits(std::int64_t size, std::uint64_t limit) {
  return size >= 0 && static_cast<std::uint64_t>(size) <= limit;
}

std::uint32_t ScaledSide(std::uint32_t side, double scale) {
  // Rounds to the nearest pixel with a floor of 16: 1000 at 0.5 gives 500, 20 at 0.5 gives 16.
  return std::max<std::uint32_t>(kSmallestSide, static_cast<std::uint32_t>(side * scale + 0.5));
}

bool ResampledCopy(const CxImage& source, std::uint32_t width, std::uint32_t height,
                   int interpolation, CxImage& copy) {
  // Resample2 is handed a copy, so the const source is never passed to it.
  CxImage work = source;
  return imagekit::Resample2(work, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height),
                             interpolation, imagekit::kOverflowRepeat, &copy, true);
}

}  // namespace

std::int64_t GetEncodedJpegSize(CxImage& image, std::uint8_t quality) {
  image.SetJpegQuality(quality);
  std::vector<std::uint8_t> encoded;
  if (!image.Encode(encoded, imagekit::kFormatJpeg)) return -1;
  return static_cast<std::int64_t>(encoded.size());
}

std::uint8_t FindJpegQualityForSize(CxImage& image, std::uint64_t limit, std::uint8_t minQuality,
                                    std::uint8_t maxQuality, bool& found, const JpegSizeProbe& probe) {
  found = false;
  // The bisection treats size as growing with quality, so a failing minQuality ends the search at
  // once.
  if (!Fits(probe(image, minQuality), limit)) return minQuality;
  found = true;
  int best = minQuality;
  int low = minQuality;
  int high = maxQuality;
  while (low <= high) {
    // Example with 10 to 95: middle 52; if it fits, low becomes 53 and the next middle is 74, else
    // high becomes 51 and the next middle is 30.
    const int middle = (low + high) / 2;
    if (Fits(probe(image, static_cast<std::uint8_t>(middle)), limit)) {
      best = middle;
      low = middle + 1;
    } else {
      if (middle == 0) break;
      high = middle - 1;
    }
  }
  // best starts at minQuality, which was just shown to fit, so the result is never below it.
  return static_cast<std::uint8_t>(best);
}

bool FitToTargetFileSize(CxImage& image, std::uint64_t limit, std::uint8_t minQuality,
                         int interpolation, const JpegSizeProbe& probe) {
  // An invalid picture or a zero limit returns false with the picture left as it was.
  if (!image.IsValid() || limit == 0) return false;
  bool found = false;
  const std::uint8_t quality = FindJpegQualityForSize(image, limit, minQuality, kMaxQuality, found, probe);
  if (found) {
    image.SetJpegQuality(quality);
    return true;
  }
  // Every pass resamples from this copy, never from an earlier candidate.
  const CxImage untouched = image;
  const std::uint32_t width = untouched.GetWidth();
  const std::uint32_t height = untouched.GetHeight();
  double low = 0.0;
  double high = 1.0;
  bool anyFit = false;
  CxImage best;
  std::uint8_t bestQuality = minQuality;
  // Pass one tries 0.5; a fit moves on to 0.75, a miss to 0.25. Twelve passes narrow the scale to
  // 1/4096.
  for (int pass = 0; pass < kScalePasses; ++pass) {
    const double scale = (low + high) * 0.5;
    const std::uint32_t newWidth = ScaledSide(width, scale);
    const std::uint32_t newHeight = ScaledSide(height, scale);
    CxImage candidate;
    if (ResampledCopy(untouched, newWidth, newHeight, interpolation, candidate)) {
      const std::uint8_t q = FindJpegQualityForSize(candidate, limit, minQuality, kMaxQuality, found, probe);
      if (found) {
        best = std::move(candidate);
        bestQuality = q;
        anyFit = true;
        low = scale;
      } else {
        high = scale;
      }
    } else {
      // A failed resample counts as too large.
      high = scale;
    }
    // Once both sides sit at 16, smaller scales give the same size, so more passes add nothing.
    if (newWidth == kSmallestSide && newHeight == kSmallestSide) break;
  }
  if (anyFit) {
    image = std::move(best);
    image.SetJpegQuality(bestQuality);
    return true;
  }
  // The larger of the two ratios brings the shorter side to 16, capped at 1: 1600 x 1200 gives
  // 16/1200, so 21 x 16.
  const double minimum = std::min(1.0, std::max(double{kSmallestSide} / std::max<std::uint32_t>(width, 1),
                                                double{kSmallestSide} / std::max<std::uint32_t>(height, 1)));
  CxImage smallest;
  if (ResampledCopy(untouched, ScaledSide(width, minimum), ScaledSide(height, minimum), interpolation,
                    smallest)) {
    // If this resample fails, the picture keeps its size but still gets minQuality, and false is
    // returned.
    image = std::move(smallest);
  }
  image.SetJpegQuality(minQuality);
  return false;
}

}  // namespace picture
