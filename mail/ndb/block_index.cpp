// Look-ups through the block B-tree with its pages kept decoded.
#include "mail/ndb/block_index.h"

#include <algorithm>

#include "mail/ndb/tree_page.h"

namespace ndb {

// A decoded page: child keys and pages, or the leaf's entries ordered by block id.
struct BlockIndex::Page {
  int level = 0;
  std::vector<uint64_t> keys;
  std::vector<PageRef> children;
  std::vector<BlockEntry> entries;
};

BlockIndex::BlockIndex(const ByteSource& source, FileFormat format, const PageRef& root)
    : source_(source), layout_(LayoutOf(format)), root_(root) {}

BlockIndex::~BlockIndex() = default;

BlockEntry BlockIndex::DecodeEntry(const uint8_t* entry) const {
  unsigned width = layout_.width;
  BlockEntry read{LoadLe(entry, width) & ~uint64_t{1}, LoadLe(entry + width, width),
                  static_cast<uint16_t>(LoadLe(entry + 2 * width, 2)), 0};
  if (layout_.deflatedBlocks) read.inflatedSize = static_cast<uint16_t>(LoadLe(entry + 2 * width + 2, 2));
  return read;
}

const BlockIndex::Page& BlockIndex::PageAt(const PageRef& ref, int expectedLevel) {
  auto found = pages_.find(ref.offset);
  if (found != pages_.end()) {
    if (expectedLevel >= 0 && found->second->level != expectedLevel) {
      throw FormatError("B-tree levels disagree");
    }
    return *found->second;
  }
  TreePage raw;
  ReadTreePage(source_, layout_, ref, kPageTypeBlockTree, expectedLevel, raw);
  auto page = std::make_unique<Page>();
  page->level = raw.level;
  if (raw.level > 0) {
    page->keys.reserve(raw.count);
    page->children.reserve(raw.count);
  } else {
    page->entries.reserve(raw.count);
  }
  unsigned width = layout_.width;
  for (unsigned i = 0; i < raw.count; ++i) {
    const uint8_t* entry = raw.Entry(i);
    if (raw.level > 0) {
      page->keys.push_back(LoadLe(entry, width));
      page->children.push_back({LoadLe(entry + width, width), LoadLe(entry + 2 * width, width)});
    } else {
      page->entries.push_back(DecodeEntry(entry));
    }
  }
  auto byBid = [](const BlockEntry& a, const BlockEntry& b) { return a.bid < b.bid; };
  if (!std::is_sorted(page->entries.begin(), page->entries.end(), byBid)) {
    std::stable_sort(page->entries.begin(), page->entries.end(), byBid);
  }
  return *pages_.emplace(ref.offset, std::move(page)).first->second;
}

const BlockEntry* BlockIndex::FindInLeaf(const Page& leaf, uint64_t bid) {
  auto it = std::lower_bound(leaf.entries.begin(), leaf.entries.end(), bid,
                             [](const BlockEntry& entry, uint64_t key) { return entry.bid < key; });
  return it != leaf.entries.end() && it->bid == bid ? &*it : nullptr;
}

const BlockEntry* BlockIndex::Find(uint64_t bid) {
  bid &= ~uint64_t{1};
  std::lock_guard<std::mutex> lock(mutex_);
  if (all_) {
    auto it = std::lower_bound(all_->begin(), all_->end(), bid,
                               [](const BlockEntry& entry, uint64_t key) { return entry.bid < key; });
    return it != all_->end() && it->bid == bid ? &*it : nullptr;
  }
  // Neighbouring blocks share a leaf: the last leaf answers for the ids it spans.
  if (lastLeaf_ && !lastLeaf_->entries.empty() && bid >= lastLeaf_->entries.front().bid &&
      bid <= lastLeaf_->entries.back().bid) {
    return FindInLeaf(*lastLeaf_, bid);
  }
  PageRef ref = root_;
  int expectedLevel = -1;
  // Levels fall by one per step, so the descent ends.
  for (unsigned depth = 0; depth <= kMaxTreeDepth; ++depth) {
    const Page& page = PageAt(ref, expectedLevel);
    if (page.level == 0) {
      lastLeaf_ = &page;
      return FindInLeaf(page, bid);
    }
    // The child whose key is the last at or below the id.
    auto after = std::upper_bound(page.keys.begin(), page.keys.end(), bid);
    if (after == page.keys.begin()) return nullptr;
    ref = page.children[static_cast<size_t>(after - page.keys.begin()) - 1];
    expectedLevel = page.level - 1;
  }
  throw FormatError("B-tree too deep");
}

const std::vector<BlockEntry>& BlockIndex::All() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (all_) return *all_;
  auto entries = std::make_unique<std::vector<BlockEntry>>();
  // A sound tree reads each page once.
  uint64_t pagesLeft = source_.Size() / layout_.pageSize;
  struct Step {
    PageRef ref;
    int level;
  };
  std::vector<Step> pending{{root_, -1}};
  while (!pending.empty()) {
    const Step step = pending.back();
    pending.pop_back();
    if (pagesLeft-- == 0) throw FormatError("B-tree pages repeat");
    const Page& page = PageAt(step.ref, step.level);
    if (page.level == 0) {
      entries->insert(entries->end(), page.entries.begin(), page.entries.end());
      continue;
    }
    for (size_t i = page.children.size(); i-- > 0;) pending.push_back({page.children[i], page.level - 1});
  }
  auto byBid = [](const BlockEntry& a, const BlockEntry& b) { return a.bid < b.bid; };
  std::stable_sort(entries->begin(), entries->end(), byBid);
  all_ = std::move(entries);
  return *all_;
}

}  // namespace ndb
