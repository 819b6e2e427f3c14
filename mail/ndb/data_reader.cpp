// Reading blocks, data trees and subnode trees of NdbFile.
#include <algorithm>

#include "mail/ndb/block_encoding.h"
#include "mail/ndb/block_inflate.h"
#include "mail/ndb/ndb_file.h"

namespace ndb {
namespace {

constexpr uint8_t kBlockTypeData = 0x01;
constexpr uint8_t kBlockTypeSubnode = 0x02;

}  // namespace

Bytes NdbFile::ReadBlock(uint64_t bid) const {
  const BlockEntry* entry = FindBlock(bid);
  if (!entry) throw FormatError("missing block");
  const FormatLayout& layout = LayoutOf(header_.format);
  unsigned width = layout.width;
  uint64_t total = BlockFootprint(layout, entry->size);
  if (total > layout.maxBlockSize) throw FormatError("block larger than a block may be");
  Bytes bytes(total);
  if (!source_->ReadAt(entry->offset, bytes)) throw FormatError("block outside the file");
  const uint8_t* trailer = bytes.data() + total - layout.blockTrailerSize;
  uint64_t storedBid = LoadLe(trailer + (width == 8 ? 8 : 4), width);
  if (LoadLe(trailer, 2) != entry->size || (storedBid & ~uint64_t{1}) != entry->bid ||
      (layout.deflatedBlocks && LoadLe(trailer + 18, 2) != entry->inflatedSize)) {
    throw FormatError("block trailer does not match its entry");
  }
  bytes.resize(entry->size);
  if (!(entry->bid & kInternalBlockBit)) DecodeBlock(header_.encoding, entry->bid, bytes);
  if (layout.deflatedBlocks && entry->inflatedSize != entry->size) {
    return InflateBlock(bytes, entry->inflatedSize);
  }
  return bytes;
}

std::vector<Bytes> NdbFile::ReadDataBlocks(uint64_t bid) const {
  std::vector<Bytes> blocks;
  if (bid == 0) return blocks;
  uint64_t bytesLeft = source_->Size();
  CollectDataBlocks(bid, -1, blocks, bytesLeft);
  return blocks;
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
  if (!(bid & kInternalBlockBit)) return block.size();
  if (block.size() < 8 || block[0] != kBlockTypeData) throw FormatError("not a data tree block");
  uint64_t declared = LoadLe(&block[4], 4);
  if (declared > MaxValueSize()) throw FormatError("data tree larger than the file");
  return declared;
}

// `expectedLevel` is -1 at the top of a value, then the level the parent promised. A sound
// tree's blocks fit in the file once each: `bytesLeft` stops trees that repeat blocks.
void NdbFile::CollectDataBlocks(uint64_t bid, int expectedLevel, std::vector<Bytes>& out,
                                uint64_t& bytesLeft) const {
  Bytes block = ReadBlock(bid);
  uint64_t footprint = BlockFootprint(LayoutOf(header_.format), FindBlock(bid)->size);
  if (footprint > bytesLeft) throw FormatError("data tree repeats its blocks");
  bytesLeft -= footprint;
  if (!(bid & kInternalBlockBit)) {
    if (expectedLevel > 0) throw FormatError("data tree ends early");
    out.push_back(std::move(block));
    return;
  }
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
    CollectDataBlocks(LoadLe(&block[8 + i * width], width), level - 1, out, bytesLeft);
  }
  uint64_t total = 0;
  for (size_t i = first; i < out.size(); ++i) total += out[i].size();
  if (total != declared) throw FormatError("data tree size disagrees with its blocks");
}

uint64_t NdbFile::MaxValueSize() const {
  uint64_t size = source_->Size();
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
  size_t entrySize = (level == 0 ? 3 : 2) * width;
  if (headerSize + count * entrySize > block.size()) throw FormatError("subnode entries do not fit");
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
