// Reading and checking one B-tree page.
#include "mail/ndb/tree_page.h"

#include <string_view>

#include "mail/rtf/rtf_decompressor.h"

namespace ndb {

uint32_t TreePageChecksum(const uint8_t* page, const FormatLayout& layout) {
  return brantic::CompressedRtfCrc(std::string_view(reinterpret_cast<const char*>(page), layout.pageTrailerAt));
}

void ReadStoredTreePage(const ByteSource& source, const FormatLayout& layout, uint64_t offset, uint8_t pageType,
                        int expectedLevel, TreePage& page) {
  std::span<uint8_t> bytes(page.bytes.data(), layout.pageSize);
  if (offset % layout.blockAlignment != 0 || !source.ReadAt(offset, bytes)) {
    throw FormatError("B-tree page outside the file");
  }
  if (bytes[layout.pageTrailerAt] != pageType || bytes[layout.pageTrailerAt + 1] != pageType) {
    throw FormatError("B-tree page of the wrong type");
  }
  page.bid = LoadLe(&bytes[layout.pageBidAt], layout.width);
  page.checksumHolds =
      TreePageChecksum(bytes.data(), layout) == static_cast<uint32_t>(LoadLe(&bytes[layout.pageCrcAt], 4));
  const uint8_t* meta = &bytes[layout.pageMetaAt];
  page.count = static_cast<unsigned>(LoadLe(meta, layout.pageCountWidth));
  page.entrySize = meta[2 * layout.pageCountWidth];
  page.level = meta[2 * layout.pageCountWidth + 1];
  if (expectedLevel >= 0 && page.level != expectedLevel) throw FormatError("B-tree levels disagree");
  if (page.level > static_cast<int>(kMaxTreeDepth)) throw FormatError("B-tree too deep");
  unsigned width = layout.width;
  unsigned wanted = page.level > 0 ? 3 * width
                                   : (pageType == kPageTypeNodeTree ? 4 * width
                                                                    : static_cast<unsigned>(layout.blockEntrySize));
  if (page.entrySize != wanted || page.count * page.entrySize > layout.pageMetaAt) {
    throw FormatError("B-tree page entries do not fit");
  }
}

bool KeysRiseWithin(const TreePage& page, unsigned keyWidth, const KeyBounds& bounds) {
  uint64_t next = bounds.low;
  for (unsigned i = 0; i < page.count; ++i) {
    const uint64_t key = LoadLe(page.Entry(i), keyWidth);
    if (key < next || key > bounds.high) return false;
    if (key == UINT64_MAX) return i + 1 == page.count;
    next = key + 1;
  }
  return true;
}

void ReadTreePage(const ByteSource& source, const FormatLayout& layout, const PageRef& ref,
                  uint8_t pageType, int expectedLevel, TreePage& page, const KeyBounds& bounds) {
  ReadStoredTreePage(source, layout, ref.offset, pageType, expectedLevel, page);
  // A page read twice, or one that a damaged reference leads to, carries another page's id.
  if (page.bid != ref.bid) throw FormatError("B-tree page is not the page its parent names");
  // The pages a root or an inner page leads to are checked against it, so only a leaf below
  // the root must hold its checksum, or else its keys in order within the bounds its parent
  // gives. A node id takes the first four bytes of a node entry.
  const unsigned keyWidth = pageType == kPageTypeNodeTree ? 4 : layout.width;
  if (expectedLevel == 0 && !page.checksumHolds && !KeysRiseWithin(page, keyWidth, bounds)) {
    throw FormatError("B-tree page fails its checksum");
  }
}

std::vector<uint64_t> PagesOnTheWayTo(const ByteSource& source, const FormatLayout& layout, const PageRef& root,
                                      uint8_t pageType, uint64_t key, ParentEntryAt* parent) {
  std::vector<uint64_t> pages;
  TreePage page;
  PageRef at = root;
  int level = -1;
  for (unsigned depth = 0; depth <= kMaxTreeDepth; ++depth) {
    ReadTreePage(source, layout, at, pageType, level, page);
    pages.push_back(at.offset);
    if (page.level == 0) return pages;
    // The child whose key is the last at or below `key`, else the first.
    unsigned child = 0;
    while (child + 1 < page.count && LoadLe(page.Entry(child + 1), layout.width) <= key) ++child;
    if (page.count == 0) throw FormatError("B-tree page without entries");
    const uint8_t* entry = page.Entry(child);
    if (parent) *parent = {at.offset, at.offset + static_cast<uint64_t>(child) * page.entrySize};
    at = {LoadLe(entry + layout.width, layout.width), LoadLe(entry + 2 * layout.width, layout.width)};
    level = page.level - 1;
  }
  throw FormatError("B-tree too deep");
}

uint64_t LeafPageFor(const ByteSource& source, const FormatLayout& layout, const PageRef& root, uint8_t pageType,
                     uint64_t key, ParentEntryAt* parent) {
  return PagesOnTheWayTo(source, layout, root, pageType, key, parent).back();
}

namespace {

// Appends the leaf pages below the page at `ref`, expected at `level` (-1: any, for a root), in
// key order; each level down is one less, so the descent ends.
void AppendLeafPages(const ByteSource& source, const FormatLayout& layout, const PageRef& ref, uint8_t pageType,
                     int level, std::vector<uint64_t>& leaves) {
  TreePage page;
  ReadTreePage(source, layout, ref, pageType, level, page);
  if (page.level == 0) {
    leaves.push_back(ref.offset);
    return;
  }
  for (unsigned child = 0; child < page.count; ++child) {
    const uint8_t* entry = page.Entry(child);
    const PageRef childRef{LoadLe(entry + layout.width, layout.width), LoadLe(entry + 2 * layout.width, layout.width)};
    AppendLeafPages(source, layout, childRef, pageType, page.level - 1, leaves);
  }
}

}  // namespace

std::vector<uint64_t> LeafPagesInOrder(const ByteSource& source, const FormatLayout& layout, const PageRef& root,
                                       uint8_t pageType) {
  std::vector<uint64_t> leaves;
  AppendLeafPages(source, layout, root, pageType, -1, leaves);
  return leaves;
}

void StoreTreePageChecksum(uint8_t* page, const FormatLayout& layout) {
  const uint32_t crc = TreePageChecksum(page, layout);
  for (unsigned i = 0; i < 4; ++i) page[layout.pageCrcAt + i] = static_cast<uint8_t>(crc >> (8 * i));
}

}  // namespace ndb
