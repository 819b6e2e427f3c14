// The block B-tree looked up on demand: each page read when a look-up first passes it and
// kept decoded, so an open reads none of it and a reader only the pages of the blocks it
// asks for. Safe to use from several threads: a look-up through pages already decoded takes
// no lock, and threads that meet an unread page read it side by side, the first to finish
// keeping its copy.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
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
    ~Page();
    int level = 0;
    std::vector<uint64_t> keys;
    std::vector<PageRef> children;
    // The children once decoded, owned here; null until a look-up first passes one.
    std::unique_ptr<std::atomic<const Page*>[]> decodedChildren;
    std::vector<BlockEntry> entries;
  };
  // The page a slot names, read and decoded into the slot when it is still empty.
  const Page& PageIn(std::atomic<const Page*>& slot, const PageRef& ref, int expectedLevel);
  std::unique_ptr<Page> DecodePage(const PageRef& ref, int expectedLevel);
  BlockEntry DecodeEntry(const uint8_t* entry) const;
  static const BlockEntry* FindInLeaf(const Page& leaf, uint64_t bid);
  std::atomic<const Page*>& LastLeafOfThisThread();

  const ByteSource& source_;
  const FormatLayout& layout_;
  PageRef root_;
  // A sound tree keeps each of its pages once, and they lie in the file: a tree whose pages
  // point at the same pages below is stopped there instead of growing memory.
  uint64_t pageBudget_;
  std::atomic<uint64_t> pagesKept_{0};
  std::atomic<const Page*> rootPage_{nullptr};  // owned
  // Neighbouring blocks share a leaf: the last leaf a thread found answers for the ids it
  // spans. Threads keep theirs apart, each in the slot its id hashes to.
  struct alignas(64) LastLeaf {
    std::atomic<const Page*> page{nullptr};
  };
  static constexpr size_t kLastLeafSlots = 16;
  std::array<LastLeaf, kLastLeafSlots> lastLeaves_;
  std::mutex allMutex_;
  std::unique_ptr<std::vector<BlockEntry>> all_;
  std::atomic<const std::vector<BlockEntry>*> allPublished_{nullptr};
};

}  // namespace ndb
