// Look-ups through the block B-tree with its pages kept decoded.
#include "mail/ndb/block_index.h"

#include <algorithm>

#include "mail/ndb/tree_page.h"
#include "platform/large_pages.h"

namespace ndb {

namespace {

// Leaf entries per piece of storage: the pieces double from a small first one to a few MiB,
// so that a small file takes little room and a large tree few allocations.
constexpr size_t kFirstLeafPieceEntries = size_t{1} << 12;
constexpr size_t kLargestLeafPieceEntries = size_t{1} << 17;

}  // namespace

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

std::vector<BlockEntry>& BlockIndex::LeafEntryRoom(size_t count) {
  if (leafEntries_.empty() || leafEntries_.back().capacity() - leafEntries_.back().size() < count) {
    std::vector<BlockEntry>& piece = leafEntries_.emplace_back();
    const size_t doubled = kFirstLeafPieceEntries << std::min<size_t>(leafEntries_.size() - 1, 5);
    platform::ReserveOnLargePages(piece, std::max(count, std::min(doubled, kLargestLeafPieceEntries)));
  }
  return leafEntries_.back();
}

const BlockIndex::Page& BlockIndex::PageAt(const PageRef& ref, int expectedLevel) {
  auto found = pages_.find(ref.offset);
  if (found != pages_.end()) {
    if (expectedLevel >= 0 && found->second.level != expectedLevel) {
      throw FormatError("B-tree levels disagree");
    }
    return found->second;
  }
  TreePage raw;
  ReadTreePage(source_, layout_, ref, kPageTypeBlockTree, expectedLevel, raw);
  Page page;
  page.level = raw.level;
  unsigned width = layout_.width;
  if (raw.level > 0) {
    page.keys.reserve(raw.count);
    page.children.reserve(raw.count);
    for (unsigned i = 0; i < raw.count; ++i) {
      const uint8_t* entry = raw.Entry(i);
      page.keys.push_back(LoadLe(entry, width));
      page.children.push_back({LoadLe(entry + width, width), LoadLe(entry + 2 * width, width)});
    }
  } else {
    // Filled within its reserved size, so the entries never move.
    std::vector<BlockEntry>& room = LeafEntryRoom(raw.count);
    const size_t first = room.size();
    for (unsigned i = 0; i < raw.count; ++i) room.push_back(DecodeEntry(raw.Entry(i)));
    const auto begin = room.begin() + static_cast<std::ptrdiff_t>(first);
    auto byBid = [](const BlockEntry& a, const BlockEntry& b) { return a.bid < b.bid; };
    if (!std::is_sorted(begin, room.end(), byBid)) std::stable_sort(begin, room.end(), byBid);
    page.entries = std::span<const BlockEntry>(room.data() + first, raw.count);
  }
  return pages_.emplace(ref.offset, std::move(page)).first->second;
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
