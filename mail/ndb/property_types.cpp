// Stored sizes of property types and string decoding.
#include "mail/ndb/property_types.h"

#include <algorithm>

#include "mail/mime/code_pages.h"
#include "platform/text.h"

namespace ndb {

// Variable-size types take the default case and give 0.
size_t FixedValueSize(uint16_t type) {
  switch (type) {
    case kTypeBoolean:
      return 1;
    case kTypeInteger16:
      return 2;
    case kTypeInteger32:
    case kTypeFloating32:
    case kTypeErrorCode:
      return 4;
    case kTypeFloating64:
    case kTypeCurrency:
    case kTypeFloatingTime:
    case kTypeInteger64:
    case kTypeTime:
      return 8;
    case kTypeGuid:
      return 16;
    default:
      return 0;
  }
}

namespace {

// Narrows `count` UTF-16LE units into `out` while they are plain ASCII, four at a time; false
// at the first that is not, `out` then holding what is undefined.
bool NarrowAsciiUtf16(const uint8_t* units, size_t count, std::string& out) {
  // out is resized first so the narrowed bytes go straight into its room. On false it holds a
  // partial result, which the caller overwrites.
  out.resize(count);
  char* to = out.data();
  size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    // Four units are loaded as one 8-byte word. A unit is ASCII only when its low byte is below
    // 0x80 and its high byte is 0, and the mask tests that for all four at once; unit 0x00E9 sets
    // bit 7 of its low byte and fails.
    const uint64_t four = LoadLe(units + 2 * i, 8);
    if ((four & 0xFF80FF80FF80FF80ull) != 0) return false;
    // Each cast keeps the low byte of one 16-bit unit.
    to[i] = static_cast<char>(four);
    to[i + 1] = static_cast<char>(four >> 16);
    to[i + 2] = static_cast<char>(four >> 32);
    to[i + 3] = static_cast<char>(four >> 48);
  }
  // Up to three leftover units are checked one by one.
  for (; i < count; ++i) {
    if (units[2 * i] >= 0x80 || units[2 * i + 1] != 0) return false;
    to[i] = static_cast<char>(units[2 * i]);
  }
  return true;
}

}  // namespace

std::string DecodeStringValue(uint16_t type, std::span<const uint8_t> bytes, unsigned codePage) {
  std::string text;
  DecodeStringValue(type, bytes, codePage, text);
  return text;
}

void DecodeStringValue(uint16_t type, std::span<const uint8_t> bytes, unsigned codePage, std::string& out) {
  if (type == kTypeString8) {
    out.assign(bytes.begin(), bytes.end());
    // When every byte is NUL, find_last_not_of gives npos, npos + 1 wraps to 0, and out ends
    // empty.
    out.erase(out.find_last_not_of('\0') + 1);
    // Text with no byte at or above 0x80 is kept as is, with no code page look-up.
    if (std::none_of(out.begin(), out.end(), [](char c) { return static_cast<uint8_t>(c) >= 0x80; })) {
      return;
    }
    std::string decoded;
    if (!brantic::CodePageToUtf8(codePage, out, decoded)) {
      throw UnsupportedValue("8-bit string in an unknown code page");
    }
    out = std::move(decoded);
    return;
  }
  // An odd last byte is dropped by the division. Trailing NUL units are trimmed before narrowing,
  // so "A\0\0\0" gives count 1.
  size_t count = bytes.size() / 2;
  while (count > 0 && bytes[2 * count - 2] == 0 && bytes[2 * count - 1] == 0) --count;
  // Plain ASCII, as most subjects and names are, needs no transcoding.
  if (NarrowAsciiUtf16(bytes.data(), count, out)) return;
  std::u16string units(count, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  }
  while (!units.empty() && units.back() == u'\0') units.pop_back();
  // Non-ASCII text goes through a full UTF-16 to UTF-8 conversion.
  out = platform::Utf16ToUtf8(units);
}


std::vector<std::string> DecodeMultipleStrings(uint16_t type, std::span<const uint8_t> bytes, unsigned codePage) {
  std::vector<std::string> values;
  // Empty bytes give no strings rather than an error.
  if (bytes.empty()) return values;
  if (bytes.size() < 4) throw FormatError("multi-valued string too short");
  const uint64_t count = LoadLe(bytes.data(), 4);
  // The count must fit the offsets that follow it; 12 bytes leave room for at most 2 offsets after
  // the 4-byte count.
  if (count > (bytes.size() - 4) / 4) throw FormatError("multi-valued string count beyond its size");
  // The values start right after the offset table, and no offset may point before that.
  const uint64_t first = 4 + count * 4;
  // Clearing 0x1000 turns the multi-valued type into its single type: 0x101F becomes 0x001F
  // (kTypeUnicode).
  const uint16_t single = type & ~uint16_t{0x1000};
  values.reserve(count);
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t start = LoadLe(bytes.data() + 4 + i * 4, 4);
    // Each value ends where the next begins, and the last ends at the end of the bytes.
    const uint64_t end = i + 1 < count ? LoadLe(bytes.data() + 8 + i * 4, 4) : bytes.size();
    if (start < first || end < start || end > bytes.size()) throw FormatError("multi-valued string offset beyond its size");
    values.push_back(DecodeStringValue(single, bytes.subspan(start, end - start), codePage));
  }
  return values;
}

}  // namespace ndb
