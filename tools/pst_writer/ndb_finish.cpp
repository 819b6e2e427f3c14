// The node and block B-trees, the allocation maps and the header that close a PST file.
#include <utility>
#include <vector>

#include "tools/pst_writer/ndb_writer.h"
#include "tools/pst_writer/pst_checksum.h"

namespace pstwriter {
namespace {

// The page types of the trailer follow. The page trailer repeats the type byte twice.
constexpr uint8_t kPageTypeBlockTree = 0x80;
constexpr uint8_t kPageTypeNodeTree = 0x81;
constexpr uint8_t kPageTypeFMap = 0x82;
constexpr uint8_t kPageTypePMap = 0x83;
constexpr uint8_t kPageTypeAMap = 0x84;
constexpr uint8_t kPageTypeFPMap = 0x85;
constexpr uint8_t kPageTypeDensityList = 0x86;
// The entries area of a B-tree page, followed by 8 bytes of count, capacity, entry size, level and
// padding, fills the 496-byte body that MakePage expects.
constexpr size_t kPageEntryBytes = 488;
// An index entry holds a child's first key, page bid and page offset, each 8 bytes.
constexpr size_t kIndexEntrySize = 24;

// A page body of 496 bytes with its trailer: map pages carry their own offset as identifier.
Bytes MakePage(Bytes body, uint8_t pageType, uint16_t signature, uint64_t bid) {
  body.resize(kPageSize - 16, 0);
  // The CRC covers the zero-padded body and is taken before the 16-byte trailer is appended.
  uint32_t crc = PstCrc(body.data(), body.size());
  AppendU8(body, pageType);
  AppendU8(body, pageType);
  AppendU16(body, signature);
  AppendU32(body, crc);
  AppendU64(body, bid);
  return body;
}

// A B-tree page of `count` entries (already in `body`) of `entrySize` bytes at `level`.
Bytes MakeBTreePage(Bytes body, size_t count, size_t entrySize, uint8_t level) {
  body.resize(kPageEntryBytes, 0);
  AppendU8(body, static_cast<uint8_t>(count));
  // The capacity is 488 divided by the entry size: 15 for 32-byte node records and 20 for 24-byte
  // block or index entries.
  AppendU8(body, static_cast<uint8_t>(kPageEntryBytes / entrySize));
  AppendU8(body, static_cast<uint8_t>(entrySize));
  AppendU8(body, level);
  AppendU32(body, 0);
  return body;
}

}  // namespace

PageRef NdbWriter::WritePage(uint8_t pageType, Bytes body) {
  // Pages are aligned to their own size and draw bids from nextPageBid_, a counter kept apart from
  // the block bids.
  uint64_t offset = space_.Allocate(kPageSize, kPageSize);
  uint64_t bid = nextPageBid_++;
  file_.Write(offset, MakePage(std::move(body), pageType, BlockSignature(offset, bid), bid));
  return {bid, offset};
}

template <size_t kEntrySize>
PageRef NdbWriter::WriteBTree(uint8_t pageType, SpilledSort<kEntrySize>& entries) {
  // An empty tree still gets a root: one leaf page with no entries.
  if (entries.Size() == 0) return WritePage(pageType, MakeBTreePage({}, 0, kEntrySize, 0));
  std::vector<std::pair<uint64_t, PageRef>> pages;  // each page's first key, and where it is
  Bytes body;
  size_t count = 0;
  uint64_t firstKey = 0;
  auto closePage = [&](size_t entrySize, uint8_t level) {
    pages.push_back({firstKey, WritePage(pageType, MakeBTreePage(std::move(body), count, entrySize, level))});
    body.clear();
    count = 0;
  };
  // ForEachSorted yields records in key order, so each leaf page's first record gives that page's
  // key in the level above.
  entries.ForEachSorted([&](const typename SpilledSort<kEntrySize>::Record& entry) {
    if (count == 0) firstKey = ReadLe(entry.data(), 8);
    AppendBytes(body, entry);
    if (++count == kPageEntryBytes / kEntrySize) closePage(kEntrySize, 0);
  });
  if (count > 0) closePage(kEntrySize, 0);

  // Each pass groups up to 20 child pages under one index page until a single root remains. For
  // example, 50 leaf pages give 3 level-1 pages and then 1 level-2 root. count is zero at the
  // start of every pass because each pass ends by closing its partial page.
  for (uint8_t level = 1; pages.size() > 1; ++level) {
    std::vector<std::pair<uint64_t, PageRef>> below = std::move(pages);
    pages.clear();
    for (const auto& [key, page] : below) {
      if (count == 0) firstKey = key;
      AppendU64(body, key);
      AppendU64(body, page.bid);
      AppendU64(body, page.offset);
      if (++count == kPageEntryBytes / kIndexEntrySize) closePage(kIndexEntrySize, level);
    }
    if (count > 0) closePage(kIndexEntrySize, level);
  }
  return pages.front().second;
}

void NdbWriter::Finish() {
  // Both B-trees allocate pages, so they must be written before the maps snapshot the allocator's
  // bits. The header comes last because it records the roots, the file end and the free space. The
  // file is then cut to the allocator's end.
  PageRef nodeRoot = WriteBTree(kPageTypeNodeTree, nodes_);
  PageRef blockRoot = WriteBTree(kPageTypeBlockTree, blocks_);
  WriteMapPages();
  WriteHeader(nodeRoot, blockRoot);
  file_.Finish(space_.FileEnd());
}

void NdbWriter::WriteMapPages() {
  Bytes densityList(8, 0);
  // Map pages and the density list use their own file offset as the page bid, with signature 0.
  file_.Write(kDensityListOffset,
              MakePage(std::move(densityList), kPageTypeDensityList, 0, kDensityListOffset));
  // Every interval gets an AMap page holding the allocator's bits. PMap pages are filled with
  // 0xFF, and FMap and FPMap pages with zeros. Each of those three is written only where
  // MapPageOffset returns a nonzero offset.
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
  // The 32 per-type next-index counters that AddNode kept raised.
  for (uint32_t next : nextNodeIndexes_) AppendU32(header, next);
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
  // 256 bytes of 0xFF.
  header.resize(header.size() + 256, 0xFF);  // deprecated free maps
  AppendU8(header, 0x80);
  AppendU8(header, 0);  // no encoding
  AppendU16(header, 0);
  AppendU64(header, nextBidCounter_ << 2);
  AppendU32(header, 0);  // full CRC, below
  header.resize(kHeaderSize, 0);
  // Both CRCs are computed once every field is in place with the two CRC slots still zero. The
  // partial CRC covers 471 bytes from offset 8, and the full CRC covers 516 bytes from offset 8,
  // ending just before its own slot at 524.
  PutLe(header.data() + 4, PstCrc(header.data() + 8, 471), 4);
  PutLe(header.data() + 524, PstCrc(header.data() + 8, 516), 4);
  file_.Write(0, header);
}

}  // namespace pstwriter
