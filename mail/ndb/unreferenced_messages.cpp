// Finding message property contexts among the blocks that no node refers to.
#include "mail/ndb/unreferenced_messages.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "mail/ndb/folder_contents.h"
#include "mail/ndb/format_layout.h"
#include "mail/ndb/property_context.h"
#include "mail/ndb/property_types.h"

namespace ndb {
namespace {

constexpr uint8_t kHeapSignature = 0xEC;
constexpr uint8_t kClientSignatureProperties = 0xBC;
constexpr uint16_t kPropertyMessageFlags = 0x0E07;
constexpr uint32_t kMessageFlagAssociated = 0x40;
// Data trees are two levels deep at most and subnodes nest a few levels (an attached message's
// attachments): a deeper chain of internal blocks is damage.
constexpr unsigned kMaxInternalDepth = 64;

// A block's id without the bit that look-ups ignore.
uint64_t BlockKey(uint64_t bid) { return bid & ~uint64_t{1}; }

bool IsInternal(uint64_t bid) { return (bid & kInternalBlockBit) != 0; }

// The ids of the blocks that values and subnode trees are made of, internal blocks read and
// expanded. Each internal block is expanded once and chains of them end at kMaxInternalDepth,
// so repeated or looping references end; a block that cannot be read adds its own id alone.
class BlockMarks {
 public:
  explicit BlockMarks(const NdbFile& file) : file_(file), width_(LayoutOf(file.Header().format).width) {}

  // A value: its block, or its data tree's blocks.
  void Value(uint64_t bid, unsigned depth) {
    if (bid == 0) return;
    marked_.push_back(BlockKey(bid));
    if (IsInternal(bid)) Expand(bid, depth);
  }
  // A subnode tree's blocks and the values and subnode trees of its subnodes.
  void Subnodes(uint64_t bid, unsigned depth) {
    if (bid == 0) return;
    marked_.push_back(BlockKey(bid));
    Expand(bid, depth);
  }
  // Marks what the internal block `bid` is made of, without the block itself; its block type,
  // 0 when it cannot be read.
  uint8_t Below(uint64_t bid) { return Expand(bid, 0); }

  // The ids marked, ordered, each once.
  std::vector<uint64_t> Sorted() && {
    std::sort(marked_.begin(), marked_.end());
    marked_.erase(std::unique(marked_.begin(), marked_.end()), marked_.end());
    return std::move(marked_);
  }

 private:
  uint8_t Expand(uint64_t bid, unsigned depth) {
    if (depth > kMaxInternalDepth || !expanded_.insert(BlockKey(bid)).second) return 0;
    Bytes block;
    try {
      block = file_.ReadBlock(bid);
    } catch (const FormatError&) {
      return 0;
    }
    if (block.size() < 8) return 0;
    const size_t count = LoadLe(&block[2], 2);
    if (block[0] == kBlockTypeData) {
      // XBLOCK or XXBLOCK: a header of 8 bytes, then the ids of the blocks below.
      for (size_t i = 0; i < count && 8 + (i + 1) * width_ <= block.size(); ++i) {
        Value(LoadLe(&block[8 + i * width_], width_), depth + 1);
      }
    } else if (block[0] == kBlockTypeSubnode) {
      // SLBLOCK entries: node id, data, subnode tree; SIBLOCK entries: key, SLBLOCK.
      const size_t header = width_ == 8 ? 8 : 4;
      const bool leaf = block[1] == 0;
      const size_t entrySize = (leaf ? 3 : 2) * width_;
      for (size_t i = 0; i < count && header + (i + 1) * entrySize <= block.size(); ++i) {
        const uint8_t* entry = &block[header + i * entrySize];
        if (leaf) {
          Value(LoadLe(entry + width_, width_), depth + 1);
          Subnodes(LoadLe(entry + 2 * width_, width_), depth + 1);
        } else {
          Subnodes(LoadLe(entry + width_, width_), depth + 1);
        }
      }
    }
    return block[0];
  }

  const NdbFile& file_;
  unsigned width_;
  std::vector<uint64_t> marked_;
  std::unordered_set<uint64_t> expanded_;
};

// Counts the value at `bid` when it is a message's property context; one that does not decode
// is not counted.
void CountWhenMessage(const NdbFile& file, uint64_t bid, UnreferencedMessages& found) {
  try {
    if (!IsInternal(bid)) {
      // Most such blocks are other data: the heap's signatures are looked at first.
      const Bytes head = file.ReadBlock(bid);
      if (head.size() < 4 || head[2] != kHeapSignature || head[3] != kClientSignatureProperties) return;
    }
    const PropertyContext properties(file, NodeEntry{0, bid, 0, 0});
    const std::optional<std::string> messageClass = properties.String(kPropertyMessageClass);
    if (!messageClass) return;
    if (properties.Integer32(kPropertyMessageFlags).value_or(0) & kMessageFlagAssociated) return;
    ++(MayBeEmail(ContentsRow{0, *messageClass, {}, 0}) ? found.email : found.other);
  } catch (const FormatError&) {
  } catch (const UnsupportedValue&) {
  }
}

}  // namespace

UnreferencedMessages FindUnreferencedMessages(const NdbFile& file) {
  UnreferencedMessages found;
  const NdbFile::RunHold hold(file);
  const std::vector<BlockEntry>* blocks = nullptr;
  try {
    blocks = &file.Blocks();
  } catch (const FormatError&) {
    return found;
  }
  BlockMarks referenced(file);
  for (const NodeEntry& node : file.Nodes()) {
    referenced.Value(node.dataBid, 0);
    referenced.Subnodes(node.subnodeBid, 0);
  }
  const std::vector<uint64_t> ofNodes = std::move(referenced).Sorted();
  // The unreferenced blocks that begin a value; what lies below any of them is its part.
  BlockMarks partOfOthers(file);
  std::vector<uint64_t> values;
  for (const BlockEntry& block : *blocks) {
    const uint64_t bid = BlockKey(block.bid);
    if (std::binary_search(ofNodes.begin(), ofNodes.end(), bid)) continue;
    if (!IsInternal(bid) || partOfOthers.Below(bid) == kBlockTypeData) values.push_back(bid);
  }
  const std::vector<uint64_t> parts = std::move(partOfOthers).Sorted();
  for (const uint64_t bid : values) {
    if (!std::binary_search(parts.begin(), parts.end(), bid)) CountWhenMessage(file, bid, found);
  }
  return found;
}

}  // namespace ndb
