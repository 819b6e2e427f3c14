// Loading a picture that is about to be shrunk: JPEG decodes at a reduced scale.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include "imagekit/image.h"

namespace imagekit {

struct PictureSize {
  std::uint32_t width = 0, height = 0;
  friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

// Largest JPEG decode scale (1, 2, 4 or 8) whose picture, ceil(side / scale), still covers
// `target` in both directions; 1 unless the target is at most half the source.
unsigned JpegShrinkScale(PictureSize source, PictureSize target);

// Maps the full size of the picture to the size it will be resampled to.
using TargetSizeFor = std::function<PictureSize(PictureSize full)>;

// CxImage::Load for a picture about to be resampled: a JPEG is decoded at the scale that
// JpegShrinkScale chooses for targetFor(full size); other formats load at full size.
// `fullSize`, when given, receives the picture's size before any reduction.
bool LoadForResample(CxImage& image, const std::filesystem::path& path, ImageFormat format,
                     const TargetSizeFor& targetFor, PictureSize* fullSize = nullptr);

}  // namespace imagekit
