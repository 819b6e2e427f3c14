/*
 * Builds compressed RTF property values for tests. WithHeader prefixes the contents with four
 * little-endian 32-bit fields: the contents size plus 12, the raw size, a form value and a CRC.
 * The literal form gets its CRC from the decompressor's own CompressedRtfCrc.
 */
#include "tests/mail/rtf/compressed_rtf_builder.h"

#include <cstdint>

#include "mail/rtf/rtf_decompressor.h"

namespace testsupport {
namespace {

constexpr std::size_t kPresetLength = 207;
constexpr std::size_t kDictionarySize = 4096;

void AppendLittleEndian32(std::string& bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string WithHeader(std::string_view contents, std::size_t rawSize, std::uint32_t form, std::uint32_t crc) {
  std::string property;
  AppendLittleEndian32(property, static_cast<std::uint32_t>(contents.size() + 12));
  AppendLittleEndian32(property, static_cast<std::uint32_t>(rawSize));
  AppendLittleEndian32(property, form);
  AppendLittleEndian32(property, crc);
  property += contents;
  return property;
}

}  // namespace

std::string StoredRtfProperty(std::string_view rtf) { return WithHeader(rtf, rtf.size(), 0x414C454D, 0); }

std::string LiteralCompressedRtfProperty(std::string_view rtf) {
  std::string contents;
  std::size_t pos = 0;
  while (pos < rtf.size()) {
    const std::size_t count = std::min<std::size_t>(8, rtf.size() - pos);
    const bool endInRun = count < 8;
    // A short last run sets the bit just after its literals, marking the end marker; three
    // literals give flag 0x08.
    contents += static_cast<char>(endInRun ? 1u << count : 0u);
    contents += rtf.substr(pos, count);
    pos += count;
  }
  // A length that is a multiple of 8 fills the last flag byte, so a new flag byte with bit 0 set
  // introduces the marker.
  if (rtf.size() % 8 == 0) contents += '\x01';
  // The end marker refers to the write position itself.
  const std::size_t writeAt = (kPresetLength + rtf.size()) % kDictionarySize;
  // For "{\rtf1 a}", which is 9 bytes, writeAt is 216 (0xD8), written as 0x0D then 0x80.
  contents += static_cast<char>((writeAt >> 4) & 0xFF);
  contents += static_cast<char>((writeAt & 0xF) << 4);
  return WithHeader(contents, rtf.size(), 0x75465A4C, brantic::CompressedRtfCrc(contents));
}

}  // namespace testsupport
