// Stored sizes of property types and string decoding.
#include "mail/ndb/property_types.h"

#include <algorithm>

#include "platform/text.h"

namespace ndb {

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

std::string DecodeStringValue(uint16_t type, std::span<const uint8_t> bytes) {
  if (type == kTypeString8) {
    if (std::any_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b >= 0x80; })) {
      throw UnsupportedValue("8-bit string beyond ASCII");
    }
    std::string text(bytes.begin(), bytes.end());
    return text.substr(0, text.find_last_not_of('\0') + 1);
  }
  std::u16string units(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  }
  while (!units.empty() && units.back() == u'\0') units.pop_back();
  return platform::Utf16ToUtf8(units);
}

}  // namespace ndb
