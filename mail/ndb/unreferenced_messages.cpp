// Finding message property contexts among the blocks that no node refers to.
#include "mail/ndb/unreferenced_messages.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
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

// Orders `positions` by the offsets in the file of the blocks there.
void InFileOrder(const std::vector<BlockEntry>& blocks, std::vector<uint32_t>& positions) {
  const auto byOffset = [&](uint32_t a, uint32_t b) { return blocks[a].offset < blocks[b].offset; };
  // Blocks are mostly written in the order of their ids; such a list needs no sort.
  if (std::is_sorted(positions.begin(), positions.end(), byOffset)) return;
  // Sorted with their offsets beside them, which costs less than looking each up in `blocks`.
  auto keyed = Reserved<std::pair<uint64_t, uint32_t>>(positions.size());
  for (const uint32_t at : positions) keyed.emplace_back(blocks[at].offset, at);
  std::sort(keyed.begin(), keyed.end());
  for (size_t i = 0; i < keyed.size(); ++i) positions[i] = keyed[i].second;
}

// The positions of block ids in the file's list of blocks, ordered by id. Ids are given out in
// steps: the ids are cut into ranges of equal width, a few blocks to each, and a look-up
// searches only its range.
class BlockPositions {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;
  static constexpr size_t kBlocksPerRange = 4;

  // `blocks` must number fewer than kNone.
  explicit BlockPositions(const std::vector<BlockEntry>& blocks) : blocks_(blocks) {
    if (blocks.empty()) return;
    lowest_ = BlockKey(blocks.front().bid);
    const uint64_t spread = BlockKey(blocks.back().bid) - lowest_;
    shift_ = std::min(63u, static_cast<unsigned>(std::bit_width(spread / (blocks.size() / kBlocksPerRange + 1))));
    rangeStarts_.resize(static_cast<size_t>(spread >> shift_) + 2, 0);
    for (const BlockEntry& block : blocks) ++rangeStarts_[RangeOf(BlockKey(block.bid)) + 1];
    for (size_t range = 1; range < rangeStarts_.size(); ++range) rangeStarts_[range] += rangeStarts_[range - 1];
  }

  // The position of a block id (its lowest bit ignored), kNone when the file has no such block.
  uint32_t Find(uint64_t bid) const {
    const uint64_t key = BlockKey(bid);
    if (rangeStarts_.empty() || key < lowest_ || ((key - lowest_) >> shift_) + 1 >= rangeStarts_.size()) return kNone;
    const size_t range = RangeOf(key);
    const auto from = blocks_.begin() + rangeStarts_[range];
    const auto to = blocks_.begin() + rangeStarts_[range + 1];
    const auto at =
        std::lower_bound(from, to, key, [](const BlockEntry& entry, uint64_t id) { return BlockKey(entry.bid) < id; });
    return at != to && BlockKey(at->bid) == key ? static_cast<uint32_t>(at - blocks_.begin()) : kNone;
  }

 private:
  size_t RangeOf(uint64_t key) const { return static_cast<size_t>((key - lowest_) >> shift_); }

  const std::vector<BlockEntry>& blocks_;
  uint64_t lowest_ = 0;
  unsigned shift_ = 0;
  std::vector<uint32_t> rangeStarts_;  // of each range, then the count of blocks
};

// What a look at a leaf block told of the value it would begin (see BlockGraph::Read).
enum class Glance : uint8_t {
  kUnseen,  // not looked at
  kNoHeap,  // opens no property context, or fails its checks
  kHeap,    // opens one, which as a value of its own holds no message or does not decode
  kEmail,   // opens one, which as a value of its own is a message, by class
  kOther,
};

bool OpensPropertyContext(std::span<const uint8_t> head) {
  return head.size() >= 4 && head[2] == kHeapSignature && head[3] == kClientSignatureProperties;
}

// Whether `properties` are a message's, by class; associated items are not counted.
Glance GlanceOf(const PropertyContext& properties) {
  const std::optional<std::string> messageClass = properties.String(kPropertyMessageClass);
  if (!messageClass) return Glance::kHeap;
  if (properties.Integer32(kPropertyMessageFlags).value_or(0) & kMessageFlagAssociated) return Glance::kHeap;
  return MayBeEmail(ContentsRow{0, *messageClass, {}, 0}) ? Glance::kEmail : Glance::kOther;
}

// What a leaf block that opens a property context tells as a value of its own.
Glance GlanceAsValue(const NdbFile& file, std::span<const uint8_t> block) {
  try {
    return GlanceOf(PropertyContext(file, std::vector<Bytes>{Bytes(block.begin(), block.end())}));
  } catch (const FormatError&) {
  } catch (const UnsupportedValue&) {
  }
  return Glance::kHeap;
}

// The blocks of the file and what each internal one names: a data tree the blocks below it, a
// subnode tree its subnodes' data and subnode trees.
class BlockGraph {
 public:
  static constexpr uint32_t kNone = BlockPositions::kNone;
  // The parts a list is cut into at most, and the threads that read them side by side.
  static constexpr size_t kMostParts = 16;
  static constexpr unsigned kMostReaders = 4;

  // `file.Blocks()` must number fewer than kNone. Reads nothing yet.
  explicit BlockGraph(const NdbFile& file)
      : blocks_(file.Blocks()), positions_(blocks_), width_(LayoutOf(file.Header().format).width),
        types_(Reserved<uint8_t>(blocks_.size())), namesAt_(std::make_unique_for_overwrite<uint32_t[]>(blocks_.size())),
        glances_(Reserved<Glance>(blocks_.size())) {
    types_.resize(blocks_.size(), 0);
    glances_.resize(blocks_.size(), Glance::kUnseen);
  }

  // Reads the internal blocks once each, in file order; one that cannot be read names nothing.
  // The leaf blocks that `unmarked` leaves at 0 and that those reads hold anyway are looked at
  // on the way (Glance); the others stay unseen. A long list is cut into parts of the file,
  // `blocksPerPart` internal blocks at least each, that a few threads read side by side, each
  // part's names written to room of its own, as much as its blocks could name.
  void Read(const NdbFile& file, const std::vector<uint8_t>& unmarked, size_t blocksPerPart) {
    auto internal = Reserved<uint32_t>(blocks_.size());
    auto leaves = Reserved<uint32_t>(blocks_.size());
    for (uint32_t at = 0; at < blocks_.size(); ++at) {
      if (IsInternal(blocks_[at].bid)) {
        internal.push_back(at);
      } else if (unmarked[at] == 0) {
        leaves.push_back(at);
      }
    }
    InFileOrder(blocks_, internal);
    InFileOrder(blocks_, leaves);
    const size_t parts = std::clamp<size_t>(internal.size() / std::max<size_t>(blocksPerPart, 1), 1, kMostParts);
    std::vector<std::span<const uint32_t>> internalParts;
    std::vector<std::span<const uint32_t>> leafParts;
    // The leaves from the offset of the part's first block on; the first part takes those
    // before it too, which no read holds.
    const auto leafFrom = [&](size_t part) {
      if (part == 0 || part == parts) return part == 0 ? size_t{0} : leaves.size();
      const uint64_t offset = blocks_[internal[part * internal.size() / parts]].offset;
      return static_cast<size_t>(std::partition_point(leaves.begin(), leaves.end(),
                                                       [&](uint32_t at) { return blocks_[at].offset < offset; }) -
                                 leaves.begin());
    };
    for (size_t part = 0; part < parts; ++part) {
      const size_t from = part * internal.size() / parts;
      const size_t to = (part + 1) * internal.size() / parts;
      internalParts.push_back(std::span<const uint32_t>(internal).subspan(from, to - from));
      const size_t leavesFrom = leafFrom(part);
      leafParts.push_back(std::span<const uint32_t>(leaves).subspan(leavesFrom, leafFrom(part + 1) - leavesFrom));
    }
    std::vector<size_t> roomStarts(parts + 1, 0);
    for (size_t part = 0; part < parts; ++part) {
      size_t room = 0;
      for (const uint32_t at : internalParts[part]) room += 1 + BytesOf(blocks_[at]) / width_;
      roomStarts[part + 1] = roomStarts[part] + room;
    }
    // Offsets in names_ are below kNone: blocks that claim more than that read nothing.
    if (roomStarts[parts] >= kNone) return;
    // Untouched room costs no memory.
    names_ = std::make_unique_for_overwrite<uint32_t[]>(roomStarts[parts]);
    platform::PreferLargePages(names_.get(), roomStarts[parts] * sizeof(uint32_t));
    // Each reader takes the next part not taken until none is left.
    std::atomic<size_t> nextPart{0};
    const auto readParts = [&] {
      for (size_t part = nextPart++; part < parts; part = nextPart++) {
        NameRoom room{roomStarts[part], roomStarts[part + 1]};
        ReadPart(file, internalParts[part], leafParts[part], room);
      }
    };
    const unsigned readers = static_cast<unsigned>(
        std::min<size_t>(parts, std::min(kMostReaders, std::max(1u, std::thread::hardware_concurrency()))));
    std::vector<std::future<void>> others;
    for (unsigned reader = 1; reader < readers; ++reader) others.push_back(std::async(std::launch::async, readParts));
    readParts();
    for (std::future<void>& other : others) other.get();
  }

  uint32_t Size() const { return static_cast<uint32_t>(blocks_.size()); }
  Glance GlanceAt(uint32_t at) const { return glances_[at]; }
  const std::vector<BlockEntry>& Blocks() const { return blocks_; }
  // The block type of an internal block read (kBlockTypeData, kBlockTypeSubnode), else 0.
  uint8_t Type(uint32_t at) const { return types_[at]; }
  // The positions of the blocks an internal block names, kNone for an id the file lacks.
  std::span<const uint32_t> Names(uint32_t at) const {
    if (types_[at] == 0) return {};
    return {names_.get() + namesAt_[at] + 1, names_[namesAt_[at]]};
  }
  // The first block of the value that begins at `at`: itself, or the first leaf of its data
  // tree; kNone when that tree's first block is not in the file or not read.
  uint32_t FirstBlock(uint32_t at) const {
    // A sound tree is two levels deep at most; damaged ones may name themselves.
    for (int level = 0; at != kNone && IsInternal(blocks_[at].bid); ++level) {
      if (level > 2 || types_[at] != kBlockTypeData || Names(at).empty()) return kNone;
      at = Names(at).front();
    }
    return at;
  }
  // The position of a block id (its lowest bit ignored), kNone when the file has no such block.
  uint32_t Find(uint64_t bid) const { return positions_.Find(bid); }

 private:
  // Where in names_ a part's names go: [next, end).
  struct NameRoom {
    size_t next;
    size_t end;
  };

  // The most bytes an internal block's data may have once read.
  static size_t BytesOf(const BlockEntry& entry) { return std::max(entry.size, entry.inflatedSize); }

  // Reads the internal blocks `internal` and looks at the leaf blocks `leaves` on the way; the
  // names go to `room`, each block's count before them, and namesAt_ to where they begin.
  void ReadPart(const NdbFile& file, std::span<const uint32_t> internal, std::span<const uint32_t> leaves,
                NameRoom& room) {
    const NdbFile::BlocksAlongside alongside{
        leaves,
        [&](uint32_t at, std::span<const uint8_t> head) {
          glances_[at] = Glance::kNoHeap;
          return OpensPropertyContext(head);
        },
        [&](uint32_t at, std::span<const uint8_t> block) { glances_[at] = GlanceAsValue(file, block); }};
    file.ReadBlocksInFileOrder(
        blocks_, internal, [&](uint32_t at, std::span<const uint8_t> block) { ReadNames(at, block, room); },
        &alongside);
  }

  void ReadNames(uint32_t at, std::span<const uint8_t> block, NameRoom& room) {
    if (block.size() < 8 || room.next == room.end) return;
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
    const size_t namesPerEntry = (entrySize - firstId) / width_;
    // The room set aside holds them all: each name takes a width of the block at least.
    const size_t count = std::min({size_t{LoadLe(&block[2], 2)}, (block.size() - header) / entrySize,
                                   (room.end - room.next - 1) / namesPerEntry});
    namesAt_[at] = static_cast<uint32_t>(room.next);
    names_[room.next++] = static_cast<uint32_t>(count * namesPerEntry);
    for (size_t i = 0; i < count; ++i) {
      for (size_t id = firstId; id < entrySize; id += width_) {
        names_[room.next++] = Find(LoadLe(&block[header + i * entrySize + id], width_));
      }
    }
  }

  const std::vector<BlockEntry>& blocks_;
  BlockPositions positions_;
  unsigned width_;
  std::vector<uint8_t> types_;
  // Of an internal block read (its type set), where its names' count is in names_; unset otherwise.
  std::unique_ptr<uint32_t[]> namesAt_;
  std::unique_ptr<uint32_t[]> names_;
  std::vector<Glance> glances_;
};

// Marks every block below `from` with `mark`, stopping at blocks marked already; each block is
// visited once, so repeated or looping names end. `pending` is room for the blocks to visit.
void MarkBelow(const BlockGraph& graph, uint32_t from, uint8_t mark, std::vector<uint8_t>& marks,
               std::vector<uint32_t>& pending) {
  pending.assign(1, from);
  while (!pending.empty()) {
    const uint32_t at = pending.back();
    pending.pop_back();
    for (const uint32_t named : graph.Names(at)) {
      if (named == BlockGraph::kNone || marks[named] != 0) continue;
      marks[named] = mark;
      pending.push_back(named);
    }
  }
}

// Counts `glance` when it names a message.
void Count(Glance glance, UnreferencedMessages& found) {
  if (glance == Glance::kEmail) ++found.email;
  if (glance == Glance::kOther) ++found.other;
}

// Counts the value that begins at `value` when it is a message's property context; `first`,
// its first block, opens one. A data tree is read whole; a block alone as `first` tells.
void CountValue(const NdbFile& file, const BlockEntry& value, Glance first, UnreferencedMessages& found) {
  if (!IsInternal(value.bid)) return Count(first, found);
  try {
    Count(GlanceOf(PropertyContext(file, NodeEntry{0, value.bid, 0, 0})), found);
  } catch (const FormatError&) {
  } catch (const UnsupportedValue&) {
  }
}

// Counts the values that begin at `values` that are messages' property contexts; one that
// does not decode is not counted. A first block the graph's reads did not see is read once, in
// file order; a value of more blocks is read whole only when its first block opens a property
// context.
void CountMessages(const NdbFile& file, const BlockGraph& graph, const std::vector<uint32_t>& values,
                   UnreferencedMessages& found) {
  // Each value by its first block; a damaged file's values may share one.
  auto byFirst = Reserved<std::pair<uint32_t, uint32_t>>(values.size());
  for (const uint32_t value : values) {
    const uint32_t first = graph.FirstBlock(value);
    if (first != BlockGraph::kNone) byFirst.emplace_back(first, value);
  }
  std::sort(byFirst.begin(), byFirst.end());
  auto unseen = Reserved<uint32_t>(byFirst.size());
  for (const auto& [first, value] : byFirst) {
    const Glance glance = graph.GlanceAt(first);
    if (glance == Glance::kUnseen) {
      if (unseen.empty() || unseen.back() != first) unseen.push_back(first);
    } else if (glance != Glance::kNoHeap) {
      CountValue(file, graph.Blocks()[value], glance, found);
    }
  }
  InFileOrder(graph.Blocks(), unseen);
  file.ReadBlocksInFileOrder(graph.Blocks(), unseen, [&](uint32_t first, std::span<const uint8_t> block) {
    // Most such blocks are other data: the heap's signatures are looked at first.
    if (!OpensPropertyContext(block)) return;
    const Glance glance = GlanceAsValue(file, block);
    const auto from = std::lower_bound(byFirst.begin(), byFirst.end(), std::pair(first, uint32_t{0}));
    for (auto at = from; at != byFirst.end() && at->first == first; ++at) {
      CountValue(file, graph.Blocks()[at->second], glance, found);
    }
  });
}

constexpr uint8_t kReferenced = 1;
constexpr uint8_t kPartOfAValue = 2;

}  // namespace

UnreferencedMessages FindUnreferencedMessages(const NdbFile& file, size_t internalBlocksPerPart) {
  UnreferencedMessages found;
  const NdbFile::RunHold hold(file);
  std::optional<BlockGraph> graph;
  try {
    if (file.Blocks().size() >= BlockGraph::kNone) return found;
    graph.emplace(file);
  } catch (const FormatError&) {
    return found;
  }
  // The blocks nodes name, then what lies below them once the internal blocks are read.
  auto marks = Reserved<uint8_t>(graph->Size());
  marks.resize(graph->Size(), 0);
  std::vector<uint32_t> named;
  for (const NodeEntry& node : file.Nodes()) {
    for (const uint64_t bid : {node.dataBid, node.subnodeBid}) {
      const uint32_t at = bid == 0 ? BlockGraph::kNone : graph->Find(bid);
      if (at == BlockGraph::kNone || marks[at] != 0) continue;
      marks[at] = kReferenced;
      named.push_back(at);
    }
  }
  graph->Read(file, marks, internalBlocksPerPart);
  std::vector<uint32_t> pending;
  for (const uint32_t at : named) MarkBelow(*graph, at, kReferenced, marks, pending);
  // What lies below an unreferenced internal block is part of its value.
  for (uint32_t at = 0; at < graph->Size(); ++at) {
    if (marks[at] != kReferenced && graph->Type(at) != 0) MarkBelow(*graph, at, kPartOfAValue, marks, pending);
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
