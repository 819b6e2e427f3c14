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
  ByteVector tiff;
  tiff.push_back(big ? 'M' : 'I');
  tiff.push_back(big ? 'M' : 'I');
  Put16(tiff, 42, big);
  Put32(tiff, 8, big);
  Put16(tiff, entries, big);
  const std::uint32_t rationals = 8 + 2 + entries * 12 + 4;
  const auto entry = [&](std::uint32_t tag, std::uint32_t type, std::uint32_t value, bool inline16) {
    Put16(tiff, tag, big);
    Put16(tiff, type, big);
    Put32(tiff, 1, big);
    if (inline16) {
      Put16(tiff, value, big);
      Put16(tiff, 0, big);
    } else {
      Put32(tiff, value, big);
    }
  };
  if (orientation != 0) entry(274, 3, orientation, true);
  entry(282, 5, rationals, false);
  entry(283, 5, rationals + 8, false);
  entry(296, 3, unit, true);
  Put32(tiff, 0, big);
  for (int i = 0; i < 2; ++i) {
    Put32(tiff, xdpi, big);
    Put32(tiff, 1, big);
  }
  ByteVector block{'E', 'x', 'i', 'f', 0, 0};
  block.insert(block.end(), tiff.begin(), tiff.end());
  return block;
}

ByteVector Segment(std::uint8_t marker, const ByteVector& payload) {
  ByteVector out{0xFF, marker};
  Put16(out, static_cast<std::uint32_t>(payload.size() + 2), true);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

}  // namespace exif_test
