// Target file size: a JPEG quality, and when needed a smaller picture, that keep the encoded
// picture within a byte limit.
#pragma once

#include <cstdint>
#include <functional>

#include "imagekit/image.h"

namespace picture {

// Bytes of the picture encoded as JPEG at a quality (the picture's quality is left there);
// -1 when encoding fails. Tests put their own in its place.
using JpegSizeProbe = std::function<std::int64_t(CxImage& image, std::uint8_t quality)>;

std::int64_t GetEncodedJpegSize(CxImage& image, std::uint8_t quality);

// The highest quality from minQuality to maxQuality whose size is within limit; found is false
// (and minQuality returned) when not even minQuality fits.
std::uint8_t FindJpegQualityForSize(CxImage& image, std::uint64_t limit, std::uint8_t minQuality,
                                    std::uint8_t maxQuality, bool& found,
                                    const JpegSizeProbe& probe = GetEncodedJpegSize);

// Lowers the quality, then shrinks the picture by bisection of its scale, until its JPEG fits
// limit bytes; true when it fits. When nothing fits the shorter side ends at 16 pixels and
// the quality at minQuality.
bool FitToTargetFileSize(CxImage& image, std::uint64_t limit, std::uint8_t minQuality,
                         int interpolation, const JpegSizeProbe& probe = GetEncodedJpegSize);

}  // namespace picture
