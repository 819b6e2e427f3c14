// Data blocks, block trees and subnode trees of NdbWriter.
#include <algorithm>

#include "tools/pst_writer/ndb_writer.h"
#include "tools/pst_writer/pst_checksum.h"
#include "tools/pst_writer/write_error.h"

namespace pstwriter {
namespace {

constexpr size_t kIdsPerXBlock = (kMaxBlockData - 8) / 8;
constexpr size_t kSubnodeLeafEntries = (kMaxBlockData - 8) / 24;
constexpr size_t kSubnodeIndexEntries = (kMaxBlockData - 8) / 16;
constexpr uint8_t kBlockTypeXBlock = 0x01;
constexpr uint8_t kBlockTypeSubnode = 0x02;

constexpr size_t kEntriesPerRun = 8192;
constexpr uint16_t kBlockReferenceCount = 2;

}  // namespace

// The sorters are handed work_ while they are built, so work_ must stay declared ahead of nodes_
// and blocks_ in the class. Members are built in declaration order, so reordering them would pass
// the sorters a work file that does not exist yet.
NdbWriter::NdbWriter(const std::filesystem::path& path)
    : file_(path), work_(path.parent_path()), nodes_(work_, kEntriesPerRun), blocks_(work_, kEntriesPerRun) {
  // Next free index for each node type, never below the values a fresh store starts from.
  nextNodeIndexes_.fill(0x400);
  nextNodeIndexes_[0x03] = 0x4000;   // search folders
  nextNodeIndexes_[0x04] = 0x10000;  // messages
  nextNodeIndexes_[0x08] = 0x8000;   // associated messages
}

// The low five bits of a nid select one of the 32 per-type counters, and the bits above them are
// the index. For example, nid 0x200024 has type 0x04 and index 0x10001, which raises that counter
// from 0x10000 to 0x10002. The header written later then never offers an index already in use.
void NdbWriter::AddNode(const NodeEntry& node) {
  uint32_t& next = nextNodeIndexes_[node.nid & 0x1F];
  next = std::max(next, (node.nid >> 5) + 1);
  // Each node record is 32 bytes: nid, data bid and subnode bid at 8 bytes each, then the parent
  // nid in 4 bytes and 4 zero bytes. WriteBTree sorts and keys the records on their first 8 bytes,
  // so the nid must stay first.
  SpilledSort<32>::Record entry{};
  PutLe(entry.data(), node.nid, 8);
  PutLe(entry.data() + 8, node.dataBid, 8);
  PutLe(entry.data() + 16, node.subnodeBid, 8);
  PutLe(entry.data() + 24, node.parentNid, 4);
  nodes_.Add(entry);
}

uint64_t NdbWriter::NextBid(bool internal) {
  // The counter is shifted past two low bits, bit 1 marks an internal block and bit 0 stays clear.
  // A counter of 1 gives bid 4, or 6 when internal. The header stores the next value in the same
  // shifted form.
  uint64_t bid = (nextBidCounter_++ << 2) | (internal ? 2 : 0);
  return bid;
}

uint64_t NdbWriter::WriteBlock(ByteView data, bool internal) {
  if (data.size() > kMaxBlockData) throw PstWriteError("internal error: block too large");
  uint64_t bid = NextBid(internal);
  // Data plus trailer is rounded up to whole allocation units. The padding lies between the data
  // and the trailer, because the trailer always occupies the block's last 16 bytes.
  uint64_t total = (data.size() + kBlockTrailerSize + kAllocationUnit - 1) / kAllocationUnit *
                   kAllocationUnit;
  uint64_t offset = space_.Allocate(total, kAllocationUnit);
  Bytes block(total, 0);
  std::copy(data.begin(), data.end(), block.begin());
  uint8_t* trailer = block.data() + total - kBlockTrailerSize;
  PutLe(trailer, data.size(), 2);
  PutLe(trailer + 2, BlockSignature(offset, bid), 2);
  // The CRC covers only the data bytes, not the padding or the trailer.
  PutLe(trailer + 4, PstCrc(data.data(), data.size()), 4);
  PutLe(trailer + 8, bid, 8);
  file_.Write(offset, block);
  SpilledSort<24>::Record entry{};
  PutLe(entry.data(), bid, 8);
  PutLe(entry.data() + 8, offset, 8);
  PutLe(entry.data() + 16, data.size(), 2);
  // Every block index entry records the bid, the file offset, the unpadded data size and a fixed
  // reference count.
  PutLe(entry.data() + 18, kBlockReferenceCount, 2);
  blocks_.Add(entry);
  return bid;
}

uint64_t NdbWriter::WriteStream(ByteView data) {
  // Data that fits in one block gets a plain block bid with no XBLOCK, and empty data still writes
  // one zero-length block. For example, 20000 bytes become blocks of 8176, 8176 and 3648 bytes
  // under a single XBLOCK.
  if (data.size() <= kMaxBlockData) return WriteBlock(data);
  std::vector<uint64_t> bids;
  std::vector<uint64_t> sizes;
  for (size_t at = 0; at < data.size(); at += kMaxBlockData) {
    size_t size = std::min(kMaxBlockData, data.size() - at);
    bids.push_back(WriteBlock(data.subspan(at, size)));
    sizes.push_back(size);
  }
  return WriteBlockTree(std::move(bids), std::move(sizes));
}

uint64_t NdbWriter::WriteBlocks(const std::vector<Bytes>& blocks) {
  return WriteBlocks(blocks.size(), [&blocks](size_t index) { return blocks[index]; });
}

uint64_t NdbWriter::WriteBlocks(size_t count, const std::function<Bytes(size_t)>& blockAt) {
  // A single block is returned as is, with no tree above it. The blocks are never split, so each
  // one must already fit kMaxBlockData or WriteBlock throws.
  if (count == 1) return WriteBlock(blockAt(0));
  std::vector<uint64_t> bids;
  std::vector<uint64_t> sizes;
  for (size_t index = 0; index < count; ++index) {
    Bytes block = blockAt(index);
    bids.push_back(WriteBlock(block));
    sizes.push_back(block.size());
  }
  return WriteBlockTree(std::move(bids), std::move(sizes));
}

// One XBLOCK over up to 1021 data blocks; an XXBLOCK over XBLOCKs beyond that.
uint64_t NdbWriter::WriteBlockTree(std::vector<uint64_t> bids, std::vector<uint64_t> sizes) {
  // Level 1 packs up to 1021 data bids into each XBLOCK, and a lone XBLOCK becomes the root.
  // Otherwise level 2 packs those XBLOCKs into XXBLOCKs, using their byte totals as sizes. For
  // example, 1500 data blocks give XBLOCKs of 1021 and 479 entries under one XXBLOCK, and more
  // than 1021 XBLOCKs throws.
  for (uint8_t level = 1;; ++level) {
    std::vector<uint64_t> upperBids;
    std::vector<uint64_t> upperSizes;
    for (size_t first = 0; first < bids.size(); first += kIdsPerXBlock) {
      size_t count = std::min(kIdsPerXBlock, bids.size() - first);
      uint64_t total = 0;
      for (size_t i = first; i < first + count; ++i) total += sizes[i];
      // The byte total in the block header is 32 bits wide, and it is checked at every level.
      if (total > 0xFFFFFFFFu) throw PstWriteError("a single value is larger than 4 GiB");
      Bytes xblock;
      AppendU8(xblock, kBlockTypeXBlock);
      AppendU8(xblock, level);
      AppendU16(xblock, static_cast<uint16_t>(count));
      AppendU32(xblock, static_cast<uint32_t>(total));
      for (size_t i = first; i < first + count; ++i) AppendU64(xblock, bids[i]);
      upperBids.push_back(WriteBlock(xblock, true));
      upperSizes.push_back(total);
    }
    if (upperBids.size() == 1) return upperBids.front();
    if (level == 2) throw PstWriteError("a single value is too large for a PST file");
    bids = std::move(upperBids);
    sizes = std::move(upperSizes);
  }
}

uint64_t NdbWriter::WriteSubnodeTree(std::vector<SubnodeEntry> entries) {
  if (entries.empty()) return 0;
  // Leaves are cut in nid order and the index block keys each leaf by its first nid, so the
  // entries must be sorted before cutting.
  std::sort(entries.begin(), entries.end(),
            [](const SubnodeEntry& a, const SubnodeEntry& b) { return a.nid < b.nid; });
  std::vector<std::pair<uint32_t, uint64_t>> leaves;  // first nid, block
  // Each leaf holds up to 340 entries of 24 bytes. More than one leaf adds a single index level of
  // up to 510 leaves, which caps a node at 173400 subnodes.
  for (size_t first = 0; first < entries.size(); first += kSubnodeLeafEntries) {
    size_t count = std::min(kSubnodeLeafEntries, entries.size() - first);
    Bytes block;
    AppendU8(block, kBlockTypeSubnode);
    AppendU8(block, 0);
    AppendU16(block, static_cast<uint16_t>(count));
    AppendU32(block, 0);
    for (size_t i = first; i < first + count; ++i) {
      AppendU64(block, entries[i].nid);
      AppendU64(block, entries[i].dataBid);
      AppendU64(block, entries[i].subnodeBid);
    }
    leaves.emplace_back(entries[first].nid, WriteBlock(block, true));
  }
  if (leaves.size() == 1) return leaves.front().second;
  if (leaves.size() > kSubnodeIndexEntries) throw PstWriteError("too many subnodes in one node");
  Bytes index;
  AppendU8(index, kBlockTypeSubnode);
  AppendU8(index, 1);
  AppendU16(index, static_cast<uint16_t>(leaves.size()));
  AppendU32(index, 0);
  for (const auto& [nid, bid] : leaves) {
    AppendU64(index, nid);
    AppendU64(index, bid);
  }
  return WriteBlock(index, true);
}

}  // namespace pstwriter
