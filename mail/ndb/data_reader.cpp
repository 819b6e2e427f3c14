// Reading blocks, data trees and subnode trees of NdbFile.
#include <algorithm>
#include <string_view>

#include "mail/ndb/block_encoding.h"
#include "mail/ndb/block_inflate.h"
#include "mail/ndb/ndb_file.h"
#include "mail/rtf/rtf_decompressor.h"

namespace ndb {

// Only layouts with deflated blocks inflate, and there only blocks whose inflated size differs
// from the stored one; an equal size marks a block kept as stored.
bool NdbFile::IsDeflated(const BlockEntry& entry) const {
  return LayoutOf(header_.format).deflatedBlocks && entry.inflatedSize != entry.size;
}

uint64_t NdbFile::DataBytesOf(const BlockEntry& entry) const {
  return IsDeflated(entry) ? entry.inflatedSize : entry.size;
}

// The bytes an entry's block takes in the file, ending with the trailer that FinishBlock reads
// from the last blockTrailerSize bytes.
uint64_t NdbFile::Footprint(const BlockEntry& entry) const {
  return BlockFootprint(LayoutOf(header_.format), entry.size);
}

namespace {

// A trailer whose other fields were damaged still proves its block's data whole when its
// check value matches them. Zeroed data and trailer match as well, so a zero check proves
// nothing.
bool TrailerCheckHolds(std::span<const uint8_t> data, const uint8_t* trailer, unsigned width) {
  // The check value sits 4 bytes into a 64-bit trailer and 8 bytes into a 32-bit one.
  const auto check = static_cast<uint32_t>(LoadLe(trailer + (width == 8 ? 4 : 8), 4));
  const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
  return check != 0 && brantic::CompressedRtfCrc(bytes) == check;
}

}  // namespace

std::span<const uint8_t> NdbFile::FinishBlock(const BlockEntry& entry, std::span<uint8_t> stored,
                                              Bytes& inflated) const {
  const FormatLayout& layout = LayoutOf(header_.format);
  unsigned width = layout.width;
  const uint8_t* trailer = stored.data() + stored.size() - layout.blockTrailerSize;
  uint64_t storedBid = LoadLe(trailer + (width == 8 ? 8 : 4), width);
  std::span<uint8_t> data = stored.first(entry.size);
  // The size at trailer offset 0, the bid with its lowest bit ignored and, in deflating layouts,
  // the inflated size at offset 18 must match the entry; a mismatch is forgiven only when the
  // check value holds over the data.
  if ((LoadLe(trailer, 2) != entry.size || (storedBid & ~uint64_t{1}) != entry.bid ||
       (layout.deflatedBlocks && LoadLe(trailer + 18, 2) != entry.inflatedSize)) &&
      !TrailerCheckHolds(data, trailer, width)) {
    throw FormatError("block trailer does not match its entry");
  }
  // Decoding works in place and comes before inflating, so a deflated leaf inflates from its
  // decoded bytes; internal blocks stay as stored.
  if (!(entry.bid & kInternalBlockBit)) DecodeBlock(header_.encoding, entry.bid, data);
  if (!IsDeflated(entry)) return data;
  // The inflated bytes live in the caller's buffer so the returned span outlives this call;
  // otherwise the span points into `stored`.
  inflated = InflateBlock(data, entry.inflatedSize);
  return inflated;
}

Bytes NdbFile::ReadBlock(uint64_t bid) const {
  const std::optional<BlockEntry> entry = FindBlock(bid);
  if (!entry) throw FormatError("missing block");
  return ReadFoundBlock(*entry);
}

Bytes NdbFile::ReadFoundBlock(const BlockEntry& entry) const {
  Bytes bytes;
  ReadFoundBlock(entry, bytes);
  return bytes;
}

void NdbFile::ReadFoundBlock(const BlockEntry& entry, Bytes& bytes) const {
  uint64_t total = Footprint(entry);
  // Checked before resizing, so a damaged entry cannot ask for a buffer beyond the largest block.
  if (total > LayoutOf(header_.format).maxBlockSize) throw FormatError("block larger than a block may be");
  bytes.resize(total);
  if (!source_->ReadAt(entry.offset, bytes)) throw FormatError("block outside the file");
  Bytes inflated;
  FinishBlock(entry, bytes, inflated);
  if (IsDeflated(entry)) {
    bytes.swap(inflated);
    return;
  }
  // Drops the trailer after the data: a 100-byte block keeps its first 100 bytes.
  bytes.resize(entry.size);
}

std::vector<Bytes> NdbFile::ReadDataBlocks(uint64_t bid) const {
  std::vector<Bytes> blocks;
  std::vector<BlockEntry> leaves;
  ReadDataBlocks(bid, blocks, leaves);
  return blocks;
}

void NdbFile::ReadDataBlocks(uint64_t bid, std::vector<Bytes>& blocks, std::vector<BlockEntry>& leaves) const {
  leaves.clear();
  // A bid of 0 names no data. The file size is a budget that CollectDataLeaves spends one
  // footprint per block, so a tree that repeats its blocks runs out and throws.
  if (bid != 0) {
    uint64_t bytesLeft = source_->Size();
    CollectDataLeaves(bid, -1, leaves, bytesLeft);
  }
  blocks.resize(leaves.size());
  for (size_t i = 0; i < leaves.size(); ++i) ReadFoundBlock(leaves[i], blocks[i]);
}

std::vector<BlockEntry> NdbFile::DataLeaves(uint64_t bid) const {
  std::vector<BlockEntry> leaves;
  uint64_t bytesLeft = source_->Size();
  if (bid != 0) CollectDataLeaves(bid, -1, leaves, bytesLeft);
  return leaves;
}

Bytes NdbFile::ReadData(uint64_t bid) const {
  std::vector<Bytes> blocks = ReadDataBlocks(bid);
  if (blocks.empty()) return {};
  if (blocks.size() == 1) return std::move(blocks.front());
  Bytes joined;
  for (const Bytes& block : blocks) joined.insert(joined.end(), block.begin(), block.end());
  return joined;
}

uint64_t NdbFile::DataSize(uint64_t bid) const {
  if (bid == 0) return 0;
  Bytes block = ReadBlock(bid);
  // Only the root block is read: a leaf's size is its data's, and an inner block's size is the
  // total it declares in bytes 4 to 7.
  if (!(bid & kInternalBlockBit)) return block.size();
  if (block.size() < 8 || block[0] != kBlockTypeData) throw FormatError("not a data tree block");
  uint64_t declared = LoadLe(&block[4], 4);
  if (declared > MaxValueSize()) throw FormatError("data tree larger than the file");
  return declared;
}

uint64_t NdbFile::MaxValueSize() const {
  uint64_t size = source_->Size();
  // In deflating layouts each stored byte may inflate to at most kLargestInflation bytes, so a
  // 1,000-byte file allows values of up to 1,032,000 bytes.
  return LayoutOf(header_.format).deflatedBlocks ? size * kLargestInflation : size;
}

std::vector<SubnodeEntry> NdbFile::ReadSubnodes(uint64_t bid) const {
  std::vector<SubnodeEntry> entries;
  if (bid != 0) CollectSubnodes(bid, -1, entries);
  return entries;
}

void NdbFile::CollectSubnodes(uint64_t bid, int expectedLevel, std::vector<SubnodeEntry>& out) const {
  Bytes block = ReadBlock(bid);
  unsigned width = Width();
  size_t headerSize = width == 8 ? 8 : 4;
  if (block.size() < headerSize || block[0] != kBlockTypeSubnode) {
    throw FormatError("not a subnode block");
  }
  int level = block[1];
  size_t count = LoadLe(&block[2], 2);
  if (level > 1 || (expectedLevel >= 0 && level != expectedLevel)) {
    throw FormatError("subnode tree levels disagree");
  }
  // Level 0 entries hold three width-sized fields (the id in the low 4 bytes, then two bids), and
  // level 1 entries hold two, with the child bid second; with width 8, five leaf entries need 8 +
  // 5 × 24 = 128 bytes.
  size_t entrySize = (level == 0 ? 3 : 2) * width;
  if (headerSize + count * entrySize > block.size()) throw FormatError("subnode entries do not fit");
  if (level == 0) out.reserve(out.size() + count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* entry = block.data() + headerSize + i * entrySize;
    if (level == 1) {
      CollectSubnodes(LoadLe(entry + width, width), 0, out);
    } else {
      out.push_back({static_cast<uint32_t>(LoadLe(entry, 4)), LoadLe(entry + width, width),
                     LoadLe(entry + 2 * width, width)});
    }
  }
}

}  // namespace ndb
