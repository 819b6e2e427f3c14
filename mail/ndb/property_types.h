// Property types of the lists-tables-properties layer, their stored sizes, and the decoding
// of string values.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "mail/ndb/ndb_types.h"

namespace ndb {

constexpr uint16_t kTypeInteger16 = 0x0002;
constexpr uint16_t kTypeInteger32 = 0x0003;
constexpr uint16_t kTypeFloating32 = 0x0004;
constexpr uint16_t kTypeFloating64 = 0x0005;
constexpr uint16_t kTypeCurrency = 0x0006;
constexpr uint16_t kTypeFloatingTime = 0x0007;
constexpr uint16_t kTypeErrorCode = 0x000A;
constexpr uint16_t kTypeBoolean = 0x000B;
constexpr uint16_t kTypeObject = 0x000D;
constexpr uint16_t kTypeInteger64 = 0x0014;
constexpr uint16_t kTypeString8 = 0x001E;
constexpr uint16_t kTypeUnicode = 0x001F;
constexpr uint16_t kTypeTime = 0x0040;
constexpr uint16_t kTypeGuid = 0x0048;
constexpr uint16_t kTypeBinary = 0x0102;
constexpr uint16_t kTypeMultipleString8 = 0x101E;
constexpr uint16_t kTypeMultipleUnicode = 0x101F;

// The display name of a folder, a recipient or an attachment.
constexpr uint16_t kPropertyDisplayName = 0x3001;

// A message's class, subject and times, in its properties and its folder's contents table.
constexpr uint16_t kPropertyMessageClass = 0x001A;
constexpr uint16_t kPropertySubject = 0x0037;
constexpr uint16_t kPropertyClientSubmitTime = 0x0039;
constexpr uint16_t kPropertyDeliveryTime = 0x0E06;
constexpr uint16_t kPropertyMessageFlags = 0x0E07;

// The code pages an object names for its 8-bit strings and its HTML body.
constexpr uint16_t kPropertyInternetCodePage = 0x3FDE;
constexpr uint16_t kPropertyMessageCodePage = 0x3FFD;

// Bytes a value of fixed size takes; 0 for variable-size types (strings, binary, objects,
// multi-valued types).
size_t FixedValueSize(uint16_t type);

// The code page of 8-bit strings in objects that name none: the store's.
constexpr unsigned kStoreCodePage = 1252;

// A string value as UTF-8 without trailing NULs: UTF-16LE for kTypeUnicode, 8-bit text in
// `codePage` for kTypeString8 (raises UnsupportedValue when it holds a byte beyond ASCII
// and the code page is not known).
std::string DecodeStringValue(uint16_t type, std::span<const uint8_t> bytes, unsigned codePage);
// The same into `out`, whose room is reused.
void DecodeStringValue(uint16_t type, std::span<const uint8_t> bytes, unsigned codePage, std::string& out);
// The strings of a multi-valued string value (kTypeMultipleUnicode or kTypeMultipleString8: a
// count, the offsets of the values, then the values), each decoded as DecodeStringValue does;
// none for empty bytes. Raises FormatError when the count or an offset lies beyond the bytes.
std::vector<std::string> DecodeMultipleStrings(uint16_t type, std::span<const uint8_t> bytes, unsigned codePage);

}  // namespace ndb
