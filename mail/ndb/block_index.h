// The block B-tree looked up on demand: each page read when a look-up passes it and kept
// decoded in a cache of bounded size, so an open reads none of it, a reader only the pages of
// the blocks it asks for, and the memory it takes does not grow with the file. Safe to use
// from several threads: the cache is cut into shards with a lock each, and each thread keeps
// its own copy of the last leaf it found, which answers for the neighbouring blocks, and of
// the page above that leaf, from which the look-ups of the next leaves start.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "mail/ndb/byte_source.h"
#include "mail/ndb/format_layout.h"

namespace ndb {

struct TreePage;

// Raised by a look-up that passes a page of the block B-tree below its root which fails its
// checks, or which its parent places outside the file: the blocks that page listed are lost to
// every reader of the file. A page inside the file that no longer reads (the file changed since
// its open) raises a plain FormatError.
class LostBlockPage : public FormatError {
 public:
  using FormatError::FormatError;
};

class BlockIndex {
 public:
  // Bytes of pages, as stored, that the cache keeps decoded at most.
  static constexpr size_t kCachedPageBytes = size_t{1} << 20;

  BlockIndex(const ByteSource& source, FileFormat format, const PageRef& root,
             size_t cachedPageBytes = kCachedPageBytes);
  ~BlockIndex();

  // The entry of a block id (its lowest bit ignored), nullopt when the tree holds none.
  // Raises FormatError on a damaged page, LostBlockPage when that page is read and refused.
  std::optional<BlockEntry> Find(uint64_t bid);
  // Every entry ordered by block id, read in one walk of the whole tree.
  const std::vector<BlockEntry>& All();

 private:
  // A decoded page: child keys and pages, or the leaf's entries ordered by block id.
  struct Page {
    uint64_t offset = 0;
    bool used = false;
    int level = 0;
    std::vector<uint64_t> keys;
    std::vector<PageRef> children;
    std::vector<BlockEntry> entries;
  };
  // Where one step of a descent leads: the next page and the ids below it, [low, high), or
  // the answer at a leaf.
  struct Step {
    bool atLeaf = false;
    std::optional<BlockEntry> found;
    PageRef next;
    int nextLevel = 0;
    uint64_t low = 0;
    uint64_t high = UINT64_MAX;
  };
  struct alignas(64) Shard {
    std::mutex mutex;
    std::vector<Page> pages;
    size_t nextVictim = 0;
  };
  // A thread's last leaf, and the last page of level 1 it passed with the ids below it.
  struct alignas(64) LastLeaf {
    std::mutex mutex;
    std::vector<BlockEntry> entries;
    uint64_t parentOffset = UINT64_MAX;  // UINT64_MAX: none kept
    uint64_t parentLow = 0;
    uint64_t parentHigh = 0;
    std::vector<uint64_t> parentKeys;
    std::vector<PageRef> parentChildren;
  };

  void Decode(const TreePage& raw, Page& page) const;
  BlockEntry DecodeEntry(const uint8_t* entry) const;
  // One step from the page at `ref` (the ids below it: [low, high)), through the cache; a
  // leaf's entries become the thread's last leaf, a page of level 1 its last parent.
  Step Visit(const PageRef& ref, int expectedLevel, uint64_t bid, uint64_t low, uint64_t high,
             LastLeaf& last);
  static Step StepFrom(const Page& page, uint64_t bid, uint64_t low, uint64_t high, LastLeaf& last);
  // The child of a page of keys and children whose ids hold `bid`.
  static Step StepDown(const std::vector<uint64_t>& keys, const std::vector<PageRef>& children,
                       int level, uint64_t bid, uint64_t high);
  static std::optional<BlockEntry> FindIn(const std::vector<BlockEntry>& entries, uint64_t bid);
  // Reads the page at `ref` below the root, whose parent gives it the ids [low, high), into
  // `raw`; raises LostBlockPage when it is lost.
  void ReadPageBelowRoot(const PageRef& ref, int expectedLevel, uint64_t low, uint64_t high, TreePage& raw) const;
  // Reads and checks the pages from the root down to `lowestLevel` (a leaf's parent gives it
  // the bounds of its keys), each page's children in the order of their keys, and hands each to
  // `visit`; raises FormatError on a page that fails and when the walk would read more pages
  // than the file holds.
  void WalkDownTo(int lowestLevel, const std::function<void(const TreePage&)>& visit) const;
  Shard& ShardOf(uint64_t offset);
  LastLeaf& LastLeafOfThisThread();

  const ByteSource& source_;
  const FormatLayout& layout_;
  PageRef root_;
  // A sound tree's pages lie in the file once each: a whole-tree walk that visits more stops.
  uint64_t pageBudget_;
  size_t waysPerShard_;
  static constexpr size_t kShards = 256;
  std::unique_ptr<Shard[]> shards_;
  std::once_flag rootOnce_;
  std::unique_ptr<Page> rootPage_;
  static constexpr size_t kLastLeafSlots = 16;
  std::array<LastLeaf, kLastLeafSlots> lastLeaves_;
  std::mutex allMutex_;
  std::unique_ptr<std::vector<BlockEntry>> all_;
  std::atomic<const std::vector<BlockEntry>*> allPublished_{nullptr};
};

}  // namespace ndb
