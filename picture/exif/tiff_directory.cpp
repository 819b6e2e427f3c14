/*
 * Parses the TIFF structure inside an EXIF block without ever reading past its end. ReadTiffHeader
 * yields the byte order and the first directory offset. ReadIfdEntries walks one directory into
 * entries that record where each value lies. IfdValue and IfdShortOrLong then read values through
 * those entries, using the byte order from the header.
 */
#include "picture/exif/tiff_directory.h"

namespace picture::exif {
namespace {

constexpr std::size_t kEntryBytes = 12;

}  // namespace

std::optional<TiffHeader> ReadTiffHeader(Bytes tiff) {
  if (tiff.size() < 8) return std::nullopt;
  TiffHeader header;
  if (tiff[0] == 'I' && tiff[1] == 'I') {
    header.bigEndian = false;
  } else if (tiff[0] == 'M' && tiff[1] == 'M') {
    header.bigEndian = true;
  } else {
    return std::nullopt;
  }
  if (ReadTiff16(tiff, 2, header.bigEndian) != 42u) return std::nullopt;
  // The dereference is sound because the size check above guarantees bytes 4 to 7.
  header.firstDirectory = *ReadTiff32(tiff, 4, header.bigEndian);
  return header;
}

std::uint32_t TiffTypeSize(std::uint32_t type) {
  static constexpr std::uint8_t kSizes[16] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 0, 0, 0};
  // The modulo keeps every type, however large, inside the 16-entry table.
  return kSizes[type % 16];
}

IfdEntries ReadIfdEntries(Bytes tiff, std::uint64_t offset, bool bigEndian) {
  IfdEntries result;
  if (offset > tiff.size()) return result;
  const auto count = ReadTiff16(tiff, static_cast<std::size_t>(offset), bigEndian);
  // A count that cannot be read leaves the result empty, with whole still false.
  if (!count) return result;
  for (std::uint32_t i = 0; i < *count; ++i) {
    const std::uint64_t position = offset + 2 + std::uint64_t{i} * kEntryBytes;
    // Reading stops at the first entry that runs past the data, so the entries before it are kept
    // but whole stays false.
    if (!Fits(tiff.size(), position, kEntryBytes)) return result;
    IfdEntry entry;
    entry.position = static_cast<std::size_t>(position);
    entry.tag = *ReadTiff16(tiff, entry.position, bigEndian);
    entry.type = *ReadTiff16(tiff, entry.position + 2, bigEndian);
    entry.count = *ReadTiff32(tiff, entry.position + 4, bigEndian);
    entry.valueBytes = std::uint64_t{TiffTypeSize(entry.type)} * entry.count;
    // Values of up to 4 bytes sit in the entry's own value field. For example, SHORT with count 2
    // is 4 bytes inline. SHORT with count 3 is 6 bytes, so the field holds their offset instead.
    entry.valueAt = entry.valueBytes > 4 ? *ReadTiff32(tiff, entry.ValueField(), bigEndian) : entry.ValueField();
    entry.valueInside = Fits(tiff.size(), entry.valueAt, entry.valueBytes);
    result.entries.push_back(entry);
  }
  result.whole = true;
  const std::uint64_t next = offset + 2 + std::uint64_t{*count} * kEntryBytes;
  // The next-directory link follows the last entry. If it is cut off, the result reads as 0, the
  // same as no next directory.
  result.nextDirectory = ReadTiff32(tiff, static_cast<std::size_t>(next), bigEndian).value_or(0);
  return result;
}

std::uint32_t IfdValue(Bytes tiff, const IfdEntry& entry, std::size_t index, std::size_t bytes,
                       bool bigEndian) {
  // The index steps by the value size: with 2-byte values, index 3 reads at valueAt + 6. Sizes
  // other than 1, 2 and 4 give 0.
  const std::uint64_t at = entry.valueAt + std::uint64_t{index} * bytes;
  if (!Fits(tiff.size(), at, bytes)) return 0;
  const auto offset = static_cast<std::size_t>(at);
  if (bytes == 1) return tiff[offset];
  if (bytes == 2) return *ReadTiff16(tiff, offset, bigEndian);
  return bytes == 4 ? *ReadTiff32(tiff, offset, bigEndian) : 0;
}

std::uint32_t IfdShortOrLong(Bytes tiff, const IfdEntry& entry, bool bigEndian) {
  if (entry.type == 3 || entry.type == 8) return IfdValue(tiff, entry, 0, 2, bigEndian);
  if (entry.type == 4 || entry.type == 9) return IfdValue(tiff, entry, 0, 4, bigEndian);
  return 0;
}

}  // namespace picture::exif
