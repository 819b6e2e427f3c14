// The TIFF structure inside an EXIF block: its header and the entries of one directory, each
// checked against the block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "picture/exif/exif_bytes.h"

namespace picture::exif {

// "II" (little-endian) or "MM" (big-endian), 42, and the offset of the first directory.
struct TiffHeader {
  bool bigEndian = false;
  std::uint32_t firstDirectory = 0;
};
std::optional<TiffHeader> ReadTiffHeader(Bytes tiff);

// Bytes of one value of a TIFF type (taken modulo 16); 0 for unknown types.
std::uint32_t TiffTypeSize(std::uint32_t type);

// One 12-byte entry: where its value lies (inside the entry when it takes 4 bytes or fewer).
struct IfdEntry {
  std::uint32_t tag = 0;
  std::uint32_t type = 0;
  std::uint32_t count = 0;
  std::size_t position = 0;     // the entry's offset in the TIFF data
  std::uint64_t valueAt = 0;    // the value's offset in the TIFF data
  std::uint64_t valueBytes = 0;
  bool valueInside = false;     // the whole value lies inside the TIFF data
  std::size_t ValueField() const { return position + 8; }
};

// The entries of the directory at offset, up to the first that does not fit the data.
struct IfdEntries {
  std::vector<IfdEntry> entries;
  bool whole = false;               // the count and every entry fit
  std::uint32_t nextDirectory = 0;  // 0 when absent or cut off
};
IfdEntries ReadIfdEntries(Bytes tiff, std::uint64_t offset, bool bigEndian);

// The entry's index-th value of 1, 2 or 4 bytes, unsigned, in the block's order; 0 outside.
std::uint32_t IfdValue(Bytes tiff, const IfdEntry& entry, std::size_t index, std::size_t bytes,
                       bool bigEndian);

// The first value of a SHORT, SSHORT, LONG or SLONG entry; 0 for other types.
std::uint32_t IfdShortOrLong(Bytes tiff, const IfdEntry& entry, bool bigEndian);

}  // namespace picture::exif
