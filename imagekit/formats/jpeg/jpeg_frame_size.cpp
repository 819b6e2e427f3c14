/*
 * Finds the width and height in a JPEG file's first start-of-frame segment, walking marker
 * segments by their lengths and giving up at the scan or the end of image.
 */
#include "imagekit/formats/jpeg/jpeg_frame_size.h"

#include <cstddef>

namespace imagekit {
namespace {

std::uint32_t BigEndian16(std::span<const std::uint8_t> data, std::size_t at) {
  return std::uint32_t{data[at]} << 8 | data[at + 1];
}

bool IsStartOfFrame(std::uint8_t marker) {
  // C4 (Huffman tables), C8 (reserved) and CC (arithmetic conditioning) share the range.
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool IsStandalone(std::uint8_t marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8); }

}  // namespace

bool ReadJpegFrameSize(std::span<const std::uint8_t> data, std::uint32_t& width, std::uint32_t& height) {
  if (data.size() < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
  std::size_t at = 2;
  while (at < data.size()) {
    if (data[at] != 0xFF) return false;
    while (at < data.size() && data[at] == 0xFF) ++at;  // fill bytes
    if (at >= data.size()) return false;
    const std::uint8_t marker = data[at++];
    // Standalone markers have no length, so the walk moves straight to the next marker.
    if (IsStandalone(marker)) continue;
    if (marker == 0xD9 || marker == 0xDA) return false;  // no frame before the image data
    if (at + 2 > data.size()) return false;
    const std::uint32_t length = BigEndian16(data, at);
    if (length < 2 || at + length > data.size()) return false;
    if (IsStartOfFrame(marker)) {
      // Length 7 covers the length bytes, the precision and both 16-bit sizes, and the end check
      // above keeps those reads in bounds.
      if (length < 7) return false;
      height = BigEndian16(data, at + 3);
      width = BigEndian16(data, at + 5);
      return width > 0 && height > 0;
    }
    at += length;
  }
  return false;
}

}  // namespace imagekit
