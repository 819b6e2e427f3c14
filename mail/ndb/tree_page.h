// One page of the node or block B-tree, read and checked: its type, level and entries.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "mail/ndb/byte_source.h"
#include "mail/ndb/format_layout.h"

namespace ndb {

constexpr uint8_t kPageTypeBlockTree = 0x80;
constexpr uint8_t kPageTypeNodeTree = 0x81;
constexpr unsigned kMaxTreeDepth = 16;

struct TreePage {
  int level = 0;
  unsigned count = 0;
  unsigned entrySize = 0;
  uint64_t bid = 0;             // the block id its trailer names
  bool checksumHolds = false;   // over the bytes before its trailer
  std::array<uint8_t, 4096> bytes;  // filled up to the layout's page size by ReadTreePage
  const uint8_t* Entry(unsigned index) const { return bytes.data() + static_cast<size_t>(index) * entrySize; }
};

// The checksum a page of `layout` carries over its bytes before the trailer.
uint32_t TreePageChecksum(const uint8_t* page, const FormatLayout& layout);

// Reads the page at `offset` into `page` as it is stored; raises FormatError when it lies
// outside the file, is not of `pageType`, is not at `expectedLevel` (-1: any, for a root) or its
// entries do not fit. Its block id and checksum are left to the caller to hold it to.
void ReadStoredTreePage(const ByteSource& source, const FormatLayout& layout, uint64_t offset, uint8_t pageType,
                        int expectedLevel, TreePage& page);

// The keys a page may hold, [low, high], as the keys of the pages above it bound them.
struct KeyBounds {
  uint64_t low = 0;
  uint64_t high = UINT64_MAX;
};

// Whether the keys of `page`'s entries, each the first `keyWidth` bytes of its entry, rise
// within `bounds`, each once.
bool KeysRiseWithin(const TreePage& page, unsigned keyWidth, const KeyBounds& bounds);

// Reads the page at `ref` into `page`; raises FormatError as ReadStoredTreePage does, and when
// it carries another block id than `ref`'s or is a leaf below the root (`expectedLevel` 0) that
// fails its checksum while its keys do not rise within `bounds`: a leaf whose checksum alone is
// damaged is read as a whole.
void ReadTreePage(const ByteSource& source, const FormatLayout& layout, const PageRef& ref,
                  uint8_t pageType, int expectedLevel, TreePage& page, const KeyBounds& bounds = {});

// Where in the file the entry of a page above the leaves lies that leads to a leaf: the page's
// offset and the entry's own.
struct ParentEntryAt {
  uint64_t page = 0;
  uint64_t entry = 0;
};

// The offsets of the pages a descent from `root` to the leaf that lists, or would list, `key`
// passes, the root first and that leaf last; raises FormatError as ReadTreePage does. `parent`,
// when given, is set to the entry that leads to that leaf (left as it is when the root is the leaf).
std::vector<uint64_t> PagesOnTheWayTo(const ByteSource& source, const FormatLayout& layout, const PageRef& root,
                                      uint8_t pageType, uint64_t key, ParentEntryAt* parent = nullptr);

// The offset of the leaf page below `root` that lists, or would list, `key`, found by a
// descent; raises FormatError as ReadTreePage does. `parent`, when given, is set to the entry
// that leads to it (left as it is when the root is the leaf).
uint64_t LeafPageFor(const ByteSource& source, const FormatLayout& layout, const PageRef& root, uint8_t pageType,
                     uint64_t key, ParentEntryAt* parent = nullptr);

// The offsets of the leaf pages below `root` in the order of their keys; raises FormatError as
// ReadTreePage does.
std::vector<uint64_t> LeafPagesInOrder(const ByteSource& source, const FormatLayout& layout, const PageRef& root,
                                       uint8_t pageType);

// Writes into a page of `layout` the checksum of its bytes, as a page changed in place must carry.
void StoreTreePageChecksum(uint8_t* page, const FormatLayout& layout);

}  // namespace ndb
