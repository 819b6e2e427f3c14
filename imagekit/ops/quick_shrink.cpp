/*
 * Shrinks a picture by box averaging. CellBounds splits each source axis into as many cells as
 * target pixels. ShrinkSamples sums each cell per channel in 64-bit integers and stores the
 * rounded mean, for the colour plane and then the alpha plane. ShrinkInPlace first averages 8-bit
 * grey without a transparent index as is, and raises other paletted pictures to 24 bits. Unless
 * changeBpp is set, ReturnToPalette later maps those back to their palette. QIShrink checks the
 * size and applies this to the picture or the destination.
 */
#include "imagekit/ops/quick_shrink.h"

#include <algorithm>
#include <vector>

#include "imagekit/ops/colour_depth.h"
#include "imagekit/ops/destination.h"
#include "imagekit/ops/pixel_remap.h"
#include "imagekit/ops/row_bands.h"

namespace imagekit {
namespace {

// Rows or columns [bound[i], bound[i + 1]) of the source make cell i.
std::vector<std::uint32_t> CellBounds(std::uint32_t sourceSize, std::uint32_t cells) {
  std::vector<std::uint32_t> bounds(cells + 1);
  for (std::uint32_t i = 0; i <= cells; ++i) {
    // Each bound is floor(i * size / cells), computed in 64 bits. 10 source rows in 3 cells give
    // 0, 3, 6, 10, and since cells never exceed the size, no cell is empty.
    bounds[i] = static_cast<std::uint32_t>(std::uint64_t{i} * sourceSize / cells);
  }
  return bounds;
}

void ShrinkSamples(const std::uint8_t* source, std::size_t sourceStride, std::uint8_t* target,
                   std::size_t targetStride, unsigned channels, const std::vector<std::uint32_t>& columns,
                   const std::vector<std::uint32_t>& rows) {
  const std::size_t cellsAcross = columns.size() - 1;
  // Each call of the lambda handles target rows [begin, end) with its own sums vector and writes
  // only those rows.
  ForEachRowBand(static_cast<std::uint32_t>(rows.size() - 1),
                 std::uint64_t{columns.back()} * channels * (rows.back() / (rows.size() - 1) + 1),
                 [&](std::uint32_t begin, std::uint32_t end) {
                   // 64 bits: one cell may hold up to 2^28 pixels.
                   std::vector<std::uint64_t> sums(cellsAcross * channels);
                   for (std::uint32_t y = begin; y < end; ++y) {
                     std::fill(sums.begin(), sums.end(), std::uint64_t{0});
                     for (std::uint32_t sy = rows[y]; sy < rows[y + 1]; ++sy) {
                       // The cells of a row are adjacent and begin at column 0, so one pointer
                       // walks the source row through all cells.
                       const std::uint8_t* pixel = source + sy * sourceStride + std::size_t{columns[0]} * channels;
                       for (std::size_t x = 0; x < cellsAcross; ++x) {
                         std::uint64_t* sum = sums.data() + x * channels;
                         for (std::uint32_t sx = columns[x]; sx < columns[x + 1]; ++sx, pixel += channels) {
                           for (unsigned c = 0; c < channels; ++c) sum[c] += pixel[c];
                         }
                       }
                     }
                     std::uint8_t* out = target + y * targetStride;
                     const std::uint32_t height = rows[y + 1] - rows[y];
                     for (std::size_t x = 0; x < cellsAcross; ++x) {
                       // A cell's count is its height times its width. Adding half the count
                       // before dividing rounds to nearest: 10, 11, 11, 11 give (43 + 2) / 4 = 11.
                       const std::uint64_t count = std::uint64_t{height} * (columns[x + 1] - columns[x]);
                       for (unsigned c = 0; c < channels; ++c) {
                         out[x * channels + c] =
                             static_cast<std::uint8_t>((sums[x * channels + c] + count / 2) / count);
                       }
                     }
                   }
                 });
}

// Puts a 24-bit picture back onto the palette (and transparent index) of `paletted`.
void ReturnToPalette(CxImage& image, const CxImage& paletted) {
  CxImage colours;
  colours.Transfer(image);
  image.Create(colours.GetWidth(), colours.GetHeight(), paletted.GetBpp());
  image.SetPalette(paletted.GetPalette());
  image.SetTransIndex(paletted.GetTransIndex());
  const int transparent = paletted.GetTransIndex();
  for (std::uint32_t y = 0; y < image.GetHeight(); ++y) {
    for (std::uint32_t x = 0; x < image.GetWidth(); ++x) {
      const RgbQuad colour = colours.GetPixelColor(x, y);
      // With a transparent index, pixels under half opacity take it; all others take the palette
      // entry nearest their opaque colour.
      if (transparent >= 0 && colour.a < 128) {
        image.SetPixelIndex(x, y, static_cast<std::uint8_t>(transparent));
      } else {
        image.SetPixelIndex(x, y, image.NearestIndex(RgbQuad{colour.r, colour.g, colour.b, 255}));
      }
    }
  }
}

bool ShrinkInPlace(CxImage& image, std::uint32_t width, std::uint32_t height, bool changeBpp) {
  // An unchanged size succeeds without touching the picture.
  if (width == image.GetWidth() && height == image.GetHeight()) return true;
  const bool grey = image.GetBpp() == 8 && image.IsGrayScale() && image.GetTransIndex() < 0;
  CxImage palette;
  if (!grey && image.GetBpp() < 24) {
    // This 1 x 1 picture only holds the palette and transparent index to return to. It stays
    // empty, and the result stays 24-bit, when changeBpp is set or it cannot be created.
    if (!changeBpp && palette.Create(1, 1, image.GetBpp())) {
      palette.SetPalette(image.GetPalette());
      palette.SetTransIndex(image.GetTransIndex());
    }
    if (!IncreaseBpp(image, 24)) return false;
  }
  CxImage original;
  if (!ReplacePixels(image, width, height, image.GetBpp(), original)) return false;
  const std::vector<std::uint32_t> columns = CellBounds(original.GetWidth(), width);
  const std::vector<std::uint32_t> rows = CellBounds(original.GetHeight(), height);
  // 8-bit grey stays one channel and its indices are averaged directly; everything else is 24-bit
  // by this point.
  const unsigned channels = original.GetBpp() == 24 ? 3 : 1;
  ShrinkSamples(original.GetRow(0), original.GetRowBytes(), image.GetRow(0), image.GetRowBytes(), channels, columns,
                rows);
  if (original.AlphaIsValid()) {
    // The alpha plane has one byte per pixel, so its stride is the width.
    ShrinkSamples(original.GetAlphaRow(0), original.GetWidth(), image.GetAlphaRow(0), image.GetWidth(), 1, columns,
                  rows);
  }
  if (palette.IsValid()) ReturnToPalette(image, palette);
  return true;
}

}  // namespace

// Returns false with the last error set, before anything changes, for an invalid picture or an
// out-of-range size.
bool QIShrink(CxImage& image, std::int32_t newWidth, std::int32_t newHeight, CxImage* destination, bool changeBpp) {
  if (!image.IsValid()) {
    image.SetLastError("no picture");
    return false;
  }
  if (newWidth < 1 || newHeight < 1 || static_cast<std::uint32_t>(newWidth) > image.GetWidth() ||
      static_cast<std::uint32_t>(newHeight) > image.GetHeight()) {
    image.SetLastError("QIShrink: the new size must be at least 1 x 1 and no larger than the picture");
    return false;
  }
  const auto width = static_cast<std::uint32_t>(newWidth);
  const auto height = static_cast<std::uint32_t>(newHeight);
  return ApplyToDestination(image, destination,
                            [&](CxImage& target) { return ShrinkInPlace(target, width, height, changeBpp); });
}

}  // namespace imagekit
