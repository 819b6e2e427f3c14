// Finding message property contexts among the blocks that no node refers to.
#include "mail/ndb/unreferenced_messages.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "mail/ndb/folder_contents.h"
#include "mail/ndb/format_layout.h"
#include "mail/ndb/property_context.h"
#include "mail/ndb/property_types.h"
#include "platform/large_pages.h"

namespace ndb {
namespace {

constexpr uint32_t kMessageFlagAssociated = 0x40;

bool IsInternal(uint64_t bid) { return (bid & kInternalBlockBit) != 0; }

uint64_t BlockKey(uint64_t bid) { return bid & ~uint64_t{1}; }

// Room for `count` elements, on large pages where the system allows: these lists are long and
// filled once.
template <typename T>
std::vector<T> Reserved(size_t count) {
  std::vector<T> elements;
  platform::ReserveOnLargePages(elements, count);
  return elements;
}

// Orders `positions` by the offsets in the file of the blocks there, and returns those blocks.
std::vector<BlockEntry> InFileOrder(const std::vector<BlockEntry>& blocks, std::vector<uint32_t>& positions) {
  auto entries = Reserved<BlockEntry>(positions.size());
  for (const uint32_t at : positions) entries.push_back(blocks[at]);
  const auto byOffset = [](const BlockEntry& a, const BlockEntry& b) { return a.offset < b.offset; };
  // Blocks are mostly written in the order of their ids; such a list needs no sort.
  if (std::is_sorted(entries.begin(), entries.end(), byOffset)) return entries;
  // Sorted with their offsets beside them, which costs less than looking each up in `blocks`.
  auto keyed = Reserved<std::pair<uint64_t, uint32_t>>(positions.size());
  for (const uint32_t at : positions) keyed.emplace_back(blocks[at].offset, at);
  std::sort(keyed.begin(), keyed.end());
  for (size_t i = 0; i < keyed.size(); ++i) {
    positions[i] = keyed[i].second;
    entries[i] = blocks[positions[i]];
  }
  return entries;
}

// The blocks of the file and what each internal one names: a data tree the blocks below it, a
// subnode tree its subnodes' data and subnode trees. Internal blocks are read once each, in
// file order; one that cannot be read names nothing.
class BlockGraph {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;

  // `file.Blocks()` must number fewer than kNone.
  explicit BlockGraph(const NdbFile& file)
      : blocks_(file.Blocks()), width_(LayoutOf(file.Header().format).width),
        types_(Reserved<uint8_t>(blocks_.size())), namesOf_(Reserved<std::pair<uint32_t, uint32_t>>(blocks_.size())),
        names_(Reserved<uint32_t>(blocks_.size())), firstNamed_(Reserved<uint32_t>(blocks_.size())) {
    types_.resize(blocks_.size(), 0);
    namesOf_.resize(blocks_.size(), {0, 0});
    firstNamed_.resize(blocks_.size(), kNone);
    auto internal = Reserved<uint32_t>(blocks_.size());
    for (uint32_t at = 0; at < blocks_.size(); ++at) {
      if (IsInternal(blocks_[at].bid)) internal.push_back(at);
    }
    const std::vector<BlockEntry> entries = InFileOrder(blocks_, internal);
    file.ReadBlocksInFileOrder(entries, [&](size_t i, std::span<const uint8_t> block) { Read(internal[i], block); });
  }

  uint32_t Size() const { return static_cast<uint32_t>(blocks_.size()); }
  const std::vector<BlockEntry>& Blocks() const { return blocks_; }
  // The block type of an internal block read (kBlockTypeData, kBlockTypeSubnode), else 0.
  uint8_t Type(uint32_t at) const { return types_[at]; }
  std::span<const uint32_t> Names(uint32_t at) const {
    return std::span<const uint32_t>(names_).subspan(namesOf_[at].first, namesOf_[at].second);
  }
  // The first block of the value that begins at `at`: itself, or the first leaf of its data
  // tree; kNone when that tree's first block is not in the file or not read.
  uint32_t FirstBlock(uint32_t at) const {
    // A sound tree is two levels deep at most; damaged ones may name themselves.
    for (int level = 0; at != kNone && IsInternal(blocks_[at].bid); ++level) {
      if (level > 2 || types_[at] != kBlockTypeData) return kNone;
      at = firstNamed_[at];
    }
    return at;
  }
  // The position of a block id (its lowest bit ignored), kNone when the file has no such block.
  uint32_t Find(uint64_t bid) const {
    const uint64_t key = BlockKey(bid);
    const auto at = std::lower_bound(blocks_.begin(), blocks_.end(), key,
                                     [](const BlockEntry& entry, uint64_t id) { return BlockKey(entry.bid) < id; });
    return at != blocks_.end() && BlockKey(at->bid) == key ? static_cast<uint32_t>(at - blocks_.begin()) : kNone;
  }

 private:
  void Read(uint32_t at, std::span<const uint8_t> block) {
    if (block.size() < 8) return;
    // XBLOCK or XXBLOCK: a header of 8 bytes, then the ids of the blocks below. SLBLOCK: node
    // id, data and subnode tree per entry; SIBLOCK: key and SLBLOCK.
    size_t header = 8;
    size_t entrySize = width_;
    size_t firstId = 0;
    if (block[0] == kBlockTypeSubnode) {
      header = width_ == 8 ? 8 : 4;
      entrySize = (block[1] == 0 ? 3 : 2) * width_;
      firstId = width_;
    } else if (block[0] != kBlockTypeData) {
      return;
    }
    types_[at] = block[0];
    const size_t count = std::min<size_t>(LoadLe(&block[2], 2), (block.size() - header) / entrySize);
    const auto first = static_cast<uint32_t>(names_.size());
    if (block[0] == kBlockTypeData && count > 0) firstNamed_[at] = Find(LoadLe(&block[header], width_));
    for (size_t i = 0; i < count; ++i) {
      for (size_t id = firstId; id < entrySize; id += width_) {
        const uint32_t named = Find(LoadLe(&block[header + i * entrySize + id], width_));
        if (named != kNone) names_.push_back(named);
      }
    }
    namesOf_[at] = {first, static_cast<uint32_t>(names_.size()) - first};
  }

  const std::vector<BlockEntry>& blocks_;
  unsigned width_;
  std::vector<uint8_t> types_;
  std::vector<std::pair<uint32_t, uint32_t>> namesOf_;  // first in names_, count
  std::vector<uint32_t> names_;
  std::vector<uint32_t> firstNamed_;  // of a data tree's block, the first block it names
};

// Marks every block below `from` with `mark`, stopping at blocks marked already; each block is
// visited once, so repeated or looping names end.
void MarkBelow(const BlockGraph& graph, uint32_t from, uint8_t mark, std::vector<uint8_t>& marks) {
  std::vector<uint32_t> pending{from};
  while (!pending.empty()) {
    const uint32_t at = pending.back();
    pending.pop_back();
    for (const uint32_t named : graph.Names(at)) {
      if (marks[named] != 0) continue;
      marks[named] = mark;
      pending.push_back(named);
    }
  }
}

// Counts `properties` when they are a message's.
void CountWhenMessage(const PropertyContext& properties, UnreferencedMessages& found) {
  const std::optional<std::string> messageClass = properties.String(kPropertyMessageClass);
  if (!messageClass) return;
  if (properties.Integer32(kPropertyMessageFlags).value_or(0) & kMessageFlagAssociated) return;
  ++(MayBeEmail(ContentsRow{0, *messageClass, {}, 0}) ? found.email : found.other);
}

// Counts the values that begin at `values` that are messages' property contexts; one that
// does not decode is not counted. The first block of each is read once, in file order; a value
// of more blocks is read whole only when that block opens a property context.
void CountMessages(const NdbFile& file, const BlockGraph& graph, const std::vector<uint32_t>& values,
                   UnreferencedMessages& found) {
  // Each value by its first block; a damaged file's values may share one.
  auto byFirst = Reserved<std::pair<uint32_t, uint32_t>>(values.size());
  for (const uint32_t value : values) {
    const uint32_t first = graph.FirstBlock(value);
    if (first != BlockGraph::kNone) byFirst.emplace_back(first, value);
  }
  std::sort(byFirst.begin(), byFirst.end());
  auto firsts = Reserved<uint32_t>(byFirst.size());
  for (const auto& [first, value] : byFirst) {
    if (firsts.empty() || firsts.back() != first) firsts.push_back(first);
  }
  const std::vector<BlockEntry> entries = InFileOrder(graph.Blocks(), firsts);
  const auto count = [&](const auto& read) {
    try {
      CountWhenMessage(read(), found);
    } catch (const FormatError&) {
    } catch (const UnsupportedValue&) {
    }
  };
  file.ReadBlocksInFileOrder(entries, [&](size_t i, std::span<const uint8_t> block) {
    // Most such blocks are other data: the heap's signatures are looked at first.
    if (block.size() < 4 || block[2] != kHeapSignature || block[3] != kClientSignatureProperties) return;
    const auto from = std::lower_bound(byFirst.begin(), byFirst.end(), std::pair(firsts[i], uint32_t{0}));
    for (auto at = from; at != byFirst.end() && at->first == firsts[i]; ++at) {
      const BlockEntry& value = graph.Blocks()[at->second];
      if (IsInternal(value.bid)) {
        count([&] { return PropertyContext(file, NodeEntry{0, value.bid, 0, 0}); });
      } else {
        count([&] { return PropertyContext(file, std::vector<Bytes>{Bytes(block.begin(), block.end())}); });
      }
    }
  });
}

constexpr uint8_t kReferenced = 1;
constexpr uint8_t kPartOfAValue = 2;

}  // namespace

UnreferencedMessages FindUnreferencedMessages(const NdbFile& file) {
  UnreferencedMessages found;
  const NdbFile::RunHold hold(file);
  std::optional<BlockGraph> graph;
  try {
    if (file.Blocks().size() >= BlockGraph::kNone) return found;
    graph.emplace(file);
  } catch (const FormatError&) {
    return found;
  }
  auto marks = Reserved<uint8_t>(graph->Size());
  marks.resize(graph->Size(), 0);
  for (const NodeEntry& node : file.Nodes()) {
    for (const uint64_t bid : {node.dataBid, node.subnodeBid}) {
      const uint32_t at = bid == 0 ? BlockGraph::kNone : graph->Find(bid);
      if (at == BlockGraph::kNone || marks[at] != 0) continue;
      marks[at] = kReferenced;
      MarkBelow(*graph, at, kReferenced, marks);
    }
  }
  // What lies below an unreferenced internal block is part of its value.
  for (uint32_t at = 0; at < graph->Size(); ++at) {
    if (marks[at] != kReferenced && graph->Type(at) != 0) MarkBelow(*graph, at, kPartOfAValue, marks);
  }
  // The values that begin at an unreferenced block.
  auto values = Reserved<uint32_t>(graph->Size());
  for (uint32_t at = 0; at < graph->Size(); ++at) {
    const bool internal = IsInternal(graph->Blocks()[at].bid);
    if (marks[at] == 0 && (!internal || graph->Type(at) == kBlockTypeData)) values.push_back(at);
  }
  CountMessages(file, *graph, values, found);
  return found;
}

bool MessageIdsMayBeLost(const NdbFile& file) {
  for (const NdbFile::LostNodeRange& range : file.LostNodeRanges()) {
    // The range's first message id at or above the lowest.
    const uint64_t from = std::max(range.first, kFirstMessageNid);
    const uint64_t firstMessage = (from - kNodeTypeNormalMessage + 31) / 32 * 32 + kNodeTypeNormalMessage;
    if (firstMessage <= range.last) return true;
  }
  return false;
}

}  // namespace ndb
