// Properties of one node: the heap B-tree of property tags and values.
#include "mail/ndb/property_context.h"

#include <algorithm>

#include "mail/ndb/node_values.h"
#include "mail/ndb/property_types.h"

namespace ndb {

PropertyContext::PropertyContext(const NdbFile& file, const NodeEntry& node, unsigned outerCodePage)
    : PropertyContext(file, node.dataBid, node.subnodeBid, outerCodePage) {}

PropertyContext::PropertyContext(const NdbFile& file, const SubnodeEntry& subnode, unsigned outerCodePage)
    : PropertyContext(file, subnode.dataBid, subnode.subnodeBid, outerCodePage) {}

PropertyContext::PropertyContext(const NdbFile& file, std::vector<Bytes> blocks)
    : PropertyContext(file, std::move(blocks), 0, kStoreCodePage, nullptr) {}

// The lambda runs before the delegated constructor. It reads the data blocks into the room's
// vectors, so their capacity is reused, then moves the blocks on into the heap. Recycle hands them
// back.
PropertyContext::PropertyContext(const NdbFile& file, const NodeEntry& node, PropertyContextRoom& room)
    : PropertyContext(file, [&] {
        file.ReadDataBlocks(node.dataBid, room.blocks, room.leaves);
        return std::move(room.blocks);
      }(), node.subnodeBid, kStoreCodePage, &room) {}

PropertyContext::PropertyContext(const NdbFile& file, uint64_t dataBid, uint64_t subnodeBid,
                                 unsigned outerCodePage)
    : PropertyContext(file, file.ReadDataBlocks(dataBid), subnodeBid, outerCodePage, nullptr) {}

// Every other constructor ends here. heap_ and subnodes_ are built in the initializer list before
// the body reads records out of the heap.
PropertyContext::PropertyContext(const NdbFile& file, std::vector<Bytes> blocks, uint64_t subnodeBid,
                                 unsigned outerCodePage, PropertyContextRoom* room)
    : file_(file), heap_(std::move(blocks)), subnodes_(file, subnodeBid) {
  // Anything that is not a property context is refused before its B-tree is read.
  if (heap_.ClientSignature() != kClientSignatureProperties) {
    throw FormatError("node data are not a property context");
  }
  std::vector<std::span<const uint8_t>> ownRecords;
  // The record spans point into heap_'s blocks. With a room, its records vector is filled in place
  // and keeps its capacity for the next context.
  std::vector<std::span<const uint8_t>>& records = room ? room->records : ownRecords;
  // Each record has a 2-byte key and 6 bytes of data. The loop below reads them as id, type and a
  // 4-byte value or HNID, all little-endian.
  ReadHeapBTree(heap_, heap_.UserRoot(), 2, 6, records);
  // The room's vector is taken only for its capacity; clear drops whatever entries it still held.
  if (room) properties_ = std::move(room->properties);
  properties_.clear();
  properties_.reserve(records.size());
  for (std::span<const uint8_t> record : records) {
    properties_.push_back({static_cast<uint16_t>(LoadLe(&record[0], 2)),
                           static_cast<uint16_t>(LoadLe(&record[2], 2)),
                           static_cast<uint32_t>(LoadLe(&record[4], 4))});
  }
  // Find binary-searches by id, so this sort must come first. Being stable, it keeps duplicate ids
  // in stored order so Find returns the first.
  StableSortUnlessSorted(properties_, [](const PropertyEntry& a, const PropertyEntry& b) { return a.id < b.id; });
  // Must run after the sort, since Integer32 uses Find. The order is the message code page, else
  // the internet code page, else outerCodePage, each used only when stored as a 32-bit integer.
  codePage_ = Integer32(kPropertyMessageCodePage)
                  .value_or(Integer32(kPropertyInternetCodePage).value_or(outerCodePage));
}

// Only callable on an rvalue. It moves the heap's blocks and the property list back into the room
// and leaves this context empty. The records were filled in the room's own vector and are already
// there.
void PropertyContext::Recycle(PropertyContextRoom& room) && {
  room.blocks = std::move(heap_).TakeBlocks();
  room.properties = std::move(properties_);
}

PropertyContext::~PropertyContext() = default;
PropertyContext::PropertyContext(PropertyContext&&) noexcept = default;

// Binary search on the id-sorted list; nullptr when the id is absent.
const PropertyEntry* PropertyContext::Find(uint16_t propertyId) const {
  auto it = std::lower_bound(properties_.begin(), properties_.end(), propertyId,
                             [](const PropertyEntry& p, uint16_t key) { return p.id < key; });
  return it != properties_.end() && it->id == propertyId ? &*it : nullptr;
}

const PropertyEntry* PropertyContext::FindOfType(uint16_t propertyId, uint16_t type) const {
  const PropertyEntry* entry = Find(propertyId);
  return entry && entry->type == type ? entry : nullptr;
}

// A heap item is returned in place with no copy. HNID 0 and subnode ids go through ReadHnidBlocks
// into `held`, and 0 gives an empty span. The result lives as long as `held` and this context.
std::span<const uint8_t> PropertyContext::ValueBytes(uint32_t hnid, Bytes& held) const {
  if (hnid != 0 && IsHeapId(hnid)) return heap_.Item(hnid);
  held = JoinBlocks(ReadHnidBlocks(file_, heap_, subnodes_, hnid));
  return held;
}

std::optional<std::string> PropertyContext::String(uint16_t propertyId) const {
  std::string text;
  if (!ReadString(propertyId, text)) return std::nullopt;
  return text;
}

bool PropertyContext::ReadString(uint16_t propertyId, std::string& out) const {
  const PropertyEntry* entry = Find(propertyId);
  // Both UTF-16 and 8-bit string types are taken; DecodeStringValue tells them apart by type.
  if (!entry || (entry->type != kTypeUnicode && entry->type != kTypeString8)) {
    out.clear();
    return false;
  }
  Bytes held;
  DecodeStringValue(entry->type, ValueBytes(entry->value, held), codePage_, out);
  return true;
}

std::optional<std::vector<std::string>> PropertyContext::Strings(uint16_t propertyId) const {
  const PropertyEntry* entry = Find(propertyId);
  if (!entry || (entry->type != kTypeMultipleUnicode && entry->type != kTypeMultipleString8)) return std::nullopt;
  Bytes held;
  return DecodeMultipleStrings(entry->type, ValueBytes(entry->value, held), codePage_);
}

// A 32-bit integer is stored inline in the entry's value field, so it needs no heap read.
std::optional<uint32_t> PropertyContext::Integer32(uint16_t propertyId) const {
  const PropertyEntry* entry = FindOfType(propertyId, kTypeInteger32);
  if (!entry) return std::nullopt;
  return entry->value;
}

std::optional<uint64_t> PropertyContext::Integer64(uint16_t propertyId) const {
  const PropertyEntry* entry = Find(propertyId);
  // Times share this reader. Neither fits the 4-byte field, so the value is an HNID that must name
  // exactly 8 bytes.
  if (!entry || (entry->type != kTypeInteger64 && entry->type != kTypeTime)) return std::nullopt;
  Bytes held;
  const std::span<const uint8_t> bytes = ValueBytes(entry->value, held);
  if (bytes.size() != 8) throw FormatError("64-bit value of the wrong size");
  return LoadLe(bytes.data(), 8);
}

std::optional<bool> PropertyContext::Boolean(uint16_t propertyId) const {
  const PropertyEntry* entry = FindOfType(propertyId, kTypeBoolean);
  if (!entry) return std::nullopt;
  // Only the low byte counts, so a stored value of 0x00000100 reads as false.
  return (entry->value & 0xFF) != 0;
}

std::optional<std::vector<Bytes>> PropertyContext::BinaryBlocks(uint16_t propertyId) const {
  const PropertyEntry* entry = FindOfType(propertyId, kTypeBinary);
  if (!entry) return std::nullopt;
  return ReadHnidBlocks(file_, heap_, subnodes_, entry->value);
}

std::optional<uint64_t> PropertyContext::StreamBinary(uint16_t propertyId,
                                                      const NdbFile::DataConsumer& consume) const {
  const PropertyEntry* entry = FindOfType(propertyId, kTypeBinary);
  if (!entry) return std::nullopt;
  return StreamHnid(file_, heap_, subnodes_, entry->value, consume);
}

std::optional<uint64_t> PropertyContext::BinarySize(uint16_t propertyId) const {
  const PropertyEntry* entry = FindOfType(propertyId, kTypeBinary);
  if (!entry) return std::nullopt;
  return HnidValueSize(file_, heap_, subnodes_, entry->value);
}

std::optional<ObjectReference> PropertyContext::Object(uint16_t propertyId) const {
  const PropertyEntry* entry = FindOfType(propertyId, kTypeObject);
  if (!entry) return std::nullopt;
  // The reference must be a heap item of 8 bytes: node id, then size, both little-endian.
  if (!IsHeapId(entry->value)) throw FormatError("object reference outside the heap");
  std::span<const uint8_t> item = heap_.Item(entry->value);
  if (item.size() != 8) throw FormatError("object reference of the wrong size");
  return ObjectReference{static_cast<uint32_t>(LoadLe(item.data(), 4)),
                         static_cast<uint32_t>(LoadLe(item.data() + 4, 4))};
}

}  // namespace ndb
