// Small EXIF blocks and JPEG marker segments built byte by byte for the tests.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace exif_test {

using ByteVector = std::vector<std::uint8_t>;

void Put16(ByteVector& out, std::uint32_t value, bool big);
void Put32(ByteVector& out, std::uint32_t value, bool big);

// "Exif" 0 0 and TIFF data whose IFD0 holds Orientation (left out when 0), XResolution and
// YResolution (both xdpi/1) and ResolutionUnit.
ByteVector ExifBlock(bool big, std::uint32_t orientation, std::uint32_t xdpi, std::uint32_t unit);

// One entry of a test directory: numbers written by the type's size (rationals as numerator
// and denominator pairs), or raw bytes; or the offset of another directory or of a blob.
struct TestEntry {
  TestEntry(std::uint16_t tag, std::uint16_t type, std::vector<std::uint32_t> numbers, ByteVector bytes = {},
            int directory = -1, int blob = -1, std::uint32_t count = 0)
      : tag(tag), type(type), numbers(std::move(numbers)), bytes(std::move(bytes)), directory(directory), blob(blob),
        count(count) {}
  std::uint16_t tag = 0;
  std::uint16_t type = 0;
  std::vector<std::uint32_t> numbers;
  ByteVector bytes;
  int directory = -1;
  int blob = -1;
  std::uint32_t count = 0;  // 0: from the numbers or bytes
};
struct TestDirectory {
  std::vector<TestEntry> entries;
  int next = -1;
};

// "Exif" 0 0 and TIFF data: the directories one after the other from offset 8 (the first is
// IFD0), then the values longer than 4 bytes, then the blobs.
ByteVector ExifWithDirectories(bool big, const std::vector<TestDirectory>& directories,
                               const std::vector<ByteVector>& blobs = {});

// A marker segment: FF, the marker, the big-endian length and the payload.
ByteVector Segment(std::uint8_t marker, const ByteVector& payload);

// `jpeg` with an APP1 segment after its start-of-image: big-endian EXIF data whose IFD0 holds
// the orientation and whose second directory points at `thumbnail`.
ByteVector WithExifThumbnail(const ByteVector& jpeg, const ByteVector& thumbnail, std::uint32_t orientation);

}  // namespace exif_test
