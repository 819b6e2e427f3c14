/*
 * Stretches levels linearly, so that the lowest and highest red, green and blue found move to 0
 * and 255. RGB pictures are measured over every pixel and rewritten in place. Paletted pictures
 * are measured only over the palette entries some pixel uses; then every palette entry is
 * stretched and the indices stay untouched.
 */
#include "imagekit/ops/histogram.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace imagekit {
namespace {

struct LevelRange {
  // The range starts inverted (low 255, high 0), so the first Add sets both ends.
  std::uint8_t low = 255, high = 0;

  void Add(std::uint8_t level) {
    low = std::min(low, level);
    high = std::max(high, level);
  }
  void Add(const LevelRange& other) {
    low = std::min(low, other.low);
    high = std::max(high, other.high);
  }
  // Rounded linear map of [low, high] onto [0, 255]: with low 50 and high 200, level 125 gives
  // (75*255 + 75) / 150 = 128.
  std::uint8_t Stretch(std::uint8_t level) const {
    // An empty range (nothing added) or a range of a single level leaves every level unchanged.
    if (high <= low) return level;
    const unsigned span = high - low;
    const unsigned offset = std::clamp(level, low, high) - low;  // unused palette entries may lie outside
    return static_cast<std::uint8_t>((offset * 255u + span / 2) / span);
  }
};

using ChannelRanges = std::array<LevelRange, 3>;

void AddColour(ChannelRanges& ranges, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  ranges[0].Add(r);
  ranges[1].Add(g);
  ranges[2].Add(b);
}

ChannelRanges MeasureRgb(const CxImage& image) {
  ChannelRanges ranges;
  for (std::uint32_t y = 0; y < image.GetHeight(); ++y) {
    const std::uint8_t* p = image.GetRow(y);
    for (std::uint32_t x = 0; x < image.GetWidth(); ++x, p += 3) AddColour(ranges, p[0], p[1], p[2]);
  }
  return ranges;
}

std::vector<bool> UsedIndices(const CxImage& image) {
  std::vector<bool> used(image.GetPalette().size(), false);
  for (std::uint32_t y = 0; y < image.GetHeight(); ++y) {
    for (std::uint32_t x = 0; x < image.GetWidth(); ++x) used[image.GetPixelIndex(x, y)] = true;
  }
  return used;
}

}  // namespace

bool HistogramStretch(CxImage& image, int method) {
  if (!image.IsValid()) {
    image.SetLastError("no picture");
    return false;
  }
  if (method != 0 && method != 1) {
    image.SetLastError("unknown histogram stretch method " + std::to_string(method));
    return false;
  }
  const bool paletted = image.GetBpp() <= 8;
  std::vector<RgbQuad> palette = image.GetPalette();
  // `used` stays empty for RGB pictures and is read only on the paletted path.
  const std::vector<bool> used = paletted ? UsedIndices(image) : std::vector<bool>{};
  ChannelRanges ranges;
  if (paletted) {
    for (std::size_t i = 0; i < palette.size(); ++i) {
      if (used[i]) AddColour(ranges, palette[i].r, palette[i].g, palette[i].b);
    }
  } else {
    ranges = MeasureRgb(image);
  }
  if (method == 0) {
    ranges[0].Add(ranges[1]);
    ranges[0].Add(ranges[2]);
    ranges[1] = ranges[2] = ranges[0];
  }
  if (paletted) {
    for (RgbQuad& entry : palette) {
      entry = RgbQuad{ranges[0].Stretch(entry.r), ranges[1].Stretch(entry.g), ranges[2].Stretch(entry.b), entry.a};
    }
    image.SetPalette(palette);
    return true;
  }
  for (std::uint32_t y = 0; y < image.GetHeight(); ++y) {
    std::uint8_t* p = image.GetRow(y);
    for (std::uint32_t x = 0; x < image.GetWidth(); ++x, p += 3) {
      for (int channel = 0; channel < 3; ++channel) p[channel] = ranges[channel].Stretch(p[channel]);
    }
  }
  return true;
}

}  // namespace imagekit
