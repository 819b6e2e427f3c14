/*
 * Builds Property values, each an id, a type and its value bytes laid out little-endian. Strings
 * are stored either as UTF-16 code units or, for a nonzero code page, as bytes converted by iconv.
 * PackProperties flattens a list into records of an 8-byte header plus the value, and
 * UnpackProperties reads that layout back in order. IsVariableSize and RowCellSize sort types by
 * how their values sit in a table row.
 */
#include "tools/pst_writer/property.h"

#include <iconv.h>

#include <string>

#include "platform/text.h"
#include "tools/pst_writer/write_error.h"

namespace pstwriter {

Property Int32Property(uint16_t id, uint32_t value) {
  Property property{id, kTypeInt32, {}, 0};
  AppendU32(property.value, value);
  return property;
}

Property BooleanProperty(uint16_t id, bool value) {
  return Property{id, kTypeBoolean, Bytes{static_cast<uint8_t>(value ? 1 : 0)}, 0};
}

Property TimeProperty(uint16_t id, uint64_t filetime) {
  Property property{id, kTypeTime, {}, 0};
  AppendU64(property.value, filetime);
  return property;
}

Property StringProperty(uint16_t id, std::string_view utf8) {
  Property property{id, kTypeUnicode, {}, 0};
  // No terminating zero unit is added, so the value is exactly twice as many bytes as the UTF-16
  // length.
  for (char16_t unit : platform::Utf8ToUtf16(utf8)) AppendU16(property.value, unit);
  return property;
}

Property StringProperty(uint16_t id, std::string_view utf8, uint32_t codePage) {
  if (codePage == 0) return StringProperty(id, utf8);
  // The iconv target is "CP" followed by the decimal code page, so 1252 becomes "CP1252". Code
  // page 0 has already fallen back to UTF-16.
  iconv_t converter = iconv_open(("CP" + std::to_string(codePage)).c_str(), "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) throw PstWriteError("unknown code page");
  std::string input(utf8);
  // The output holds at most one byte more than the UTF-8 input. Any iconv failure, including
  // running out of this space, raises the "text beyond the code page" error.
  Bytes output(input.size() + 1);
  char* in = input.data();
  size_t inLeft = input.size();
  char* out = reinterpret_cast<char*>(output.data());
  size_t outLeft = output.size();
  const size_t converted = iconv(converter, &in, &inLeft, &out, &outLeft);
  iconv_close(converter);
  if (converted == static_cast<size_t>(-1)) throw PstWriteError("text beyond the code page");
  // Only the bytes iconv actually produced are kept.
  output.resize(output.size() - outLeft);
  return Property{id, kTypeString8, std::move(output), 0};
}

Property BinaryProperty(uint16_t id, ByteView data) {
  return Property{id, kTypeBinary, Bytes(data.begin(), data.end()), 0};
}

Property MultiStringProperty(uint16_t id, const std::vector<std::string>& utf8) {
  std::vector<std::u16string> values;
  for (const std::string& text : utf8) values.push_back(platform::Utf8ToUtf16(text));
  Property property{id, kTypeMultipleUnicode, {}, 0};
  AppendU32(property.value, static_cast<uint32_t>(values.size()));
  // The value starts with a count, then one 32-bit offset per string measured from the value's
  // start, then the strings' UTF-16 units back to back. For example, ["ab","c"] gives count 2,
  // offsets 12 and 16, then 6 bytes of text, 18 bytes in all.
  uint32_t offset = static_cast<uint32_t>(4 + 4 * values.size());
  for (const std::u16string& value : values) {
    AppendU32(property.value, offset);
    offset += static_cast<uint32_t>(value.size() * 2);
  }
  for (const std::u16string& value : values) {
    for (char16_t unit : value) AppendU16(property.value, unit);
  }
  return property;
}

Bytes PackProperties(const std::vector<Property>& properties) {
  size_t size = 0;
  // The exact packed size, 8 header bytes plus the value for each property, is reserved before
  // writing.
  for (const Property& property : properties) size += 8 + property.value.size();
  Bytes packed;
  packed.reserve(size);
  for (const Property& property : properties) {
    AppendU16(packed, property.id);
    AppendU16(packed, property.type);
    AppendU32(packed, static_cast<uint32_t>(property.value.size()));
    AppendBytes(packed, property.value);
  }
  return packed;
}

std::vector<Property> UnpackProperties(ByteView packed) {
  std::vector<Property> properties;
  // Records are read until fewer than 8 bytes remain for the next header.
  for (size_t at = 0; at + 8 <= packed.size();) {
    Property property;
    property.id = static_cast<uint16_t>(ReadLe(packed.data() + at, 2));
    property.type = static_cast<uint16_t>(ReadLe(packed.data() + at + 2, 2));
    const size_t size = static_cast<size_t>(ReadLe(packed.data() + at + 4, 4));
    at += 8;
    property.value.assign(packed.begin() + static_cast<std::ptrdiff_t>(at),
                          packed.begin() + static_cast<std::ptrdiff_t>(at + size));
    at += size;
    properties.push_back(std::move(property));
  }
  return properties;
}

bool IsVariableSize(uint16_t type) {
  return type == kTypeUnicode || type == kTypeBinary || type == kTypeObject || type == kTypeString8 ||
         type == kTypeMultipleUnicode || type == 0x0048;
}

size_t RowCellSize(uint16_t type) {
  // Fixed-size types get their own width, and every other type, variable-size ones included, takes
  // 4 bytes.
  switch (type) {
    case kTypeInt16:
      return 2;
    case kTypeBoolean:
      return 1;
    case kTypeInt64:
    case kTypeTime:
      return 8;
    default:
      return 4;
  }
}

}  // namespace pstwriter
