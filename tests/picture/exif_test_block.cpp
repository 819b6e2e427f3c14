#include "tests/picture/exif_test_block.h"

namespace exif_test {

void Put16(ByteVector& out, std::uint32_t value, bool big) {
  out.push_back(static_cast<std::uint8_t>(big ? value >> 8 : value));
  out.push_back(static_cast<std::uint8_t>(big ? value : value >> 8));
}
void Put32(ByteVector& out, std::uint32_t value, bool big) {
  Put16(out, big ? value >> 16 : value & 0xFFFF, big);
  Put16(out, big ? value & 0xFFFF : value >> 16, big);
}

ByteVector ExifBlock(bool big, std::uint32_t orientation, std::uint32_t xdpi, std::uint32_t unit) {
  const std::uint32_t entries = orientation != 0 ? 4 : 3;
  // The TIFF data follows the six header bytes; its offsets count from its own start.
  ByteVector block{'E', 'x', 'i', 'f', 0, 0};
  block.push_back(big ? 'M' : 'I');
  block.push_back(big ? 'M' : 'I');
  Put16(block, 42, big);
  Put32(block, 8, big);
  Put16(block, entries, big);
  const std::uint32_t rationals = 8 + 2 + entries * 12 + 4;
  const auto entry = [&](std::uint32_t tag, std::uint32_t type, std::uint32_t value, bool inline16) {
    Put16(block, tag, big);
    Put16(block, type, big);
    Put32(block, 1, big);
    if (inline16) {
      Put16(block, value, big);
      Put16(block, 0, big);
    } else {
      Put32(block, value, big);
    }
  };
  if (orientation != 0) entry(274, 3, orientation, true);
  entry(282, 5, rationals, false);
  entry(283, 5, rationals + 8, false);
  entry(296, 3, unit, true);
  Put32(block, 0, big);
  for (int i = 0; i < 2; ++i) {
    Put32(block, xdpi, big);
    Put32(block, 1, big);
  }
  return block;
}

ByteVector Segment(std::uint8_t marker, const ByteVector& payload) {
  ByteVector out{0xFF, marker};
  Put16(out, static_cast<std::uint32_t>(payload.size() + 2), true);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

}  // namespace exif_test
