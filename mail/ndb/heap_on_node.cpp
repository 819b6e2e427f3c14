// Heap items and the B-tree on the heap.
#include "mail/ndb/property_context.h"

#include <algorithm>

namespace ndb {
namespace {

// The first byte of a B-tree-on-heap header item; both tree readers refuse a header with any
// other.
constexpr uint8_t kClientSignatureBTree = 0xB5;
constexpr unsigned kMaxIndexLevels = 8;

}  // namespace

// Takes blocks already in memory, so Block never reads a file and the walk budget is their actual
// byte total.
HeapOnNode::HeapOnNode(std::vector<Bytes> blocks) : blocks_(std::move(blocks)) {
  ReadHeader();
  for (const Bytes& block : blocks_) totalBytes_ += block.size();
}

// Reads only the first data leaf now, so ReadHeader can check the heap signature at once; the
// other slots stay empty until Block asks for them.
HeapOnNode::HeapOnNode(const NdbFile& file, uint64_t dataBid) : file_(&file), leaves_(file.DataLeaves(dataBid)) {
  blocks_.resize(leaves_.size());
  if (!leaves_.empty()) blocks_.front() = file.ReadDataLeaf(leaves_.front());
  ReadHeader();
  // What the blocks may hold at most, for the tree walks' budget.
  totalBytes_ = leaves_.size() * LayoutOf(file.Header().format).maxBlockSize;
}

// The header needs at least 12 bytes of block 0: byte 2 is the heap signature, byte 3 the client
// signature and bytes 4 to 7 the little-endian user root id.
void HeapOnNode::ReadHeader() {
  if (blocks_.empty() || blocks_.front().size() < 12 || blocks_.front()[2] != kHeapSignature) {
    throw FormatError("node data are not a heap");
  }
  clientSignature_ = blocks_.front()[3];
  userRoot_ = static_cast<uint32_t>(LoadLe(&blocks_.front()[4], 4));
}

// Loads a lazily kept leaf on first use and keeps it in blocks_. Block 0 was read by the
// constructor, and an in-memory heap has no file_, so neither reads here.
const Bytes& HeapOnNode::Block(size_t index) const {
  Bytes& block = blocks_[index];
  if (file_ && block.empty() && index > 0) block = file_->ReadDataLeaf(leaves_[index]);
  return block;
}

// Id 0 means no item and yields an empty span. Otherwise the low 5 bits must be zero, bits 5 to 15
// give the 1-based item index and the rest give the block: 0x00010040 is item 2 of block 1.
std::span<const uint8_t> HeapOnNode::Item(uint32_t hid) const {
  if (hid == 0) return {};
  size_t index = (hid >> 5) & 0x7FF;
  size_t blockIndex = hid >> 16;
  if ((hid & 0x1F) != 0 || index == 0 || blockIndex >= blocks_.size()) {
    throw FormatError("heap item id out of range");
  }
  const Bytes& block = Block(blockIndex);
  if (block.size() < 2) throw FormatError("heap page too small");
  // The block's first two bytes locate its page map: an allocation count at map, then from map + 4
  // a table of allocations + 1 offsets. Item i spans offsets[i-1] to offsets[i], which must end
  // before the map.
  size_t map = LoadLe(block.data(), 2);
  if (map + 4 > block.size()) throw FormatError("heap page map outside its block");
  size_t allocations = LoadLe(&block[map], 2);
  if (index > allocations || map + 4 + (allocations + 1) * 2 > block.size()) {
    throw FormatError("heap item outside its page map");
  }
  size_t begin = LoadLe(&block[map + 4 + (index - 1) * 2], 2);
  size_t end = LoadLe(&block[map + 4 + index * 2], 2);
  if (begin > end || end > map) throw FormatError("heap item outside its page");
  return std::span<const uint8_t>(block).subspan(begin, end - begin);
}

namespace {

// A sound tree visits each heap item once: `bytesLeft` stops trees that repeat items.
void CollectRecords(const HeapOnNode& heap, uint32_t hid, unsigned level, size_t keySize,
                    size_t dataSize, std::vector<std::span<const uint8_t>>& out,
                    size_t& bytesLeft) {
  std::span<const uint8_t> item = heap.Item(hid);
  // Every item costs its size plus one, so even empty items spend the budget. A tree that loops or
  // shares subtrees exhausts it and throws instead of recursing without end.
  if (item.size() + 1 > bytesLeft) throw FormatError("heap B-tree repeats its items");
  bytesLeft -= item.size() + 1;
  // Inner entries pair a key with a 4-byte child id, and leaf entries pair a key with dataSize
  // bytes: with 4-byte keys and 8-byte data, a 24-byte leaf holds three records.
  size_t entrySize = keySize + (level > 0 ? 4 : dataSize);
  if (item.size() % entrySize != 0) throw FormatError("heap B-tree entries do not fit");
  if (level == 0 && out.empty()) out.reserve(item.size() / entrySize);  // a one-leaf tree's records
  for (size_t at = 0; at < item.size(); at += entrySize) {
    std::span<const uint8_t> entry = item.subspan(at, entrySize);
    if (level > 0) {
      CollectRecords(heap, static_cast<uint32_t>(LoadLe(&entry[keySize], 4)), level - 1, keySize,
                     dataSize, out, bytesLeft);
    } else {
      out.push_back(entry);
    }
  }
}

// Whether one of `ranges`, ordered and apart, meets [low, high].
bool RangesMeet(std::span<const NdbFile::LostNodeRange> ranges, uint64_t low, uint64_t high) {
  // Finds the first range not wholly below low. With ranges [5,9] and [20,30], low 10 and high 19
  // finds [20,30], which starts after 19, so nothing meets.
  const auto first = std::partition_point(ranges.begin(), ranges.end(),
                                          [low](const NdbFile::LostNodeRange& range) { return range.last < low; });
  return first != ranges.end() && first->first <= high;
}

// CollectRecords for the keys in `ranges` alone: a child holds the keys from its own up to the
// next child's. The levels fall by one per step, so the walk ends.
void CollectRecordsIn(const HeapOnNode& heap, uint32_t hid, unsigned level, size_t keySize, size_t dataSize,
                      std::span<const NdbFile::LostNodeRange> ranges, uint64_t low, uint64_t high,
                      std::vector<std::span<const uint8_t>>& out, size_t& bytesLeft) {
  std::span<const uint8_t> item = heap.Item(hid);
  if (item.size() + 1 > bytesLeft) throw FormatError("heap B-tree repeats its items");
  bytesLeft -= item.size() + 1;
  const size_t entrySize = keySize + (level > 0 ? 4 : dataSize);
  if (item.size() % entrySize != 0) throw FormatError("heap B-tree entries do not fit");
  for (size_t at = 0; at < item.size(); at += entrySize) {
    std::span<const uint8_t> entry = item.subspan(at, entrySize);
    const uint64_t key = LoadLe(entry.data(), static_cast<unsigned>(keySize));
    if (level == 0) {
      if (RangesMeet(ranges, key, key)) out.push_back(entry);
      continue;
    }
    // The first entry inherits the parent's low bound, and each child ends one below the next key;
    // max keeps a next key of 0 from wrapping. Keys 10 and 40 under [0, MAX] give children [0,39]
    // and [40, MAX].
    const uint64_t childLow = at == 0 ? low : key;
    const uint64_t childHigh = at + entrySize < item.size()
                                   ? std::max<uint64_t>(LoadLe(&item[at + entrySize], static_cast<unsigned>(keySize)), 1) - 1
                                   : high;
    // Skips children whose bounds are inverted by unordered keys and children no range reaches, so
    // only pages that can hold wanted keys are read.
    if (childLow <= childHigh && RangesMeet(ranges, childLow, childHigh)) {
      CollectRecordsIn(heap, static_cast<uint32_t>(LoadLe(&entry[keySize], 4)), level - 1, keySize, dataSize, ranges,
                       childLow, childHigh, out, bytesLeft);
    }
  }
}

}  // namespace

std::vector<std::span<const uint8_t>> ReadHeapBTreeIn(const HeapOnNode& heap, uint32_t headerHid, size_t keySize,
                                                      size_t dataSize,
                                                      std::span<const NdbFile::LostNodeRange> ranges) {
  std::vector<std::span<const uint8_t>> records;
  std::span<const uint8_t> header = heap.Item(headerHid);
  // The header item holds signature, key size, data size and level count, then the 4-byte root id.
  // Keys above 8 bytes would not fit the uint64_t compared against the ranges.
  if (header.size() < 8 || header[0] != kClientSignatureBTree || header[1] != keySize ||
      header[2] != dataSize || header[3] > kMaxIndexLevels || keySize > 8) {
    throw FormatError("not the expected heap B-tree");
  }
  const uint32_t root = static_cast<uint32_t>(LoadLe(&header[4], 4));
  size_t bytesLeft = heap.TotalBytes();
  if (root != 0) CollectRecordsIn(heap, root, header[3], keySize, dataSize, ranges, 0, UINT64_MAX, records, bytesLeft);
  return records;
}

std::vector<std::span<const uint8_t>> ReadHeapBTree(const HeapOnNode& heap, uint32_t headerHid,
                                                    size_t keySize, size_t dataSize) {
  std::vector<std::span<const uint8_t>> records;
  ReadHeapBTree(heap, headerHid, keySize, dataSize, records);
  return records;
}

void ReadHeapBTree(const HeapOnNode& heap, uint32_t headerHid, size_t keySize, size_t dataSize,
                   std::vector<std::span<const uint8_t>>& records) {
  // The vector is cleared rather than replaced, so a caller that reuses it keeps its capacity.
  records.clear();
  std::span<const uint8_t> header = heap.Item(headerHid);
  if (header.size() < 8 || header[0] != kClientSignatureBTree || header[1] != keySize ||
      header[2] != dataSize || header[3] > kMaxIndexLevels) {
    throw FormatError("not the expected heap B-tree");
  }
  uint32_t root = static_cast<uint32_t>(LoadLe(&header[4], 4));
  size_t bytesLeft = heap.TotalBytes();
  if (root != 0) CollectRecords(heap, root, header[3], keySize, dataSize, records, bytesLeft);
}

}  // namespace ndb
