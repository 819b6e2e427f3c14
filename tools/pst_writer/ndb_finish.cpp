// The node and block B-trees, the allocation maps and the header that close a PST file.
#include <algorithm>
#include <array>

#include "tools/pst_writer/ndb_writer.h"
#include "tools/pst_writer/pst_checksum.h"

namespace pstwriter {
namespace {

constexpr uint8_t kPageTypeBlockTree = 0x80;
constexpr uint8_t kPageTypeNodeTree = 0x81;
constexpr uint8_t kPageTypeFMap = 0x82;
constexpr uint8_t kPageTypePMap = 0x83;
constexpr uint8_t kPageTypeAMap = 0x84;
constexpr uint8_t kPageTypeFPMap = 0x85;
constexpr uint8_t kPageTypeDensityList = 0x86;
constexpr size_t kPageEntryBytes = 488;
constexpr size_t kIndexEntrySize = 24;
constexpr uint16_t kBlockReferenceCount = 2;

// A page body of 496 bytes with its trailer: map pages carry their own offset as identifier.
Bytes MakePage(Bytes body, uint8_t pageType, uint16_t signature, uint64_t bid) {
  body.resize(kPageSize - 16, 0);
  uint32_t crc = PstCrc(body.data(), body.size());
  AppendU8(body, pageType);
  AppendU8(body, pageType);
  AppendU16(body, signature);
  AppendU32(body, crc);
  AppendU64(body, bid);
  return body;
}

Bytes MakeBTreePage(const std::vector<Bytes>& entries, size_t first, size_t count, size_t entrySize,
                    uint8_t level) {
  Bytes body;
  for (size_t i = first; i < first + count; ++i) AppendBytes(body, entries[i]);
  body.resize(kPageEntryBytes, 0);
  AppendU8(body, static_cast<uint8_t>(count));
  AppendU8(body, static_cast<uint8_t>(kPageEntryBytes / entrySize));
  AppendU8(body, static_cast<uint8_t>(entrySize));
  AppendU8(body, level);
  AppendU32(body, 0);
  return body;
}

// Next free index for each node type, never below the values a fresh store starts from.
std::array<uint32_t, 32> NextNodeIndexes(const std::vector<NodeEntry>& nodes) {
  std::array<uint32_t, 32> next{};
  next.fill(0x400);
  next[0x03] = 0x4000;    // search folders
  next[0x04] = 0x10000;   // messages
  next[0x08] = 0x8000;    // associated messages
  for (const NodeEntry& node : nodes) {
    uint32_t& slot = next[node.nid & 0x1F];
    slot = std::max(slot, (node.nid >> 5) + 1);
  }
  return next;
}

}  // namespace

PageRef NdbWriter::WritePage(uint8_t pageType, Bytes body) {
  uint64_t offset = space_.Allocate(kPageSize, kPageSize);
  uint64_t bid = nextPageBid_++;
  file_.Write(offset, MakePage(std::move(body), pageType, BlockSignature(offset, bid), bid));
  return {bid, offset};
}

PageRef NdbWriter::WriteBTree(uint8_t pageType, std::vector<Bytes> entries, size_t entrySize) {
  uint8_t level = 0;
  if (entries.empty()) return WritePage(pageType, MakeBTreePage(entries, 0, 0, entrySize, 0));
  for (;;) {
    size_t capacity = kPageEntryBytes / entrySize;
    std::vector<Bytes> upper;
    for (size_t first = 0; first < entries.size(); first += capacity) {
      size_t count = std::min(capacity, entries.size() - first);
      PageRef page = WritePage(pageType, MakeBTreePage(entries, first, count, entrySize, level));
      Bytes index(entries[first].begin(), entries[first].begin() + 8);
      AppendU64(index, page.bid);
      AppendU64(index, page.offset);
      upper.push_back(std::move(index));
    }
    if (upper.size() == 1) {
      return {ReadLe(upper.front().data() + 8, 8), ReadLe(upper.front().data() + 16, 8)};
    }
    entries = std::move(upper);
    entrySize = kIndexEntrySize;
    ++level;
  }
}

void NdbWriter::Finish() {
  std::sort(nodes_.begin(), nodes_.end(),
            [](const NodeEntry& a, const NodeEntry& b) { return a.nid < b.nid; });
  std::vector<Bytes> nodeEntries;
  for (const NodeEntry& node : nodes_) {
    Bytes entry;
    AppendU64(entry, node.nid);
    AppendU64(entry, node.dataBid);
    AppendU64(entry, node.subnodeBid);
    AppendU32(entry, node.parentNid);
    AppendU32(entry, 0);
    nodeEntries.push_back(std::move(entry));
  }
  PageRef nodeRoot = WriteBTree(kPageTypeNodeTree, std::move(nodeEntries), 32);

  std::sort(blocks_.begin(), blocks_.end(),
            [](const BlockEntry& a, const BlockEntry& b) { return a.bid < b.bid; });
  std::vector<Bytes> blockEntries;
  for (const BlockEntry& block : blocks_) {
    Bytes entry;
    AppendU64(entry, block.bid);
    AppendU64(entry, block.offset);
    AppendU16(entry, block.size);
    AppendU16(entry, kBlockReferenceCount);
    AppendU32(entry, 0);
    blockEntries.push_back(std::move(entry));
  }
  PageRef blockRoot = WriteBTree(kPageTypeBlockTree, std::move(blockEntries), 24);

  WriteMapPages();
  WriteHeader(nodeRoot, blockRoot);
  file_.Finish(space_.FileEnd());
}

void NdbWriter::WriteMapPages() {
  Bytes densityList(8, 0);
  file_.Write(kDensityListOffset,
              MakePage(std::move(densityList), kPageTypeDensityList, 0, kDensityListOffset));
  for (uint64_t index = 0; index < space_.IntervalCount(); ++index) {
    uint64_t amap = MapPageOffset(index, MapPage::AMap);
    file_.Write(amap, MakePage(space_.AMapBits(index), kPageTypeAMap, 0, amap));
    if (uint64_t pmap = MapPageOffset(index, MapPage::PMap)) {
      file_.Write(pmap, MakePage(Bytes(496, 0xFF), kPageTypePMap, 0, pmap));
    }
    if (uint64_t fmap = MapPageOffset(index, MapPage::FMap)) {
      file_.Write(fmap, MakePage(Bytes(496, 0), kPageTypeFMap, 0, fmap));
    }
    if (uint64_t fpmap = MapPageOffset(index, MapPage::FPMap)) {
      file_.Write(fpmap, MakePage(Bytes(496, 0), kPageTypeFPMap, 0, fpmap));
    }
  }
}

void NdbWriter::WriteHeader(const PageRef& nodeRoot, const PageRef& blockRoot) {
  Bytes header;
  AppendBytes(header, ViewOf("!BDN"));
  AppendU32(header, 0);  // partial CRC, below
  AppendBytes(header, ViewOf("SM"));
  AppendU16(header, 23);  // Unicode
  AppendU16(header, 19);
  AppendU8(header, 1);
  AppendU8(header, 1);
  AppendU32(header, 0);
  AppendU32(header, 0);
  AppendU64(header, 0);  // bidUnused
  AppendU64(header, nextPageBid_);
  AppendU32(header, 1);  // dwUnique
  for (uint32_t next : NextNodeIndexes(nodes_)) AppendU32(header, next);
  AppendU64(header, 0);
  // ROOT
  AppendU32(header, 0);
  AppendU64(header, space_.FileEnd());
  AppendU64(header, IntervalStart(space_.IntervalCount() - 1));
  AppendU64(header, space_.FreeBytes());
  AppendU64(header, 0);
  AppendU64(header, nodeRoot.bid);
  AppendU64(header, nodeRoot.offset);
  AppendU64(header, blockRoot.bid);
  AppendU64(header, blockRoot.offset);
  AppendU8(header, 2);  // AMaps valid
  AppendU8(header, 0);
  AppendU16(header, 0);
  AppendU32(header, 0);  // dwAlign
  header.resize(header.size() + 256, 0xFF);  // deprecated free maps
  AppendU8(header, 0x80);
  AppendU8(header, 0);  // no encoding
  AppendU16(header, 0);
  AppendU64(header, nextBidCounter_ << 2);
  AppendU32(header, 0);  // full CRC, below
  header.resize(kHeaderSize, 0);
  PutLe(header.data() + 4, PstCrc(header.data() + 8, 471), 4);
  PutLe(header.data() + 524, PstCrc(header.data() + 8, 516), 4);
  file_.Write(0, header);
}

}  // namespace pstwriter
