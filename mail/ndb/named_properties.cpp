/*
 * Looks up which property identifier a public-strings name was given in the file by reading the
 * name-to-id map node's entry, GUID and string streams whole. Each 8-byte entry holds a name
 * offset, a word whose low bit marks a string name and whose other bits pick the property set, and
 * an index. The first matching string entry of the public-strings set yields 0x8000 plus its
 * index.
 */
#include "mail/ndb/named_properties.h"

#include <algorithm>

#include "mail/ndb/node_values.h"
#include "mail/ndb/property_context.h"

namespace ndb {
namespace {

constexpr uint32_t kNameToIdMapNid = 0x61;
constexpr uint16_t kGuidStream = 0x0002;
constexpr uint16_t kEntryStream = 0x0003;
constexpr uint16_t kStringStream = 0x0004;
// Entries name their set by index: 2 is the public-strings set, from 3 on the GUID stream's.
constexpr uint16_t kPublicStringsIndex = 2;
constexpr uint16_t kFirstStreamIndex = 3;
// These 16 bytes are compared raw against entries of the GUID stream.
constexpr uint8_t kPublicStrings[16] = {0x29, 0x03, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                        0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr uint16_t kFirstNamedProperty = 0x8000;

// A missing stream reads as empty, so the lookup then finds nothing rather than failing.
Bytes Stream(const PropertyContext& map, uint16_t id) {
  std::optional<std::vector<Bytes>> blocks = map.BinaryBlocks(id);
  return blocks ? JoinBlocks(std::move(*blocks)) : Bytes();
}

bool IsPublicStrings(const Bytes& guids, uint16_t index) {
  if (index == kPublicStringsIndex) return true;
  if (index < kFirstStreamIndex) return false;
  // Stream sets are 16 bytes each from index 3, so index 4 is compared at offset 16. Indexes 0 and
  // 1, and entries past the stream's end, are not the public-strings set.
  const size_t at = static_cast<size_t>(index - kFirstStreamIndex) * 16;
  return at + 16 <= guids.size() && std::equal(kPublicStrings, kPublicStrings + 16, guids.begin() + at);
}

// Whether the string stream holds `name` (a 4-byte length, then UTF-16LE) at `offset`.
bool NameAt(const Bytes& names, uint64_t offset, std::u16string_view name) {
  if (offset > names.size() || names.size() - offset < 4) throw FormatError("name-to-id map name beyond its stream");
  const uint64_t length = LoadLe(names.data() + offset, 4);
  if (length > names.size() - offset - 4) throw FormatError("name-to-id map name beyond its stream");
  // The stored length counts bytes, two per UTF-16 unit, so a 4-unit name needs length 8. Both
  // bounds checks come first, so a damaged offset throws rather than reading past the stream.
  if (length != name.size() * 2) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (LoadLe(names.data() + offset + 4 + i * 2, 2) != name[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<uint16_t> FindPublicStringProperty(const NdbFile& file, std::u16string_view name) {
  const NodeEntry* node = file.FindNode(kNameToIdMapNid);
  if (node == nullptr) return std::nullopt;
  const PropertyContext map(file, *node);
  const Bytes entries = Stream(map, kEntryStream);
  const Bytes guids = Stream(map, kGuidStream);
  const Bytes names = Stream(map, kStringStream);
  // Trailing bytes too short for a full entry are ignored.
  for (size_t at = 0; at + 8 <= entries.size(); at += 8) {
    const uint16_t guidWord = static_cast<uint16_t>(LoadLe(entries.data() + at + 4, 2));
    const bool isString = (guidWord & 1) != 0;
    if (!isString || !IsPublicStrings(guids, guidWord >> 1)) continue;
    if (!NameAt(names, LoadLe(entries.data() + at, 4), name)) continue;
    const uint64_t index = LoadLe(entries.data() + at + 6, 2);
    // Index 5 gives 0x8005. An index of 0x8000 or more would leave the 16-bit identifier range and
    // is refused.
    if (index >= kFirstNamedProperty) throw FormatError("name-to-id map index beyond the named range");
    return static_cast<uint16_t>(kFirstNamedProperty + index);
  }
  return std::nullopt;
}

}  // namespace ndb
