// Plain records of the mailbox file's node database: header facts, node and block entries.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace ndb {

using Bytes = std::vector<uint8_t>;

// Raised when the file's bytes contradict its own structure.
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raised for a value this reader reads but does not convert (an 8-bit string in a code page
// it does not know); callers then use another reader.
class UnsupportedValue : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Unicode4k: the Unicode layout with 4 KiB pages, larger blocks and deflated block data.
enum class FileFormat { Ansi, Unicode, Unicode4k };
enum class BlockEncoding : uint8_t { None = 0, Permute = 1, Cyclic = 2 };

struct PageRef {
  uint64_t bid = 0;
  uint64_t offset = 0;
};

struct FileHeader {
  FileFormat format = FileFormat::Unicode;
  BlockEncoding encoding = BlockEncoding::None;
  uint64_t fileEnd = 0;
  PageRef nodeTreeRoot;
  PageRef blockTreeRoot;
  bool checksumMismatch = false;  // a header CRC does not match its bytes: fields may be wrong
};

struct NodeEntry {
  uint32_t nid = 0;
  uint64_t dataBid = 0;
  uint64_t subnodeBid = 0;
  uint32_t parentNid = 0;
};

struct BlockEntry {
  uint64_t bid = 0;
  uint64_t offset = 0;
  uint16_t size = 0;          // stored
  uint16_t inflatedSize = 0;  // of deflated data; 0 when the block is stored as it reads
  bool operator==(const BlockEntry&) const = default;
};

struct SubnodeEntry {
  uint32_t nid = 0;
  uint64_t dataBid = 0;
  uint64_t subnodeBid = 0;
};

// Node types kept in the low five bits of a node id.
constexpr uint32_t NodeType(uint32_t nid) { return nid & 0x1F; }
constexpr uint32_t kNodeTypeNormalFolder = 0x02;
constexpr uint32_t kNodeTypeSearchFolder = 0x03;
constexpr uint32_t kNodeTypeNormalMessage = 0x04;
constexpr uint32_t kNodeTypeAssociatedMessage = 0x08;
// The root folder, the one folder that is its own parent.
constexpr uint32_t kRootFolderNid = 0x122;
// The lowest id a message's node is given: the format numbers messages from 0x10000 on.
constexpr uint32_t kFirstMessageNid = (0x10000 << 5) | kNodeTypeNormalMessage;
constexpr uint32_t kNodeTypeHierarchyTable = 0x0D;
constexpr uint32_t kNodeTypeContentsTable = 0x0E;

constexpr bool IsFolderNode(uint32_t nid) {
  return NodeType(nid) == kNodeTypeNormalFolder || NodeType(nid) == kNodeTypeSearchFolder;
}

// The node of `nodeType` that belongs with a folder: its hierarchy or contents table.
constexpr uint32_t CompanionNid(uint32_t folderNid, uint32_t nodeType) {
  return (folderNid & ~uint32_t{0x1F}) | nodeType;
}

// Block types of a data tree's and a subnode tree's inner blocks.
constexpr uint8_t kBlockTypeData = 0x01;
constexpr uint8_t kBlockTypeSubnode = 0x02;

// Sorts `items` by `less`, equal ones kept in order; entries stored in order, as they usually
// are, are only checked.
template <typename T, typename Less>
void StableSortUnlessSorted(std::vector<T>& items, Less less) {
  if (!std::is_sorted(items.begin(), items.end(), less)) std::stable_sort(items.begin(), items.end(), less);
}

// Little-endian field of `width` bytes.
inline uint64_t LoadLe(const uint8_t* at, unsigned width) {
  if constexpr (std::endian::native == std::endian::little) {
    if (width == 8) {
      uint64_t value;
      std::memcpy(&value, at, 8);
      return value;
    }
    if (width == 4) {
      uint32_t value;
      std::memcpy(&value, at, 4);
      return value;
    }
  }
  uint64_t value = 0;
  for (unsigned i = 0; i < width; ++i) value |= static_cast<uint64_t>(at[i]) << (8 * i);
  return value;
}

}  // namespace ndb
