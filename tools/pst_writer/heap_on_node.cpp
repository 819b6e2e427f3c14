#include "tools/pst_writer/heap_on_node.h"

#include "tools/pst_writer/ndb_writer.h"
#include "tools/pst_writer/write_error.h"

namespace pstwriter {
namespace {

constexpr uint8_t kHeapSignature = 0xEC;
constexpr size_t kMaxItemsPerPage = 2047;
constexpr size_t kPagesPerBitmap = 128;
constexpr size_t kFirstBitmapPage = 8;

bool IsBitmapPage(size_t pageIndex) {
  return pageIndex >= kFirstBitmapPage && (pageIndex - kFirstBitmapPage) % kPagesPerBitmap == 0;
}

size_t PageMapSize(size_t items) { return 4 + 2 * (items + 1); }

// Coarse free-space level of a page, 0 for a page with 3584 bytes or more free.
uint8_t FillLevel(size_t pageSize) {
  static const size_t kFreeAtLeast[] = {3584, 2560, 2048, 1792, 1536, 1280, 1024, 768,
                                        512,  256,  128,  64,   32,   16,   8};
  size_t free = kMaxBlockData - pageSize;
  for (uint8_t level = 0; level < 15; ++level) {
    if (free >= kFreeAtLeast[level]) return level;
  }
  return 15;
}

}  // namespace

size_t HeapBuilder::HeaderSize(size_t pageIndex) {
  if (pageIndex == 0) return 12;
  return IsBitmapPage(pageIndex) ? 66 : 2;
}

size_t HeapBuilder::PageSize(size_t pageIndex) const {
  const Page& page = pages_[pageIndex];
  size_t mapOffset = (HeaderSize(pageIndex) + page.itemBytes + 1) & ~size_t{1};
  return mapOffset + PageMapSize(page.items.size());
}

uint32_t HeapBuilder::Allocate(ByteView data) {
  if (data.size() > kMaxHeapItem) throw PstWriteError("internal error: heap item too large");
  auto fits = [&](size_t index) {
    const Page& page = pages_[index];
    return page.items.size() < kMaxItemsPerPage &&
           HeaderSize(index) + page.itemBytes + data.size() + 1 +
                   PageMapSize(page.items.size() + 1) <=
               kMaxBlockData;
  };
  if (pages_.empty() || !fits(pages_.size() - 1)) {
    if (pages_.size() >= 0xFFFF) throw PstWriteError("a table is too large for a PST file");
    pages_.emplace_back();
  }
  size_t pageIndex = pages_.size() - 1;
  Page& page = pages_.back();
  page.items.emplace_back(data.begin(), data.end());
  page.itemBytes += data.size();
  return static_cast<uint32_t>(pageIndex << 16 | page.items.size() << 5);
}

std::vector<Bytes> HeapBuilder::Pages() const {
  std::vector<Bytes> blocks;
  auto levels = [&](size_t first, size_t count, Bytes& out) {
    for (size_t i = 0; i < count; i += 2) {
      uint8_t low = first + i < pages_.size() ? FillLevel(PageSize(first + i)) : 0;
      uint8_t high = first + i + 1 < pages_.size() ? FillLevel(PageSize(first + i + 1)) : 0;
      out.push_back(static_cast<uint8_t>(low | high << 4));
    }
  };
  size_t pageCount = pages_.empty() ? 1 : pages_.size();
  for (size_t index = 0; index < pageCount; ++index) {
    static const Page kEmptyPage;
    const Page& page = pages_.empty() ? kEmptyPage : pages_[index];
    Bytes block;
    AppendU16(block, 0);  // page map offset, below
    if (index == 0) {
      AppendU8(block, kHeapSignature);
      AppendU8(block, clientSignature_);
      AppendU32(block, userRoot_);
      levels(0, 8, block);
    } else if (IsBitmapPage(index)) {
      levels(index, kPagesPerBitmap, block);
    }
    std::vector<uint16_t> offsets;
    for (const Bytes& item : page.items) {
      offsets.push_back(static_cast<uint16_t>(block.size()));
      AppendBytes(block, item);
    }
    offsets.push_back(static_cast<uint16_t>(block.size()));
    if (block.size() % 2) block.push_back(0);
    PutLe(block.data(), block.size(), 2);
    AppendU16(block, static_cast<uint16_t>(page.items.size()));
    AppendU16(block, 0);
    for (uint16_t offset : offsets) AppendU16(block, offset);
    blocks.push_back(std::move(block));
  }
  return blocks;
}

}  // namespace pstwriter
