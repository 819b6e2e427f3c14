// Properties of one node: the heap B-tree of property tags and values.
#include <algorithm>

#include "mail/ndb/property_context.h"
#include "platform/text.h"

namespace ndb {
namespace {

constexpr uint8_t kClientSignatureProperties = 0xBC;
constexpr uint16_t kTypeString8 = 0x001E;
constexpr uint16_t kTypeUnicode = 0x001F;

}  // namespace

PropertyContext::PropertyContext(const NdbFile& file, const NodeEntry& node)
    : file_(file), node_(node), heap_(file.ReadDataBlocks(node.dataBid)) {
  if (heap_.ClientSignature() != kClientSignatureProperties) {
    throw FormatError("node data are not a property context");
  }
  for (std::span<const uint8_t> record : ReadHeapBTree(heap_, heap_.UserRoot(), 2, 6)) {
    properties_.push_back({static_cast<uint16_t>(LoadLe(&record[0], 2)),
                           static_cast<uint16_t>(LoadLe(&record[2], 2)),
                           static_cast<uint32_t>(LoadLe(&record[4], 4))});
  }
}

// A value too large for its record: a heap item, or a subnode when the id is a node id.
Bytes PropertyContext::ValueBytes(uint32_t hnid) const {
  if ((hnid & 0x1F) == 0) {
    std::span<const uint8_t> item = heap_.Item(hnid);
    return Bytes(item.begin(), item.end());
  }
  for (const SubnodeEntry& subnode : file_.ReadSubnodes(node_.subnodeBid)) {
    if (subnode.nid == hnid) return file_.ReadData(subnode.dataBid);
  }
  throw FormatError("property value names a missing subnode");
}

std::optional<std::string> PropertyContext::String(uint16_t propertyId) const {
  auto it = std::find_if(properties_.begin(), properties_.end(),
                         [&](const Property& p) { return p.id == propertyId; });
  if (it == properties_.end() || (it->type != kTypeUnicode && it->type != kTypeString8)) {
    return std::nullopt;
  }
  Bytes bytes = ValueBytes(it->value);
  if (it->type == kTypeString8) return std::string(bytes.begin(), bytes.end());
  std::u16string units(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  }
  return platform::Utf16ToUtf8(units);
}

}  // namespace ndb
