/*
 * Serves the scanlines of a tiled page with contiguous samples. Start reads the tile geometry and
 * sizes a one-tile buffer and a picture-wide band. Row finds the row of tiles that holds y. When
 * that is not the band already held, ReadTileRow decodes each tile across the row into band_.
 * Later rows of the same tile row come straight from band_, so rows asked for top to bottom decode
 * each tile once. Start must succeed before Row is called.
 */
#include "imagekit/formats/tiff/tiff_tile_rows.h"

#include <algorithm>
#include <cstring>

#include "imagekit/image_limits.h"

namespace imagekit {

bool TiffTileRows::Start(TIFF* tiff, std::uint32_t width, std::uint32_t height) {
  tiff_ = tiff;
  width_ = width;
  height_ = height;
  std::uint16_t bits = 0, samples = 0;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  if (!TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth_) || !TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileLength_) ||
      tileWidth_ == 0 || tileLength_ == 0 || std::uint64_t{tileWidth_} * tileLength_ > kMaxImagePixels ||
      bits % 8 != 0) {
    return false;
  }
  pixelBytes_ = std::size_t{bits} / 8 * samples;
  rowBytes_ = pixelBytes_ * width;
  const std::uint64_t tileBytes = TIFFTileSize64(tiff);
  // A tile size below width × length × pixelBytes means the tags disagree with the layout the
  // copies below assume.
  if (tileBytes < std::uint64_t{tileWidth_} * tileLength_ * pixelBytes_ || pixelBytes_ == 0) return false;
  tile_.resize(static_cast<std::size_t>(tileBytes));
  band_.resize(rowBytes_ * std::min(tileLength_, height));
  bandRead_ = false;
  return true;
}

bool TiffTileRows::ReadTileRow(std::uint32_t top) {
  const std::uint32_t rows = std::min(tileLength_, height_ - top);
  const std::size_t tileRowBytes = pixelBytes_ * tileWidth_;
  for (std::uint32_t left = 0; left < width_; left += tileWidth_) {
    const tmsize_t got = TIFFReadEncodedTile(tiff_, TIFFComputeTile(tiff_, left, top, 0, 0), tile_.data(),
                                             static_cast<tmsize_t>(tile_.size()));
    // A tile that decodes to fewer bytes than a whole tile counts as undecodable.
    if (got < 0 || static_cast<std::size_t>(got) < tile_.size()) return false;
    // The tiles of the right edge reach past the picture; their rest is padding.
    const std::size_t used = pixelBytes_ * std::min(tileWidth_, width_ - left);
    // Only the rows inside the picture are copied; the last tile row may be cut by the bottom
    // edge.
    for (std::uint32_t r = 0; r < rows; ++r)
      std::memcpy(band_.data() + r * rowBytes_ + pixelBytes_ * left, tile_.data() + r * tileRowBytes, used);
  }
  bandTop_ = top;
  bandRead_ = true;
  return true;
}

const std::uint8_t* TiffTileRows::Row(std::uint32_t y) {
  // E.g. with tileLength_ 16, y 37 lies in the tile row starting at top 32.
  const std::uint32_t top = y / tileLength_ * tileLength_;
  if ((!bandRead_ || bandTop_ != top) && !ReadTileRow(top)) return nullptr;
  return band_.data() + std::size_t{y - top} * rowBytes_;
}

}  // namespace imagekit
