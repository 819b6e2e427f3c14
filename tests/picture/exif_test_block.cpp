/*
 * Builds EXIF byte blocks and JPEG marker segments for the tests. Put16 and Put32 write every
 * multi-byte field in the byte order chosen by `big`. ExifBlock writes a fixed IFD0 and places its
 * two resolution rationals right after it. ExifWithDirectories first works out the offset of every
 * directory, long value and blob, then writes the entries, the long values and the blobs in that
 * order. WithExifThumbnail wraps such data in an APP1 segment from Segment and puts it right after
 * a JPEG's first two bytes.
 */
#include "tests/picture/exif_test_block.h"

namespace exif_test {

// Writes the low 16 bits, high byte first when `big` and low byte first otherwise. For example,
// 0x1234 gives 12 34 big-endian and 34 12 little-endian; bits above 16 are dropped by the byte
// casts.
void Put16(ByteVector& out, std::uint32_t value, bool big) {
  out.push_back(static_cast<std::uint8_t>(big ? value >> 8 : value));
  out.push_back(static_cast<std::uint8_t>(big ? value : value >> 8));
}
// Splits the value into 16-bit halves and writes the high half first only when `big`, so
// 0x12345678 gives 78 56 34 12 little-endian.
void Put32(ByteVector& out, std::uint32_t value, bool big) {
  Put16(out, big ? value >> 16 : value & 0xFFFF, big);
  Put16(out, big ? value & 0xFFFF : value >> 16, big);
}

ByteVector ExifBlock(bool big, std::uint32_t orientation, std::uint32_t xdpi, std::uint32_t unit) {
  // The Orientation entry is written only for a nonzero orientation, so the entry count and every
  // later offset depend on it.
  const std::uint32_t entries = orientation != 0 ? 4 : 3;
  // The TIFF data follows the six header bytes; its offsets count from its own start.
  ByteVector block{'E', 'x', 'i', 'f', 0, 0};
  block.push_back(big ? 'M' : 'I');
  block.push_back(big ? 'M' : 'I');
  Put16(block, 42, big);
  // IFD0 starts at TIFF offset 8, right after this 8-byte header.
  Put32(block, 8, big);
  Put16(block, entries, big);
  // The rationals start after the header (8), the entry count (2), 12 bytes per entry and the
  // 4-byte next-directory offset: 62 with four entries, 50 with three.
  const std::uint32_t rationals = 8 + 2 + entries * 12 + 4;
  // Every entry has count 1. A SHORT value sits in the first two bytes of its 4-byte value field
  // and is padded with zero.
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
  // A RATIONAL takes 8 bytes and cannot be inline, so these value fields hold the offsets of the
  // two rationals written below.
  entry(282, 5, rationals, false);
  entry(283, 5, rationals + 8, false);
  entry(296, 3, unit, true);
  // A next-directory offset of 0 ends the chain after IFD0.
  Put32(block, 0, big);
  // Writes xdpi/1 twice, in the same order as the two offsets above, so both resolutions are xdpi.
  for (int i = 0; i < 2; ++i) {
    Put32(block, xdpi, big);
    Put32(block, 1, big);
  }
  return block;
}

namespace {

std::uint32_t SizeOfType(std::uint16_t type) {
  static constexpr std::uint32_t kSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
  return type < 13 ? kSizes[type] : 0;
}

// Numbers are written at the type's size. For 8-byte types each number takes 32 bits, so a pair
// {numerator, denominator} fills one 8-byte value. A type of size 0 yields no bytes; raw bytes are
// used only when no numbers are given.
ByteVector ValueBytes(const TestEntry& entry, bool big) {
  if (!entry.numbers.empty()) {
    ByteVector out;
    const std::uint32_t size = SizeOfType(entry.type);
    for (const std::uint32_t number : entry.numbers) {
      if (size == 1) out.push_back(static_cast<std::uint8_t>(number));
      if (size == 2) Put16(out, number, big);
      if (size == 4 || size == 8) Put32(out, number, big);
    }
    return out;
  }
  return entry.bytes;
}

// An explicit count wins, and an offset entry counts 1. Otherwise 8-byte types count pairs: type 5
// with {size, 1} gives 1.
std::uint32_t CountOf(const TestEntry& entry) {
  if (entry.count != 0) return entry.count;
  if (entry.directory >= 0 || entry.blob >= 0) return 1;
  const std::uint32_t size = SizeOfType(entry.type);
  const std::size_t values = entry.numbers.empty() ? entry.bytes.size() : entry.numbers.size();
  return static_cast<std::uint32_t>(size == 8 ? values / 2 : values);
}

}  // namespace

ByteVector ExifWithDirectories(bool big, const std::vector<TestDirectory>& directories,
                               const std::vector<ByteVector>& blobs) {
  // First pass places each directory from offset 8 at 2 + 12 * entries + 4 bytes. Directories of 1
  // and 2 entries land at 8 and 26, and `at` ends at 56, where the long values begin.
  std::vector<std::uint32_t> directoryAt;
  std::uint32_t at = 8;
  for (const TestDirectory& directory : directories) {
    directoryAt.push_back(at);
    at += 2 + 12 * static_cast<std::uint32_t>(directory.entries.size()) + 4;
  }
  ByteVector data;  // long values, placed from `at`
  ByteVector tiff{static_cast<std::uint8_t>(big ? 'M' : 'I'), static_cast<std::uint8_t>(big ? 'M' : 'I')};
  Put16(tiff, 42, big);
  Put32(tiff, 8, big);
  // Blobs follow every value longer than 4 bytes, so this sum must cover exactly what the writing
  // loop appends to `data`.
  std::uint32_t blobsAt = at;
  for (const TestDirectory& directory : directories) {
    for (const TestEntry& entry : directory.entries) {
      const std::size_t length = ValueBytes(entry, big).size();
      if (length > 4) blobsAt += static_cast<std::uint32_t>(length);
    }
  }
  std::vector<std::uint32_t> blobAt;
  for (const ByteVector& blob : blobs) {
    blobAt.push_back(blobsAt);
    blobsAt += static_cast<std::uint32_t>(blob.size());
  }
  for (const TestDirectory& directory : directories) {
    Put16(tiff, static_cast<std::uint32_t>(directory.entries.size()), big);
    for (const TestEntry& entry : directory.entries) {
      Put16(tiff, entry.tag, big);
      Put16(tiff, entry.type, big);
      Put32(tiff, CountOf(entry), big);
      ByteVector value = ValueBytes(entry, big);
      // An entry pointing at a directory or blob gets that target's offset instead of its own
      // value: as a padded SHORT for type 3, otherwise as 32 bits.
      if (entry.directory >= 0 || entry.blob >= 0) {
        value.clear();
        const std::uint32_t target = entry.directory >= 0 ? directoryAt[entry.directory] : blobAt[entry.blob];
        if (entry.type == 3) {
          Put16(value, target, big);
          Put16(value, 0, big);
        } else {
          Put32(value, target, big);
        }
      }
      // Values over 4 bytes go to the data area, and the entry holds their offset. Shorter values
      // are zero-padded to fill the 4-byte field inline.
      if (value.size() > 4) {
        Put32(tiff, at + static_cast<std::uint32_t>(data.size()), big);
        data.insert(data.end(), value.begin(), value.end());
      } else {
        value.resize(4, 0);
        tiff.insert(tiff.end(), value.begin(), value.end());
      }
    }
    Put32(tiff, directory.next >= 0 ? directoryAt[directory.next] : 0, big);
  }
  tiff.insert(tiff.end(), data.begin(), data.end());
  for (const ByteVector& blob : blobs) tiff.insert(tiff.end(), blob.begin(), blob.end());
  // The six "Exif" bytes come before the TIFF data but are not counted in its offsets.
  ByteVector block{'E', 'x', 'i', 'f', 0, 0};
  block.insert(block.end(), tiff.begin(), tiff.end());
  return block;
}

ByteVector Segment(std::uint8_t marker, const ByteVector& payload) {
  ByteVector out{0xFF, marker};
  // The big-endian length counts its own two bytes but not the marker, so a 7-byte payload gives
  // 9.
  Put16(out, static_cast<std::uint32_t>(payload.size() + 2), true);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

ByteVector WithExifThumbnail(const ByteVector& jpeg, const ByteVector& thumbnail, std::uint32_t orientation) {
  // IFD0 holds Orientation as a SHORT and links to directory 1. That directory holds a LONG 0x0201
  // pointing at blob 0, the thumbnail, and a 0x0202 giving the thumbnail's size.
  const TestDirectory ifd0{{{0x0112, 3, {orientation}}}, 1};
  const TestDirectory ifd1{{{0x0201, 4, {}, {}, -1, 0}, {0x0202, 4, {static_cast<std::uint32_t>(thumbnail.size())}}}};
  const ByteVector app1 = Segment(0xE1, ExifWithDirectories(true, {ifd0, ifd1}, {thumbnail}));
  // Keeps the first two bytes (the start-of-image marker), then the APP1 segment, then the rest of
  // `jpeg`.
  ByteVector out(jpeg.begin(), jpeg.begin() + 2);
  out.insert(out.end(), app1.begin(), app1.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

}  // namespace exif_test
