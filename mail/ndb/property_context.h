// A node's heap (heap-on-node), the B-tree on it, its subnode index, and the property context
// read through them: what listing the folder tree needs of each folder node.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "mail/ndb/ndb_file.h"
#include "mail/ndb/property_types.h"

namespace ndb {

// A heap's first block begins with its own signature, then its client's, such as a property
// context's.
constexpr uint8_t kHeapSignature = 0xEC;
constexpr uint8_t kClientSignatureProperties = 0xBC;

class HeapOnNode {
 public:
  // Checks the heap header of the first block; raises FormatError when it is not a heap.
  explicit HeapOnNode(std::vector<Bytes> blocks);
  // The heap of the data `dataBid` names, its blocks read as items in them are first asked
  // for; not to be read from several threads at once. `file` must outlive it.
  HeapOnNode(const NdbFile& file, uint64_t dataBid);

  uint8_t ClientSignature() const { return clientSignature_; }
  uint32_t UserRoot() const { return userRoot_; }
  // The bytes of one heap item; empty for HID 0.
  std::span<const uint8_t> Item(uint32_t hid) const;
  size_t TotalBytes() const { return totalBytes_; }
  // Hands the blocks back, for their room to be reused.
  std::vector<Bytes> TakeBlocks() && { return std::move(blocks_); }

 private:
  void ReadHeader();
  // The block at `index`, read now when the heap is read on demand.
  const Bytes& Block(size_t index) const;

  mutable std::vector<Bytes> blocks_;  // on demand: those not yet read are empty
  const NdbFile* file_ = nullptr;      // set when read on demand
  std::vector<BlockEntry> leaves_;     // on demand: the heap's blocks
  size_t totalBytes_ = 0;
  uint8_t clientSignature_ = 0;
  uint32_t userRoot_ = 0;
};

// The records of the B-tree on the heap whose header is item `headerHid`: keys of `keySize`
// bytes, each followed by its data, in key order.
std::vector<std::span<const uint8_t>> ReadHeapBTree(const HeapOnNode& heap, uint32_t headerHid,
                                                    size_t keySize, size_t dataSize);
// The same into `records`, whose room is reused.
void ReadHeapBTree(const HeapOnNode& heap, uint32_t headerHid, size_t keySize, size_t dataSize,
                   std::vector<std::span<const uint8_t>>& records);
// The records of such a tree whose keys lie in one of `ranges` ([first, last], ordered and
// apart), reading only the items on the way to them.
std::vector<std::span<const uint8_t>> ReadHeapBTreeIn(const HeapOnNode& heap, uint32_t headerHid, size_t keySize,
                                                      size_t dataSize,
                                                      std::span<const NdbFile::LostNodeRange> ranges);

// The subnodes of one node, read when first asked for.
class SubnodeIndex {
 public:
  SubnodeIndex(const NdbFile& file, uint64_t subnodeBid) : file_(file), subnodeBid_(subnodeBid) {}
  // Raises FormatError when the subnode tree is damaged.
  const SubnodeEntry* Find(uint32_t nid) const;
  // As Find, and raises FormatError when the subnode is missing.
  const SubnodeEntry& Require(uint32_t nid) const;

 private:
  const NdbFile& file_;
  uint64_t subnodeBid_;
  mutable std::optional<std::vector<SubnodeEntry>> entries_;  // ordered by node id
};

// A property's tag and its 4-byte value or HNID, as the property context stores it.
struct PropertyEntry {
  uint16_t id = 0;
  uint16_t type = 0;
  uint32_t value = 0;
};

// The object an embedded-object property names: a subnode of the node and its size.
struct ObjectReference {
  uint32_t nid = 0;
  uint32_t size = 0;
};

// Room a reader of many property contexts one after another keeps between them, so that
// reading one allocates nothing once the room has grown.
struct PropertyContextRoom {
  std::vector<Bytes> blocks;
  std::vector<BlockEntry> leaves;
  std::vector<std::span<const uint8_t>> records;
  std::vector<PropertyEntry> properties;
};

class PropertyContext {
 public:
  // The properties of `node`; raises FormatError when its data are not a property context.
  // Its 8-bit strings are read in the code page it names (the message code page, else the
  // internet code page), else in `outerCodePage`.
  PropertyContext(const NdbFile& file, const NodeEntry& node, unsigned outerCodePage = kStoreCodePage);
  // The same for a subnode (an attachment or an attached message).
  PropertyContext(const NdbFile& file, const SubnodeEntry& subnode, unsigned outerCodePage);
  // The properties held in a value's data blocks read already, without subnodes: a property
  // stored in one raises FormatError when it is read.
  PropertyContext(const NdbFile& file, std::vector<Bytes> blocks);
  // The same as the first, in the room `room` holds; Recycle gives the room back.
  PropertyContext(const NdbFile& file, const NodeEntry& node, PropertyContextRoom& room);
  ~PropertyContext();
  PropertyContext(PropertyContext&&) noexcept;

  // The properties in tag order.
  const std::vector<PropertyEntry>& Entries() const { return properties_; }
  const PropertyEntry* Find(uint16_t propertyId) const;
  // The code page its 8-bit strings are read in.
  unsigned StringCodePage() const { return codePage_; }

  // Each reader gives nullopt when the property is absent or of another type, and raises
  // FormatError when its value cannot be read.
  // A string property (UTF-16 or 8-bit) as UTF-8 without trailing NULs.
  std::optional<std::string> String(uint16_t propertyId) const;
  // The same into `out`, whose room is reused: false, `out` emptied, when the property is
  // absent or of another type.
  bool ReadString(uint16_t propertyId, std::string& out) const;
  // A multi-valued string property, each value as String gives it.
  std::optional<std::vector<std::string>> Strings(uint16_t propertyId) const;
  std::optional<uint32_t> Integer32(uint16_t propertyId) const;
  // A 64-bit integer or a time (FILETIME).
  std::optional<uint64_t> Integer64(uint16_t propertyId) const;
  std::optional<bool> Boolean(uint16_t propertyId) const;
  // A binary value in the blocks it is stored in, with no copy into one buffer.
  std::optional<std::vector<Bytes>> BinaryBlocks(uint16_t propertyId) const;
  // A binary value handed to `consume` piece by piece; the count handed over.
  std::optional<uint64_t> StreamBinary(uint16_t propertyId, const NdbFile::DataConsumer& consume) const;
  // The size of a binary value without reading it.
  std::optional<uint64_t> BinarySize(uint16_t propertyId) const;
  std::optional<ObjectReference> Object(uint16_t propertyId) const;
  // The node's subnodes, where objects and large values live.
  const SubnodeIndex& Subnodes() const { return subnodes_; }
  // Ends the context, its room handed back for the next one.
  void Recycle(PropertyContextRoom& room) &&;

 private:
  PropertyContext(const NdbFile& file, uint64_t dataBid, uint64_t subnodeBid, unsigned outerCodePage);
  PropertyContext(const NdbFile& file, std::vector<Bytes> blocks, uint64_t subnodeBid,
                  unsigned outerCodePage, PropertyContextRoom* room);
  const PropertyEntry* FindOfType(uint16_t propertyId, uint16_t type) const;
  // A heap item in place; a subnode's data joined into `held`.
  std::span<const uint8_t> ValueBytes(uint32_t hnid, Bytes& held) const;

  const NdbFile& file_;
  HeapOnNode heap_;
  SubnodeIndex subnodes_;
  std::vector<PropertyEntry> properties_;
  unsigned codePage_ = kStoreCodePage;
};

}  // namespace ndb
