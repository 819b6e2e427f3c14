// The rows of a tiled TIFF page with contiguous samples, decoded one row of tiles at a time.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <vector>

namespace imagekit {

class TiffTileRows {
 public:
  // False when the page's tiles have no usable size, or samples not whole bytes.
  bool Start(TIFF* tiff, std::uint32_t width, std::uint32_t height);
  // The bytes of one row of samples, as a scanline read gives them.
  std::size_t RowBytes() const { return rowBytes_; }
  // Row y, rows asked for top to bottom; null when a tile it needs cannot be read or decoded.
  const std::uint8_t* Row(std::uint32_t y);

 private:
  bool ReadTileRow(std::uint32_t top);

  TIFF* tiff_ = nullptr;
  std::uint32_t width_ = 0, height_ = 0, tileWidth_ = 0, tileLength_ = 0;
  std::size_t pixelBytes_ = 0, rowBytes_ = 0;
  std::vector<std::uint8_t> tile_, band_;
  std::uint32_t bandTop_ = 0;
  bool bandRead_ = false;
};

}  // namespace imagekit
