// Rebuilds a picture at a new size or depth, keeping its picture information.
#pragma once

#include <cstdint>
#include <functional>

#include "imagekit/image.h"

namespace imagekit {

struct SourcePoint {
  std::uint32_t x = 0, y = 0;
};

// Maps a pixel of the new picture to the source pixel it takes.
using PixelMap = std::function<SourcePoint(std::uint32_t x, std::uint32_t y)>;

// Moves the pixels into `original` and leaves `image` a zeroed width x height picture at
// `bitsPerPixel` with the original palette, transparent index and alpha plane presence;
// all other picture information stays. False with the last error set, and the picture
// unchanged, when the size or depth is refused.
bool ReplacePixels(CxImage& image, std::uint32_t width, std::uint32_t height, unsigned bitsPerPixel,
                   CxImage& original);

// Replaces the picture with a width x height one of the same depth whose pixels (and
// alpha) come from the source pixels that `map` names; false as ReplacePixels.
bool RemapPixels(CxImage& image, std::uint32_t width, std::uint32_t height, const PixelMap& map);
// The same at another depth; paletted pictures only take paletted depths.
bool RemapPixels(CxImage& image, std::uint32_t width, std::uint32_t height, unsigned bitsPerPixel,
                 const PixelMap& map);

// Copies one pixel (index or RGB, and alpha when both have a plane) between pictures of
// the same depth, or between two paletted ones.
void CopyPixel(const CxImage& source, SourcePoint from, CxImage& target, std::uint32_t x, std::uint32_t y);

}  // namespace imagekit
