// Reduces the colours of one or more pictures to a palette of at most 256 entries.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "imagekit/image.h"

namespace imagekit {

class ColourQuantiser {
 public:
  // Counts the opaque colours of a picture; call for every picture before BuildPalette.
  void AddPicture(const CxImage& image);
  // Exact colours when there are at most `maxColours`, otherwise a median-cut palette.
  std::vector<RgbQuad> BuildPalette(std::size_t maxColours);
  // Index of the nearest palette entry, cached per 15-bit colour.
  std::uint8_t Map(const RgbQuad& colour);

 private:
  struct Box;
  void SplitBoxes(std::vector<Box>& boxes, std::size_t maxColours) const;

  std::vector<std::uint32_t> histogram_ = std::vector<std::uint32_t>(32768, 0);  // 5 bits a channel
  std::vector<std::uint32_t> exact_;  // distinct 24-bit colours while there are few
  std::unordered_map<std::uint32_t, std::uint8_t> exactIndex_;
  bool tooManyForExact_ = false;
  std::vector<RgbQuad> palette_;
  std::vector<std::int16_t> cache_;
  std::vector<std::uint64_t> sums_;  // per 15-bit bin: sum of r, g, b (for box averages)
};

}  // namespace imagekit
