// Small EXIF blocks and JPEG marker segments built byte by byte for the tests.
#pragma once

#include <cstdint>
#include <vector>

namespace exif_test {

using ByteVector = std::vector<std::uint8_t>;

void Put16(ByteVector& out, std::uint32_t value, bool big);
void Put32(ByteVector& out, std::uint32_t value, bool big);

// "Exif" 0 0 and TIFF data whose IFD0 holds Orientation (left out when 0), XResolution and
// YResolution (both xdpi/1) and ResolutionUnit.
ByteVector ExifBlock(bool big, std::uint32_t orientation, std::uint32_t xdpi, std::uint32_t unit);

// A marker segment: FF, the marker, the big-endian length and the payload.
ByteVector Segment(std::uint8_t marker, const ByteVector& payload);

}  // namespace exif_test
