// A picture read one row at a time, top row first, without holding the whole of it.
#pragma once

#include <cstdint>
#include <string>

#include "imagekit/image.h"

namespace imagekit {

// What a row source knows of its picture besides the rows.
struct RowPictureInfo {
  ImageFormat type = kFormatUnknown;
  std::uint32_t fullWidth = 0, fullHeight = 0;  // before any reduction on decoding
  std::uint16_t xDpi = CxImage::kDefaultDpi, yDpi = CxImage::kDefaultDpi;
  std::int32_t exifOrientation = 1;
};

class RowSource {
 public:
  virtual ~RowSource() = default;
  // Size of the rows handed out (a reduced decode's, when the decoder reduces).
  virtual std::uint32_t Width() const = 0;
  virtual std::uint32_t Height() const = 0;
  // 1 (grey) or 3 (R, G, B) samples a pixel, and whether an opacity sample follows each.
  virtual unsigned Channels() const = 0;
  virtual bool HasAlpha() const = 0;
  virtual const RowPictureInfo& Info() const = 0;
  // Fills the next row: Width() x Channels() colour samples and, with alpha, Width()
  // opacity samples. False once the decoder fails; Error() then says why.
  virtual bool ReadRow(std::uint8_t* colour, std::uint8_t* alpha) = 0;
  virtual const std::string& Error() const = 0;
};

}  // namespace imagekit
