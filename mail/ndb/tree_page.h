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
  std::array<uint8_t, 4096> bytes;  // filled up to the layout's page size by ReadTreePage
  const uint8_t* Entry(unsigned index) const { return bytes.data() + static_cast<size_t>(index) * entrySize; }
};

// The checksum a page of `layout` carries over its bytes before the trailer.
uint32_t TreePageChecksum(const uint8_t* page, const FormatLayout& layout);

// Reads the page at `ref` into `page`; raises FormatError when it lies outside the file, is
// not of `pageType`, carries another block id than `ref`'s, is not at `expectedLevel` (-1: any,
// for a root), is a leaf below the root (`expectedLevel` 0) that fails its checksum, or its
// entries do not fit.
void ReadTreePage(const ByteSource& source, const FormatLayout& layout, const PageRef& ref,
                  uint8_t pageType, int expectedLevel, TreePage& page);

// The offsets of the pages a descent from `root` to the leaf that lists, or would list, `key`
// passes, the root first and that leaf last; raises FormatError as ReadTreePage does.
std::vector<uint64_t> PagesOnTheWayTo(const ByteSource& source, const FormatLayout& layout, const PageRef& root,
                                      uint8_t pageType, uint64_t key);

// The offset of the leaf page below `root` that lists, or would list, `key`, found by a
// descent; raises FormatError as ReadTreePage does.
uint64_t LeafPageFor(const ByteSource& source, const FormatLayout& layout, const PageRef& root, uint8_t pageType,
                     uint64_t key);

// The offsets of the leaf pages below `root` in the order of their keys; raises FormatError as
// ReadTreePage does.
std::vector<uint64_t> LeafPagesInOrder(const ByteSource& source, const FormatLayout& layout, const PageRef& root,
                                       uint8_t pageType);

// Writes into a page of `layout` the checksum of its bytes, as a page changed in place must carry.
void StoreTreePageChecksum(uint8_t* page, const FormatLayout& layout);

}  // namespace ndb
