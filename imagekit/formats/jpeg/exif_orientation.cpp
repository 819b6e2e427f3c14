/*
 * Finds the orientation value in an APP1 EXIF payload: it reads the TIFF header after the six-byte
 * prefix, follows its offset to the first IFD, and scans that IFD's 12-byte entries for a SHORT
 * orientation tag. Any failed check returns 0.
 */
#include "imagekit/formats/jpeg/exif_orientation.h"

#include <cstring>

namespace imagekit {

int ExifOrientationFromApp1(ByteSpan payload) {
  constexpr std::uint16_t kOrientationTag = 0x0112;
  constexpr std::uint16_t kShortType = 3;
  // 14 bytes: the 6-byte prefix plus the 8-byte TIFF header.
  if (payload.size() < 14 || std::memcmp(payload.data(), "Exif\0\0", 6) != 0) return 0;
  const ByteSpan tiff = payload.subspan(6);
  ByteReader reader(tiff);
  const std::uint16_t order = reader.U16Le();
  if (order != 0x4949 && order != 0x4D4D) return 0;
  const bool big = order == 0x4D4D;
  auto u16 = [&] { return big ? reader.U16Be() : reader.U16Le(); };
  auto u32 = [&] { return big ? reader.U32Be() : reader.U32Le(); };
  if (u16() != 42) return 0;
  // The reader spans the TIFF header alone, so the IFD offset counts from it.
  if (!reader.Seek(u32())) return 0;
  const std::uint16_t entries = u16();
  for (std::uint16_t i = 0; i < entries && reader.Ok(); ++i) {
    const std::uint16_t tag = u16();
    const std::uint16_t type = u16();
    const std::uint32_t count = u32();
    const std::uint16_t value = u16();
    reader.Skip(2);
    if (reader.Ok() && tag == kOrientationTag && type == kShortType && count >= 1)
      return value >= 1 && value <= 8 ? value : 0;
  }
  return 0;
}

}  // namespace imagekit
