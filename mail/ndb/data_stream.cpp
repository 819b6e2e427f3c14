// Streaming a value's data blocks of NdbFile, and many blocks of the file, in runs of adjacent
// blocks.
#include <algorithm>
#include <array>

#include "mail/ndb/block_encoding.h"
#include "mail/ndb/ndb_file.h"
#include "mail/ndb/run_cached_source.h"

namespace ndb {

// Only the tree's inner blocks are read; the leaves' sizes come from their entries and are
// checked again when the leaves are read.
void NdbFile::CollectDataLeaves(uint64_t bid, int expectedLevel, std::vector<BlockEntry>& out,
                                uint64_t& bytesLeft) const {
  const std::optional<BlockEntry> entry = FindBlock(bid);
  if (!entry) throw FormatError("missing block");
  uint64_t footprint = Footprint(*entry);
  if (footprint > bytesLeft) throw FormatError("data tree repeats its blocks");
  bytesLeft -= footprint;
  if (!(bid & kInternalBlockBit)) {
    if (expectedLevel > 0) throw FormatError("data tree ends early");
    out.push_back(*entry);
    return;
  }
  Bytes block = ReadFoundBlock(*entry);
  if (block.size() < 8 || block[0] != kBlockTypeData) throw FormatError("not a data tree block");
  int level = block[1];
  size_t count = LoadLe(&block[2], 2);
  uint64_t declared = LoadLe(&block[4], 4);
  unsigned width = Width();
  if (level < 1 || level > 2 || (expectedLevel >= 0 && level != expectedLevel)) {
    throw FormatError("data tree levels disagree");
  }
  if (8 + count * width > block.size()) throw FormatError("data tree entries do not fit");
  if (declared > MaxValueSize()) throw FormatError("data tree larger than the file");
  size_t first = out.size();
  for (size_t i = 0; i < count; ++i) {
    CollectDataLeaves(LoadLe(&block[8 + i * width], width), level - 1, out, bytesLeft);
  }
  uint64_t total = 0;
  for (size_t i = first; i < out.size(); ++i) total += DataBytesOf(out[i]);
  if (total != declared) throw FormatError("data tree size disagrees with its blocks");
}

uint64_t NdbFile::StreamData(uint64_t bid, const DataConsumer& consume) const {
  if (bid == 0) return 0;
  std::vector<BlockEntry> leaves;
  uint64_t bytesLeft = source_->Size();
  CollectDataLeaves(bid, -1, leaves, bytesLeft);
  uint64_t maxBlockSize = LayoutOf(header_.format).maxBlockSize;
  Bytes run;
  Bytes inflated;
  uint64_t handed = 0;
  size_t next = 0;
  while (next < leaves.size()) {
    // The run: leaves that lie one behind the other in the file.
    size_t end = next;
    uint64_t runBytes = 0;
    while (end < leaves.size()) {
      const BlockEntry& leaf = leaves[end];
      uint64_t footprint = Footprint(leaf);
      if (footprint > maxBlockSize) throw FormatError("block larger than a block may be");
      bool adjacent = end == next || leaf.offset == leaves[end - 1].offset + Footprint(leaves[end - 1]);
      if (!adjacent || (end > next && runBytes + footprint > kDataRunBytes)) break;
      runBytes += footprint;
      ++end;
    }
    run.resize(static_cast<size_t>(runBytes));
    if (!source_->ReadAt(leaves[next].offset, run)) throw FormatError("block outside the file");
    size_t at = 0;
    for (size_t i = next; i < end; ++i) {
      const BlockEntry& leaf = leaves[i];
      std::span<uint8_t> stored(run.data() + at, Footprint(leaf));
      std::span<const uint8_t> data = FinishBlock(leaf, stored, inflated);
      consume(data);
      handed += data.size();
      at += stored.size();
    }
    next = end;
  }
  return handed;
}

void NdbFile::ReadBlocksInFileOrder(std::span<const BlockEntry> blocks, std::span<const uint32_t> order,
                                    const BlockConsumer& consume, const BlocksAlongside* alongside) const {
  const uint64_t maxBlockSize = LayoutOf(header_.format).maxBlockSize;
  // Straight from the file: cached runs would read the bytes between the blocks as well.
  const ByteSource& file = runs_ ? runs_->Inner() : *source_;
  Bytes run;
  Bytes inflated;
  Bytes whole;
  size_t next = 0;
  size_t nextAlongside = 0;
  while (next < order.size()) {
    // The run: the blocks from `next` on, each less than kBlockGapBytes behind the one before
    // and apart from it, within kDataRunBytes of the first.
    const uint64_t start = blocks[order[next]].offset;
    uint64_t runEnd = start;
    size_t end = next;
    for (; end < order.size(); ++end) {
      const BlockEntry& entry = blocks[order[end]];
      const uint64_t footprint = Footprint(entry);
      const bool inFile = footprint <= file.Size() && entry.offset <= file.Size() - footprint;
      if (footprint > maxBlockSize || entry.offset < runEnd || !inFile) break;
      if (end > next && (entry.offset - runEnd >= kBlockGapBytes || entry.offset + footprint - start > kDataRunBytes)) {
        break;
      }
      runEnd = entry.offset + footprint;
    }
    if (end == next) {
      // A block that cannot lie in the file where its entry says.
      ++next;
      continue;
    }
    run.resize(static_cast<size_t>(runEnd - start));
    if (file.ReadAt(start, run)) {
      // Before the run's own blocks are decoded in place.
      if (alongside) HandBlocksAlongside(blocks, *alongside, start, run, nextAlongside, whole, inflated);
      for (size_t i = next; i < end; ++i) {
        const BlockEntry& entry = blocks[order[i]];
        const std::span<uint8_t> stored(run.data() + (entry.offset - start), Footprint(entry));
        try {
          consume(order[i], FinishBlock(entry, stored, inflated));
        } catch (const FormatError&) {
        }
      }
    }
    next = end;
  }
}

void NdbFile::HandBlocksAlongside(std::span<const BlockEntry> blocks, const BlocksAlongside& alongside,
                                  uint64_t start, std::span<const uint8_t> run, size_t& next, Bytes& whole,
                                  Bytes& inflated) const {
  const uint64_t maxBlockSize = LayoutOf(header_.format).maxBlockSize;
  const uint64_t end = start + run.size();
  for (; next < alongside.order.size() && blocks[alongside.order[next]].offset < end; ++next) {
    const uint32_t at = alongside.order[next];
    const BlockEntry& entry = blocks[at];
    const uint64_t footprint = Footprint(entry);
    const bool held = entry.offset >= start && footprint <= end - entry.offset;
    if (!held || footprint > maxBlockSize || IsDeflated(entry)) continue;
    const std::span<const uint8_t> stored = run.subspan(entry.offset - start, footprint);
    std::array<uint8_t, kBlockHeadBytes> head{};
    const std::span<uint8_t> headBytes(head.data(), std::min<size_t>(entry.size, head.size()));
    std::copy_n(stored.begin(), headBytes.size(), headBytes.begin());
    if (!(entry.bid & kInternalBlockBit)) DecodeBlock(header_.encoding, entry.bid, headBytes);
    if (!alongside.wanted(at, headBytes)) continue;
    // A damaged file's blocks may overlap: the run itself stays as read.
    whole.assign(stored.begin(), stored.end());
    try {
      alongside.consume(at, FinishBlock(entry, whole, inflated));
    } catch (const FormatError&) {
    }
  }
}

}  // namespace ndb
