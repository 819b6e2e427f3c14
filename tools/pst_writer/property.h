// One MAPI property value as the writer stores it: identifier, type and on-disk bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/pst_writer/byte_buffer.h"

namespace pstwriter {

enum PropertyType : uint16_t {
  kTypeInt16 = 0x0002,
  kTypeInt32 = 0x0003,
  kTypeBoolean = 0x000B,
  kTypeObject = 0x000D,
  kTypeInt64 = 0x0014,
  kTypeString8 = 0x001E,
  kTypeUnicode = 0x001F,
  kTypeTime = 0x0040,
  kTypeBinary = 0x0102,
  kTypeMultipleUnicode = 0x101F,
};

struct Property {
  uint16_t id = 0;
  uint16_t type = 0;
  Bytes value;              // little-endian value; UTF-16LE for strings
  // kTypeObject: the subnode that holds the object. A variable-size value written ahead
  // (with `value` left empty): the subnode that holds it.
  uint32_t subnodeNid = 0;
};

Property Int32Property(uint16_t id, uint32_t value);
Property BooleanProperty(uint16_t id, bool value);
Property TimeProperty(uint16_t id, uint64_t filetime);
// UTF-8 text stored as UTF-16LE.
Property StringProperty(uint16_t id, std::string_view utf8);
// UTF-8 text stored as 8-bit text in a Windows code page; 0 stores it as UTF-16LE.
Property StringProperty(uint16_t id, std::string_view utf8, uint32_t codePage);
Property BinaryProperty(uint16_t id, ByteView data);
// UTF-8 texts stored as one multi-valued UTF-16LE string value.
Property MultiStringProperty(uint16_t id, const std::vector<std::string>& utf8);

// Properties with inline values (no subnode) in one compact buffer, for values kept until the
// end of a run, and back.
Bytes PackProperties(const std::vector<Property>& properties);
std::vector<Property> UnpackProperties(ByteView packed);

// Bytes a value of this type takes inside a table row (variable types take an HNID).
size_t RowCellSize(uint16_t type);
bool IsVariableSize(uint16_t type);

}  // namespace pstwriter
