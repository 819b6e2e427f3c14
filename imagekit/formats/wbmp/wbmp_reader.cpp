/*
 * Decodes a type 0 WBMP. Its header holds multi-byte integers for type, width and height, with a
 * zero byte after the type. Rows of 1-bit pixels packed into whole bytes follow, top to bottom.
 * The header, the size limits and the data length are all checked before the picture is created,
 * so a short file fails without a half-filled image.
 */
#include "imagekit/cut_file.h"
#include "imagekit/formats/wbmp/wbmp.h"
#include "imagekit/image_limits.h"

namespace imagekit {
namespace {

// A WBMP multi-byte integer: seven bits a byte, high bit set on all but the last.
bool ReadNumber(ByteReader& reader, std::uint32_t& value) {
  std::uint64_t number = 0;
  // At most four bytes are read, which is 28 bits; a fourth byte with its high bit set fails.
  for (int i = 0; i < 4; ++i) {
    const std::uint8_t byte = reader.U8();
    if (!reader.Ok()) return false;
    number = (number << 7) | (byte & 0x7F);
    if ((byte & 0x80) == 0) {
      value = static_cast<std::uint32_t>(number);
      return true;
    }
  }
  return false;
}

}  // namespace

bool DecodeWbmp(ByteSpan data, const DecodeRequest&, CxImage& image, std::string& error) {
  ByteReader reader(data);
  std::uint32_t type = 0, width = 0, height = 0;
  if (!ReadNumber(reader, type) || type != 0 || reader.U8() != 0 || !ReadNumber(reader, width) ||
      !ReadNumber(reader, height)) {
    error = "WBMP: not a WBMP file";
    return false;
  }
  if (!CheckImageSize(width, height, error)) {
    error = "WBMP: " + error;
    return false;
  }
  const std::uint64_t rowBytes = PackedRowBytes(width, 1);
  // Dividing the remaining bytes by the height avoids multiplying the row size by it; e.g. with 2
  // bytes a row and height 3, 6 bytes left pass and 5 fail.
  if (reader.Remaining() / height < rowBytes) {
    error = TruncatedOrDamaged("WBMP");
    return false;
  }
  if (!image.Create(width, height, 1)) {
    error = image.GetLastError();
    return false;
  }
  for (std::uint32_t y = 0; y < height; ++y) {
    // The length check above guarantees each Take gets a full row.
    const ByteSpan row = reader.Take(rowBytes);
    std::copy(row.begin(), row.end(), image.GetRow(y));
  }
  return true;
}

}  // namespace imagekit
