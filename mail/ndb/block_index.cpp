// Look-ups through the block B-tree with its pages kept decoded.
#include "mail/ndb/block_index.h"

#include <algorithm>
#include <functional>
#include <thread>

#include "mail/ndb/tree_page.h"

namespace ndb {

BlockIndex::Page::~Page() {
  if (!decodedChildren) return;
  for (size_t i = 0; i < children.size(); ++i) delete decodedChildren[i].load(std::memory_order_relaxed);
}

BlockIndex::BlockIndex(const ByteSource& source, FileFormat format, const PageRef& root)
    : source_(source), layout_(LayoutOf(format)), root_(root), pageBudget_(source.Size() / layout_.pageSize) {}

BlockIndex::~BlockIndex() { delete rootPage_.load(std::memory_order_relaxed); }

BlockEntry BlockIndex::DecodeEntry(const uint8_t* entry) const {
  unsigned width = layout_.width;
  BlockEntry read{LoadLe(entry, width) & ~uint64_t{1}, LoadLe(entry + width, width),
                  static_cast<uint16_t>(LoadLe(entry + 2 * width, 2)), 0};
  if (layout_.deflatedBlocks) read.inflatedSize = static_cast<uint16_t>(LoadLe(entry + 2 * width + 2, 2));
  return read;
}

std::unique_ptr<BlockIndex::Page> BlockIndex::DecodePage(const PageRef& ref, int expectedLevel) {
  TreePage raw;
  ReadTreePage(source_, layout_, ref, kPageTypeBlockTree, expectedLevel, raw);
  auto page = std::make_unique<Page>();
  page->level = raw.level;
  unsigned width = layout_.width;
  if (raw.level > 0) {
    page->keys.reserve(raw.count);
    page->children.reserve(raw.count);
    for (unsigned i = 0; i < raw.count; ++i) {
      const uint8_t* entry = raw.Entry(i);
      page->keys.push_back(LoadLe(entry, width));
      page->children.push_back({LoadLe(entry + width, width), LoadLe(entry + 2 * width, width)});
    }
    page->decodedChildren = std::make_unique<std::atomic<const Page*>[]>(raw.count);
  } else {
    std::vector<BlockEntry>& entries = page->entries;
    entries.reserve(raw.count);
    for (unsigned i = 0; i < raw.count; ++i) entries.push_back(DecodeEntry(raw.Entry(i)));
    auto byBid = [](const BlockEntry& a, const BlockEntry& b) { return a.bid < b.bid; };
    if (!std::is_sorted(entries.begin(), entries.end(), byBid)) {
      std::stable_sort(entries.begin(), entries.end(), byBid);
    }
  }
  return page;
}

const BlockIndex::Page& BlockIndex::PageIn(std::atomic<const Page*>& slot, const PageRef& ref,
                                           int expectedLevel) {
  if (const Page* kept = slot.load(std::memory_order_acquire)) return *kept;
  if (pagesKept_.load(std::memory_order_relaxed) >= pageBudget_) throw FormatError("B-tree pages repeat");
  std::unique_ptr<Page> decoded = DecodePage(ref, expectedLevel);
  const Page* expected = nullptr;
  if (slot.compare_exchange_strong(expected, decoded.get(), std::memory_order_acq_rel)) {
    pagesKept_.fetch_add(1, std::memory_order_relaxed);
    return *decoded.release();
  }
  return *expected;  // another thread kept its copy first
}

const BlockEntry* BlockIndex::FindInLeaf(const Page& leaf, uint64_t bid) {
  auto it = std::lower_bound(leaf.entries.begin(), leaf.entries.end(), bid,
                             [](const BlockEntry& entry, uint64_t key) { return entry.bid < key; });
  return it != leaf.entries.end() && it->bid == bid ? &*it : nullptr;
}

std::atomic<const BlockIndex::Page*>& BlockIndex::LastLeafOfThisThread() {
  return lastLeaves_[std::hash<std::thread::id>{}(std::this_thread::get_id()) % kLastLeafSlots].page;
}

const BlockEntry* BlockIndex::Find(uint64_t bid) {
  bid &= ~uint64_t{1};
  if (const std::vector<BlockEntry>* all = allPublished_.load(std::memory_order_acquire)) {
    auto it = std::lower_bound(all->begin(), all->end(), bid,
                               [](const BlockEntry& entry, uint64_t key) { return entry.bid < key; });
    return it != all->end() && it->bid == bid ? &*it : nullptr;
  }
  std::atomic<const Page*>& lastLeaf = LastLeafOfThisThread();
  const Page* last = lastLeaf.load(std::memory_order_acquire);
  if (last && !last->entries.empty() && bid >= last->entries.front().bid && bid <= last->entries.back().bid) {
    return FindInLeaf(*last, bid);
  }
  std::atomic<const Page*>* slot = &rootPage_;
  PageRef ref = root_;
  int expectedLevel = -1;
  // Levels fall by one per step, so the descent ends.
  for (unsigned depth = 0; depth <= kMaxTreeDepth; ++depth) {
    const Page& page = PageIn(*slot, ref, expectedLevel);
    if (page.level == 0) {
      lastLeaf.store(&page, std::memory_order_release);
      return FindInLeaf(page, bid);
    }
    // The child whose key is the last at or below the id.
    auto after = std::upper_bound(page.keys.begin(), page.keys.end(), bid);
    if (after == page.keys.begin()) return nullptr;
    const auto child = static_cast<size_t>(after - page.keys.begin()) - 1;
    slot = &page.decodedChildren[child];
    ref = page.children[child];
    expectedLevel = page.level - 1;
  }
  throw FormatError("B-tree too deep");
}

const std::vector<BlockEntry>& BlockIndex::All() {
  std::lock_guard<std::mutex> lock(allMutex_);
  if (all_) return *all_;
  auto entries = std::make_unique<std::vector<BlockEntry>>();
  // Each slot is passed once, and the pages kept are bounded, so the walk ends.
  struct Step {
    std::atomic<const Page*>* slot;
    PageRef ref;
    int level;
  };
  std::vector<Step> pending{{&rootPage_, root_, -1}};
  while (!pending.empty()) {
    const Step step = pending.back();
    pending.pop_back();
    const Page& page = PageIn(*step.slot, step.ref, step.level);
    if (page.level == 0) {
      entries->insert(entries->end(), page.entries.begin(), page.entries.end());
      continue;
    }
    for (size_t i = page.children.size(); i-- > 0;) {
      pending.push_back({&page.decodedChildren[i], page.children[i], page.level - 1});
    }
  }
  auto byBid = [](const BlockEntry& a, const BlockEntry& b) { return a.bid < b.bid; };
  std::stable_sort(entries->begin(), entries->end(), byBid);
  all_ = std::move(entries);
  allPublished_.store(all_.get(), std::memory_order_release);
  return *all_;
}

}  // namespace ndb
