// Look-ups through the block B-tree with its pages kept decoded in a bounded cache.
#include "mail/ndb/block_index.h"

#include <algorithm>
#include <functional>
#include <span>
#include <string>
#include <thread>

#include "mail/ndb/tree_page.h"
#include "platform/large_pages.h"

namespace ndb {

BlockIndex::BlockIndex(const ByteSource& source, FileFormat format, const PageRef& root,
                       size_t cachedPageBytes)
    : source_(source),
      layout_(LayoutOf(format)),
      root_(root),
      pageBudget_(source.Size() / layout_.pageSize),
      waysPerShard_(std::max<size_t>(1, cachedPageBytes / layout_.pageSize / kShards)),
      shards_(std::make_unique<Shard[]>(kShards)) {}

BlockIndex::~BlockIndex() = default;

BlockEntry BlockIndex::DecodeEntry(const uint8_t* entry) const {
  unsigned width = layout_.width;
  BlockEntry read{LoadLe(entry, width) & ~uint64_t{1}, LoadLe(entry + width, width),
                  static_cast<uint16_t>(LoadLe(entry + 2 * width, 2)), 0};
  if (layout_.deflatedBlocks) read.inflatedSize = static_cast<uint16_t>(LoadLe(entry + 2 * width + 2, 2));
  return read;
}

// Fills `page` in place, so a page taken over from another keeps its buffers.
void BlockIndex::Decode(const TreePage& raw, Page& page) const {
  page.level = raw.level;
  page.keys.clear();
  page.children.clear();
  page.entries.clear();
  unsigned width = layout_.width;
  if (raw.level > 0) {
    page.keys.reserve(raw.count);
    page.children.reserve(raw.count);
    for (unsigned i = 0; i < raw.count; ++i) {
      const uint8_t* entry = raw.Entry(i);
      page.keys.push_back(LoadLe(entry, width));
      page.children.push_back({LoadLe(entry + width, width), LoadLe(entry + 2 * width, width)});
    }
    return;
  }
  page.entries.reserve(raw.count);
  for (unsigned i = 0; i < raw.count; ++i) page.entries.push_back(DecodeEntry(raw.Entry(i)));
  StableSortUnlessSorted(page.entries, [](const BlockEntry& a, const BlockEntry& b) { return a.bid < b.bid; });
}

std::optional<BlockEntry> BlockIndex::FindIn(const std::vector<BlockEntry>& entries, uint64_t bid) {
  auto it = std::lower_bound(entries.begin(), entries.end(), bid,
                             [](const BlockEntry& entry, uint64_t key) { return entry.bid < key; });
  if (it != entries.end() && it->bid == bid) return *it;
  return std::nullopt;
}

BlockIndex::Shard& BlockIndex::ShardOf(uint64_t offset) {
  const uint64_t page = offset / layout_.pageSize;
  return shards_[(page * 0x9E3779B97F4A7C15ull) >> 56];
}

BlockIndex::LastLeaf& BlockIndex::LastLeafOfThisThread() {
  return lastLeaves_[std::hash<std::thread::id>{}(std::this_thread::get_id()) % kLastLeafSlots];
}

BlockIndex::Step BlockIndex::StepDown(const std::vector<uint64_t>& keys,
                                     const std::vector<PageRef>& children, int level, uint64_t bid,
                                     uint64_t high) {
  Step step;
  // The child whose key is the last at or below the id.
  auto after = std::upper_bound(keys.begin(), keys.end(), bid);
  if (after == keys.begin()) {
    step.atLeaf = true;
    return step;
  }
  const auto child = static_cast<size_t>(after - keys.begin()) - 1;
  step.next = children[child];
  step.nextLevel = level - 1;
  step.low = keys[child];
  step.high = after != keys.end() ? *after : high;
  return step;
}

BlockIndex::Step BlockIndex::StepFrom(const Page& page, uint64_t bid, uint64_t low, uint64_t high,
                                      LastLeaf& last) {
  if (page.level == 0) {
    Step step;
    step.atLeaf = true;
    step.found = FindIn(page.entries, bid);
    const std::lock_guard<std::mutex> lock(last.mutex);
    last.entries.assign(page.entries.begin(), page.entries.end());
    return step;
  }
  if (page.level == 1) {
    const std::lock_guard<std::mutex> lock(last.mutex);
    if (last.parentOffset != page.offset) {
      last.parentKeys.assign(page.keys.begin(), page.keys.end());
      last.parentChildren.assign(page.children.begin(), page.children.end());
      last.parentOffset = page.offset;
    }
    last.parentLow = low;
    last.parentHigh = high;
  }
  return StepDown(page.keys, page.children, page.level, bid, high);
}

namespace {

// The keys of ids [low, high).
KeyBounds IdsBelow(uint64_t low, uint64_t high) {
  return {low, high == UINT64_MAX ? UINT64_MAX : std::max<uint64_t>(high, 1) - 1};
}

}  // namespace

void BlockIndex::ReadPageBelowRoot(const PageRef& ref, int expectedLevel, uint64_t low, uint64_t high,
                                   TreePage& raw) const {
  try {
    ReadTreePage(source_, layout_, ref, kPageTypeBlockTree, expectedLevel, raw, IdsBelow(low, high));
  } catch (const FormatError& error) {
    // A page inside the file as it was opened that no longer reads: the file changed since.
    const uint64_t size = source_.Size();
    uint8_t last = 0;
    if (ref.offset < size && layout_.pageSize <= size - ref.offset &&
        !source_.ReadAt(ref.offset + layout_.pageSize - 1, std::span(&last, 1))) {
      throw;
    }
    throw LostBlockPage(std::string("a page of the block B-tree is lost (") + error.what() + ")");
  }
}

BlockIndex::Step BlockIndex::Visit(const PageRef& ref, int expectedLevel, uint64_t bid, uint64_t low,
                                   uint64_t high, LastLeaf& last) {
  Shard& shard = ShardOf(ref.offset);
  {
    const std::lock_guard<std::mutex> lock(shard.mutex);
    for (const Page& page : shard.pages) {
      if (page.used && page.offset == ref.offset) return StepFrom(page, bid, low, high, last);
    }
  }
  // Read outside the lock; threads that miss the same page read it side by side.
  TreePage raw;
  ReadPageBelowRoot(ref, expectedLevel, low, high, raw);
  const std::lock_guard<std::mutex> lock(shard.mutex);
  for (const Page& page : shard.pages) {
    if (page.used && page.offset == ref.offset) return StepFrom(page, bid, low, high, last);
  }
  // A full shard gives up its pages in turn.
  Page* taken = nullptr;
  if (shard.pages.size() < waysPerShard_) {
    if (shard.pages.empty()) shard.pages.reserve(waysPerShard_);
    taken = &shard.pages.emplace_back();
  } else {
    taken = &shard.pages[shard.nextVictim];
    shard.nextVictim = (shard.nextVictim + 1) % shard.pages.size();
  }
  Page& page = *taken;
  page.used = false;
  Decode(raw, page);
  page.offset = ref.offset;
  page.used = true;
  return StepFrom(page, bid, low, high, last);
}

std::optional<BlockEntry> BlockIndex::Find(uint64_t bid) {
  bid &= ~uint64_t{1};
  if (const std::vector<BlockEntry>* all = allPublished_.load(std::memory_order_acquire)) {
    return FindIn(*all, bid);
  }
  LastLeaf& last = LastLeafOfThisThread();
  std::optional<Step> fromParent;
  {
    const std::lock_guard<std::mutex> lock(last.mutex);
    if (!last.entries.empty() && bid >= last.entries.front().bid && bid <= last.entries.back().bid) {
      return FindIn(last.entries, bid);
    }
    // An id below the last parent's page leads through it, as from the root.
    if (last.parentOffset != UINT64_MAX && bid >= last.parentLow && bid < last.parentHigh) {
      fromParent = StepDown(last.parentKeys, last.parentChildren, 1, bid, last.parentHigh);
    }
  }
  // The root is read once and kept outside the cache, since every descent passes it.
  std::call_once(rootOnce_, [this] {
    TreePage raw;
    ReadTreePage(source_, layout_, root_, kPageTypeBlockTree, -1, raw);
    auto page = std::make_unique<Page>();
    Decode(raw, *page);
    page->offset = root_.offset;
    rootPage_ = std::move(page);
  });
  Step step = fromParent ? *fromParent : StepFrom(*rootPage_, bid, 0, UINT64_MAX, last);
  // Levels fall by one per step, so the descent ends.
  for (unsigned depth = 0; !step.atLeaf; ++depth) {
    if (depth > kMaxTreeDepth) throw FormatError("B-tree too deep");
    step = Visit(step.next, step.nextLevel, bid, step.low, step.high, last);
  }
  return step.found;
}

void BlockIndex::WalkDownTo(int lowestLevel, const std::function<void(const TreePage&)>& visit) const {
  struct Pending {
    PageRef ref;
    int level;
    uint64_t low;   // the ids below the page: [low, high)
    uint64_t high;
  };
  std::vector<Pending> pending{{root_, -1, 0, UINT64_MAX}};
  TreePage raw;
  uint64_t pagesLeft = pageBudget_;
  const unsigned width = layout_.width;
  while (!pending.empty()) {
    const Pending next = pending.back();
    pending.pop_back();
    if (pagesLeft-- == 0) throw FormatError("B-tree pages repeat");
    ReadTreePage(source_, layout_, next.ref, kPageTypeBlockTree, next.level, raw, IdsBelow(next.low, next.high));
    visit(raw);
    if (raw.level <= lowestLevel) continue;
    // A child holds the ids from its key up to the next child's, as a look-up descends.
    for (unsigned i = raw.count; i-- > 0;) {
      const uint8_t* entry = raw.Entry(i);
      const uint64_t high = i + 1 < raw.count ? LoadLe(raw.Entry(i + 1), width) : next.high;
      pending.push_back({{LoadLe(entry + width, width), LoadLe(entry + 2 * width, width)}, raw.level - 1,
                         LoadLe(entry, width), high});
    }
  }
}

const std::vector<BlockEntry>& BlockIndex::All() {
  std::lock_guard<std::mutex> lock(allMutex_);
  if (all_) return *all_;
  // Room for full leaves, taken once and on large pages: the memory of a list grown step by
  // step is written twice over, and a fresh page of memory costs more than reading the pages
  // above the leaves twice.
  uint64_t leaves = 0;
  WalkDownTo(1, [&](const TreePage& page) {
    if (page.level <= 1) leaves += page.level == 0 ? 1 : page.count;
  });
  const uint64_t entriesPerLeaf = layout_.pageMetaAt / layout_.blockEntrySize;
  auto entries = std::make_unique<std::vector<BlockEntry>>();
  platform::ReserveOnLargePages(*entries, static_cast<size_t>(std::min(leaves, pageBudget_) * entriesPerLeaf));
  WalkDownTo(0, [&](const TreePage& page) {
    if (page.level != 0) return;
    for (unsigned i = 0; i < page.count; ++i) entries->push_back(DecodeEntry(page.Entry(i)));
  });
  // One stable sort orders each leaf's entries as a look-up's decoded page does.
  auto byBid = [](const BlockEntry& a, const BlockEntry& b) { return a.bid < b.bid; };
  StableSortUnlessSorted(*entries, byBid);
  all_ = std::move(entries);
  allPublished_.store(all_.get(), std::memory_order_release);
  return *all_;
}

}  // namespace ndb
