/*
 * The 16-byte header holds four little-endian words: compressed size, raw size, form and CRC.
 * DecompressRtf checks that the sizes fit the property. It returns the stored form cut to the raw
 * size. The compressed form must match its CRC and is then expanded by Expand, which uses a
 * 4096-byte ring dictionary that starts with kPresetDictionary.
 */
#include "mail/rtf/rtf_decompressor.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include <zlib.h>

namespace brantic {
namespace {

constexpr std::size_t kHeaderSize = 16;
constexpr std::uint32_t kCompressedForm = 0x75465A4C;    // "LZFu"
constexpr std::uint32_t kUncompressedForm = 0x414C454D;  // "MELA"
constexpr std::size_t kDictionarySize = 4096;
// One two-byte reference yields at most 17 bytes: a bound on what any input can give.
constexpr std::size_t kMaxExpansion = 9;

constexpr std::string_view kPresetDictionary =
    "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman \\fswiss \\fmodern \\fscript "
    "\\fdecor MS Sans SerifSymbolArialTimes New RomanCourier{\\colortbl\\red0\\green0\\blue0\r\n\\par "
    "\\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx";
static_assert(kPresetDictionary.size() == 207);

// The caller must ensure that four bytes exist at `at`; DecompressRtf checks for the full header
// first.
std::uint32_t ReadLittleEndian32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value |= std::uint32_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
  return value;
}

// Expands the LZ77 runs of `contents` into at most rawSize bytes.
std::string Expand(std::string_view contents, std::size_t rawSize) {
  // References index this ring by 12-bit offsets, so writes wrap at 4096, and the preset text
  // fills positions 0 to 206.
  std::array<char, kDictionarySize> dictionary{};
  std::copy(kPresetDictionary.begin(), kPresetDictionary.end(), dictionary.begin());
  std::size_t writeAt = kPresetDictionary.size();
  std::string output;
  output.reserve(std::min(rawSize, contents.size() * kMaxExpansion));
  std::size_t pos = 0;
  while (pos < contents.size() && output.size() < rawSize) {
    // Each control byte governs up to eight items, starting from its lowest bit: a 0 bit is one
    // literal byte, and a 1 bit is a two-byte reference.
    const auto control = static_cast<unsigned char>(contents[pos++]);
    for (int bit = 0; bit < 8 && pos < contents.size() && output.size() < rawSize; ++bit) {
      if ((control & (1u << bit)) == 0) {
        output += contents[pos];
        dictionary[writeAt] = contents[pos++];
        writeAt = (writeAt + 1) % kDictionarySize;
        continue;
      }
      // A reference cut off by the end of the contents ends the output with what was expanded so
      // far.
      if (pos + 2 > contents.size()) return output;
      // The reference is big-endian. For example, 0x00F3 reads 5 bytes from dictionary offset 15:
      // the upper 12 bits are the offset and the low 4 bits plus 2 are the length.
      const unsigned word = (static_cast<unsigned char>(contents[pos]) << 8) | static_cast<unsigned char>(contents[pos + 1]);
      pos += 2;
      std::size_t readAt = word >> 4;
      if (readAt == writeAt) return output;  // the end marker
      const std::size_t length = (word & 0xF) + 2;
      // Copying one byte at a time, and writing each byte back into the dictionary, lets a
      // reference overlap the bytes it is producing and repeat them. Every write stops at rawSize.
      for (std::size_t i = 0; i < length && output.size() < rawSize; ++i) {
        const char byte = dictionary[readAt];
        output += byte;
        dictionary[writeAt] = byte;
        readAt = (readAt + 1) % kDictionarySize;
        writeAt = (writeAt + 1) % kDictionarySize;
      }
    }
  }
  return output;
}

}  // namespace

// zlib's CRC-32 inverts the sum before and after; this one does not.
std::uint32_t CompressedRtfCrc(std::string_view bytes, std::uint32_t crc) {
  // zlib inverts the CRC on entry and on exit, so passing in ~crc and inverting the result cancels
  // both inversions.
  return ~static_cast<std::uint32_t>(
      crc32_z(~crc & 0xFFFFFFFFul, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

std::optional<std::string> DecompressRtf(std::string_view property) {
  if (property.size() < kHeaderSize) return std::nullopt;
  const std::uint32_t compressedSize = ReadLittleEndian32(property, 0);
  const std::uint32_t rawSize = ReadLittleEndian32(property, 4);
  const std::uint32_t form = ReadLittleEndian32(property, 8);
  const std::uint32_t crc = ReadLittleEndian32(property, 12);
  // The size counts the twelve header bytes after itself and the contents.
  if (compressedSize < kHeaderSize - 4 || compressedSize - (kHeaderSize - 4) > property.size() - kHeaderSize) {
    return std::nullopt;
  }
  const std::string_view contents = property.substr(kHeaderSize, compressedSize - (kHeaderSize - 4));
  // The stored form is not checked against the CRC.
  if (form == kUncompressedForm) return std::string(contents.substr(0, rawSize));
  // The CRC covers only the contents that follow the header.
  if (form != kCompressedForm || CompressedRtfCrc(contents) != crc) return std::nullopt;
  return Expand(contents, rawSize);
}

}  // namespace brantic
