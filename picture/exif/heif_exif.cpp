/*
 * Finds the EXIF block of a HEIF file. ExtractHeifExif reads the meta box payload and keeps its
 * iinf and iloc child boxes. ExifItemId finds the id of the item whose infe type is "Exif", and
 * ItemExtent finds the file range of that item's first extent. The item is then read, the header
 * offset its first four bytes give is skipped, and the TIFF byte-order header is checked. The TIFF
 * data is returned behind "Exif" 0 0, the same form the JPEG extractor returns, and ReadHeifExif
 * runs this on a file path and logs the result.
 */
#include "picture/exif/heif_exif.h"

#include <cstring>
#include <optional>

#include "picture/exif/exif_bytes.h"
#include "picture/isobmff_box.h"
#include "picture/raw_log.h"

namespace picture::exif {
namespace {

// Items longer than 64 MiB are refused before anything is allocated for them.
constexpr std::uint64_t kMaxItemBytes = 0x4000000;

// Reads the n-byte big-endian field at cursor and advances; false past the end.
bool Field(Bytes data, std::size_t& cursor, std::size_t bytes, std::uint64_t& value) {
  const auto read = ReadBigEndianN(data, cursor, bytes);
  if (!read) return false;
  value = *read;
  cursor += bytes;
  return true;
}

std::optional<std::uint32_t> ExifItemId(Bytes iinf) {
  // The first byte is the full-box version and three flag bytes follow, so the entry count starts
  // at byte 4. The count is 16 bits in version 0 and 32 bits otherwise; the caller's size check of
  // at least 6 bytes keeps these reads in bounds.
  const std::uint8_t version = iinf[0];
  std::size_t cursor = 4;
  std::uint64_t count = 0;
  if (!Field(iinf, cursor, version == 0 ? 2 : 4, count)) return std::nullopt;
  for (std::uint64_t i = 0; i < count; ++i) {
    const auto box = BoxInBytes(iinf, cursor, iinf.size());
    if (!box) return std::nullopt;
    cursor = box->end;
    // An infe payload holds a version byte, 3 flag bytes, the item id (2 bytes in version 2, 4 in
    // version 3), a 2-byte protection index, and then the 4-byte item type. Entries of other
    // versions are skipped.
    if (!box->Is("infe") || !Fits(iinf.size(), box->payload, 4)) continue;
    const std::uint8_t entryVersion = iinf[box->payload];
    const std::size_t idBytes = entryVersion == 2 ? 2 : entryVersion == 3 ? 4 : 0;
    if (idBytes == 0) continue;
    std::size_t at = box->payload + 4;
    std::uint64_t id = 0;
    // at + 2 steps over the protection index to reach the item type.
    if (!Field(iinf, at, idBytes, id) || !Fits(box->end, at + 2, 4)) continue;
    if (std::memcmp(iinf.data() + at + 2, "Exif", 4) == 0) return static_cast<std::uint32_t>(id);
  }
  return std::nullopt;
}

// The file range of the item's first extent stored in the file (construction method 0).
std::optional<std::pair<std::uint64_t, std::uint64_t>> ItemExtent(Bytes iloc, std::uint32_t item) {
  const std::uint8_t version = iloc[0];
  // After the version and flags, byte 4 holds the offset and length field sizes in its two
  // nibbles, and byte 5 holds the base-offset size and, in versions 1 and 2, the index size. For
  // example, 0x44 in byte 4 means 4-byte offsets and 4-byte lengths.
  const std::size_t offsetSize = iloc[4] >> 4;
  const std::size_t lengthSize = iloc[4] & 0xF;
  const std::size_t baseSize = iloc[5] >> 4;
  const std::size_t indexSize = version == 1 || version == 2 ? iloc[5] & 0xF : 0;
  std::size_t cursor = 6;
  std::uint64_t count = 0;
  // The item count and each item id are 16 bits before version 2 and 32 bits from version 2 on.
  if (!Field(iloc, cursor, version < 2 ? 2 : 4, count)) return std::nullopt;
  for (std::uint64_t i = 0; i < count; ++i) {
    std::uint64_t id = 0, method = 0, reference = 0, base = 0, extents = 0;
    if (!Field(iloc, cursor, version < 2 ? 2 : 4, id)) return std::nullopt;
    if (version == 1 || version == 2) {
      if (!Field(iloc, cursor, 2, method)) return std::nullopt;
      // The low nibble is the construction method; only method 0, meaning plain file offsets, is
      // accepted below.
      method &= 0xF;
    }
    if (!Field(iloc, cursor, 2, reference) || !Field(iloc, cursor, baseSize, base) ||
        !Field(iloc, cursor, 2, extents)) {
      return std::nullopt;
    }
    // Every extent of every item is parsed even when it is not wanted, because the fields have
    // variable sizes and the cursor advances only by reading them.
    for (std::uint64_t e = 0; e < extents; ++e) {
      std::uint64_t index = 0, offset = 0, length = 0;
      if (!Field(iloc, cursor, indexSize, index) || !Field(iloc, cursor, offsetSize, offset) ||
          !Field(iloc, cursor, lengthSize, length)) {
        return std::nullopt;
      }
      // Only the first extent is taken, so an item split across several extents yields just its
      // first piece.
      if (id == item && method == 0 && e == 0) {
        // Refuses a base plus offset that would wrap around 64 bits.
        if (base > UINT64_MAX - offset) return std::nullopt;
        return std::make_pair(base + offset, length);
      }
    }
  }
  return std::nullopt;
}

}  // namespace

bool ExtractHeifExif(const RandomAccessBytes& file, std::vector<std::uint8_t>& exif,
                     std::uint32_t* itemId) {
  exif.clear();
  std::vector<std::uint8_t> payload;
  if (!ReadHeifMeta(file, payload)) return false;
  const Bytes metaData(payload);
  // Reads only when the whole range lies inside the file.
  const auto fetch = [&file](std::uint64_t offset, std::size_t n, std::uint8_t* out) {
    return Fits(file.size, offset, n) && file.read(offset, n, out);
  };
  Bytes iinf, iloc;
  // Walks the top-level boxes of the meta payload; a later iinf or iloc replaces an earlier one.
  for (std::uint64_t offset = 0; offset < metaData.size();) {
    const auto box = BoxInBytes(metaData, offset, metaData.size());
    if (!box) break;
    const Bytes content = metaData.subspan(box->payload, box->end - box->payload);
    if (box->Is("iinf")) iinf = content;
    if (box->Is("iloc")) iloc = content;
    offset = box->end;
  }
  // These minimum sizes keep the fixed header reads in bounds: iinf bytes 0 to 5, and iloc bytes 0
  // to 7 including its 16-bit count.
  if (iinf.size() < 6 || iloc.size() < 8) return false;
  const auto item = ExifItemId(iinf);
  if (!item) return false;
  const auto extent = ItemExtent(iloc, *item);
  if (!extent) return false;
  const auto [start, length] = *extent;
  // 12 bytes is the 4-byte header offset plus the 8-byte TIFF header.
  if (length < 12 || length > kMaxItemBytes || !Fits(file.size, start, length)) return false;
  std::vector<std::uint8_t> data(length);
  if (!fetch(start, data.size(), data.data())) return false;
  // The item begins with a 32-bit big-endian offset to the TIFF header, counted from after those 4
  // bytes: an offset of 6 puts the header at byte 10. The earlier length check keeps this read in
  // bounds.
  const std::uint64_t tiff = std::uint64_t{*ReadBigEndian32(data, 0)} + 4;
  if (!Fits(data.size(), tiff, 8)) return false;
  static constexpr std::uint8_t kLittle[] = {0x49, 0x49, 0x2A, 0x00};
  static constexpr std::uint8_t kBig[] = {0x4D, 0x4D, 0x00, 0x2A};
  const std::uint8_t* header = data.data() + tiff;
  // Only the little-endian or big-endian TIFF header is accepted.
  if (std::memcmp(header, kLittle, 4) != 0 && std::memcmp(header, kBig, 4) != 0) return false;
  exif = {'E', 'x', 'i', 'f', 0, 0};
  exif.insert(exif.end(), data.begin() + static_cast<std::ptrdiff_t>(tiff), data.end());
  if (itemId != nullptr) *itemId = *item;
  return true;
}

bool ReadHeifExif(const std::filesystem::path& path, std::vector<std::uint8_t>& exif) {
  exif.clear();
  std::uint32_t item = 0;
  // The item id is only logged here.
  if (!WithFileBytes(path, [&](const RandomAccessBytes& bytes) { return ExtractHeifExif(bytes, exif, &item); })) {
    return false;
  }
  WriteRawLog("heic exif '%s': item=%u app1=%zu", path.c_str(), item, exif.size());
  return true;
}

}  // namespace picture::exif
