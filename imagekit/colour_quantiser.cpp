/*
 * Builds a palette of at most 256 colours from one or more pictures. AddPicture counts every pixel
 * with opacity of at least 128 into a 15-bit histogram with per-bin channel sums, and records
 * distinct 24-bit colours until more than 256 appear. BuildPalette then lists those exact colours
 * when they fit, or median-cuts the 5-bit RGB cube into boxes and takes each non-empty box's mean
 * colour. Map answers from that palette, so the order is every AddPicture, then BuildPalette
 * (which resets the per-bin cache), then Map.
 */
#include "imagekit/colour_quantiser.h"

#include <algorithm>
#include <array>

namespace imagekit {
namespace {

// Once exact_ grows past this (257 distinct colours), tooManyForExact_ is set and no further keys
// are recorded.
constexpr std::size_t kExactLimit = 256;

// Keeps the top five bits of each channel, red highest: (255, 128, 0) gives 31<<10 | 16<<5 | 0 =
// 32256.
unsigned BinOf(const RgbQuad& c) { return (c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3); }

}  // namespace

struct ColourQuantiser::Box {
  // Bounds are in bin units, 0 to 31, so a box covering one bin on every axis has low == high.
  std::array<unsigned, 3> low{}, high{};  // inclusive 5-bit bounds per channel
  std::uint64_t count = 0;
};

void ColourQuantiser::AddPicture(const CxImage& image) {
  // Sized on the first picture only, so sums accumulate across every picture added.
  if (sums_.empty()) sums_.assign(32768 * 3, 0);
  std::vector<std::uint8_t> rgb(std::size_t{image.GetWidth()} * 3), opacity(image.GetWidth());
  for (std::uint32_t y = 0; y < image.GetHeight(); ++y) {
    image.GetRgbRow(y, rgb.data());
    image.GetOpacityRow(y, opacity.data());
    for (std::uint32_t x = 0; x < image.GetWidth(); ++x) {
      // Pixels below half opacity count nowhere, neither in the histogram nor among the exact
      // colours.
      if (opacity[x] < 128) continue;
      const RgbQuad c{rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2], 255};
      const unsigned bin = BinOf(c);
      ++histogram_[bin];
      sums_[3 * bin] += c.r, sums_[3 * bin + 1] += c.g, sums_[3 * bin + 2] += c.b;
      if (tooManyForExact_) continue;
      const std::uint32_t key = std::uint32_t{c.r} << 16 | c.g << 8 | c.b;
      // Index 0 is only a placeholder so that repeats are skipped; BuildPalette writes the real
      // index.
      if (!exactIndex_.emplace(key, 0).second) continue;
      exact_.push_back(key);
      if (exact_.size() > kExactLimit) tooManyForExact_ = true;
    }
  }
}

void ColourQuantiser::SplitBoxes(std::vector<Box>& boxes, std::size_t maxColours) const {
  // Sums the histogram over the box with one axis narrowed to [from, to], which lets the cut below
  // count one slice at a time.
  auto countIn = [this](const Box& box, int axis, unsigned from, unsigned to) {
    std::uint64_t total = 0;
    std::array<unsigned, 3> lo = box.low, hi = box.high;
    lo[axis] = from, hi[axis] = to;
    for (unsigned r = lo[0]; r <= hi[0]; ++r)
      for (unsigned g = lo[1]; g <= hi[1]; ++g)
        for (unsigned b = lo[2]; b <= hi[2]; ++b) total += histogram_[r << 10 | g << 5 | b];
    return total;
  };
  while (boxes.size() < maxColours) {
    // Split the most populated box that can still be split, along its longest side.
    Box* widest = nullptr;
    for (Box& box : boxes) {
      const bool splittable = box.low != box.high;
      // A box holding at most one pixel is never chosen, so splitting can stop before maxColours
      // boxes exist.
      if (splittable && box.count > 1 && (widest == nullptr || box.count > widest->count)) widest = &box;
    }
    if (widest == nullptr) return;
    int axis = 0;
    for (int a = 1; a < 3; ++a)
      if (widest->high[a] - widest->low[a] > widest->high[axis] - widest->low[axis]) axis = a;
    std::uint64_t below = 0;
    unsigned cut = widest->low[axis];
    // Slices are added until at least half the box lies at or below the cut. With slices of 1, 1
    // and 6 pixels from 0 to 2, no slice reaches half, so the loop leaves cut at 2.
    for (; cut < widest->high[axis]; ++cut) {
      below += countIn(*widest, axis, cut, cut);
      if (below * 2 >= widest->count) break;
    }
    // Keeps the upper box non-empty: the example's cut of 2 becomes 1, giving [0, 1] and [2, 2].
    if (cut >= widest->high[axis]) cut = widest->high[axis] - 1;
    Box upper = *widest;
    upper.low[axis] = cut + 1;
    widest->high[axis] = cut;
    // Both halves are recounted from the histogram rather than derived from the cut's running
    // total.
    widest->count = countIn(*widest, axis, widest->low[axis], widest->high[axis]);
    upper.count = countIn(upper, axis, upper.low[axis], upper.high[axis]);
    boxes.push_back(upper);
  }
}

std::vector<RgbQuad> ColourQuantiser::BuildPalette(std::size_t maxColours) {
  palette_.clear();
  cache_.assign(32768, -1);
  // Indices stay below 256 here because exact_ holds at most 256 keys while the flag is clear.
  if (!tooManyForExact_ && exact_.size() <= maxColours) {
    for (const std::uint32_t key : exact_) {
      exactIndex_[key] = static_cast<std::uint8_t>(palette_.size());
      palette_.push_back(RgbQuad{std::uint8_t(key >> 16), std::uint8_t(key >> 8), std::uint8_t(key), 255});
    }
    // A palette with no opaque pixels still gets one black entry, so Map always has an index to
    // return.
    if (palette_.empty()) palette_.push_back(RgbQuad{0, 0, 0, 255});
    return palette_;
  }
  Box all;
  all.low = {0, 0, 0}, all.high = {31, 31, 31};
  for (const std::uint32_t n : histogram_) all.count += n;
  std::vector<Box> boxes{all};
  SplitBoxes(boxes, maxColours);
  for (const Box& box : boxes) {
    std::uint64_t n = 0, r = 0, g = 0, b = 0;
    for (unsigned rr = box.low[0]; rr <= box.high[0]; ++rr)
      for (unsigned gg = box.low[1]; gg <= box.high[1]; ++gg)
        for (unsigned bb = box.low[2]; bb <= box.high[2]; ++bb) {
          const unsigned bin = rr << 10 | gg << 5 | bb;
          n += histogram_[bin], r += sums_[3 * bin], g += sums_[3 * bin + 1], b += sums_[3 * bin + 2];
        }
    // Empty boxes add no entry, so the palette can hold fewer than maxColours colours.
    if (n == 0) continue;
    palette_.push_back(RgbQuad{std::uint8_t(r / n), std::uint8_t(g / n), std::uint8_t(b / n), 255});
  }
  if (palette_.empty()) palette_.push_back(RgbQuad{0, 0, 0, 255});
  return palette_;
}

std::uint8_t ColourQuantiser::Map(const RgbQuad& colour) {
  const unsigned bin = BinOf(colour);
  if (!tooManyForExact_) {
    // Exact palettes map exactly; the cache would merge nearby colours.
    const auto found = exactIndex_.find(std::uint32_t{colour.r} << 16 | colour.g << 8 | colour.b);
    if (found != exactIndex_.end()) return found->second;
  }
  // The first colour mapped in a bin decides the index for every later colour of that bin; -1
  // marks an unmapped bin.
  if (cache_[bin] >= 0) return static_cast<std::uint8_t>(cache_[bin]);
  std::size_t best = 0;
  long bestDistance = -1;
  for (std::size_t i = 0; i < palette_.size(); ++i) {
    const long dr = long{palette_[i].r} - colour.r, dg = long{palette_[i].g} - colour.g,
               db = long{palette_[i].b} - colour.b;
    const long distance = dr * dr + dg * dg + db * db;
    // Ties keep the lower palette index.
    if (bestDistance < 0 || distance < bestDistance) bestDistance = distance, best = i;
  }
  cache_[bin] = static_cast<std::int16_t>(best);
  return static_cast<std::uint8_t>(best);
}

}  // namespace imagekit
