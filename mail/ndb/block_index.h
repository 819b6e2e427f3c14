// The block B-tree looked up on demand: each page read once when a look-up first passes it
// and kept decoded, so an open reads none of it and a reader only the pages of the blocks it
// asks for. Safe to use from several threads.
#pragma once

#include <memory>
#include <mutex>
#include <span>
#include <unordered_map>
#include <vector>

#include "mail/ndb/byte_source.h"
#include "mail/ndb/format_layout.h"

namespace ndb {

class BlockIndex {
 public:
  BlockIndex(const ByteSource& source, FileFormat format, const PageRef& root);
  ~BlockIndex();

  // The entry of a block id (its lowest bit ignored), null when the tree holds none; the
  // entry lives as long as the index. Raises FormatError on a damaged page.
  const BlockEntry* Find(uint64_t bid);
  // Every entry ordered by block id, read in one walk of the whole tree.
  const std::vector<BlockEntry>& All();

 private:
  // A decoded page: child keys and pages, or the leaf's entries ordered by block id.
  struct Page {
    int level = 0;
    std::vector<uint64_t> keys;
    std::vector<PageRef> children;
    std::span<const BlockEntry> entries;  // in leafEntries_
  };
  const Page& PageAt(const PageRef& ref, int expectedLevel);
  BlockEntry DecodeEntry(const uint8_t* entry) const;
  // Room for `count` more leaf entries that never moves.
  std::vector<BlockEntry>& LeafEntryRoom(size_t count);
  static const BlockEntry* FindInLeaf(const Page& leaf, uint64_t bid);

  const ByteSource& source_;
  const FormatLayout& layout_;
  PageRef root_;
  std::mutex mutex_;
  std::unordered_map<uint64_t, Page> pages_;  // by file offset
  // The leaves' entries, packed into large pieces filled up to their reserved size.
  std::vector<std::vector<BlockEntry>> leafEntries_;
  const Page* lastLeaf_ = nullptr;
  std::unique_ptr<std::vector<BlockEntry>> all_;
};

}  // namespace ndb
