// A node's heap (heap-on-node), the B-tree on it, and the property context read through them:
// what listing the folder tree needs of each folder node.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "mail/ndb/ndb_file.h"

namespace ndb {

class HeapOnNode {
 public:
  // Checks the heap header of the first block; raises FormatError when it is not a heap.
  explicit HeapOnNode(std::vector<Bytes> blocks);

  uint8_t ClientSignature() const { return clientSignature_; }
  uint32_t UserRoot() const { return userRoot_; }
  // The bytes of one heap item; empty for HID 0.
  std::span<const uint8_t> Item(uint32_t hid) const;
  size_t TotalBytes() const { return totalBytes_; }

 private:
  std::vector<Bytes> blocks_;
  size_t totalBytes_ = 0;
  uint8_t clientSignature_ = 0;
  uint32_t userRoot_ = 0;
};

// The records of the B-tree on the heap whose header is item `headerHid`: keys of `keySize`
// bytes, each followed by its data, in key order.
std::vector<std::span<const uint8_t>> ReadHeapBTree(const HeapOnNode& heap, uint32_t headerHid,
                                                    size_t keySize, size_t dataSize);

class PropertyContext {
 public:
  // The properties of `node`; raises FormatError when its data are not a property context.
  PropertyContext(const NdbFile& file, const NodeEntry& node);

  // A string property (UTF-16 or 8-bit) as UTF-8, nullopt when absent or of another type.
  std::optional<std::string> String(uint16_t propertyId) const;

 private:
  struct Property {
    uint16_t id;
    uint16_t type;
    uint32_t value;
  };
  Bytes ValueBytes(uint32_t hnid) const;

  const NdbFile& file_;
  NodeEntry node_;
  HeapOnNode heap_;
  std::vector<Property> properties_;
};

}  // namespace ndb
