/*
 * Packs heap items into pages. Allocate appends each item to the page being filled, and closes
 * that page when the next item would pass kMaxBlockData or the item cap. ClosePage lays out the
 * page with its page map and stores it in memory or in the spill file. PageBlock completes a page
 * only when it is taken, adding the user root and the fill levels, which need every page's final
 * size. Pages held in memory are moved out as they are taken, so the blocks can be taken only
 * once, after the last Allocate and SetUserRoot.
 */
#include "tools/pst_writer/heap_on_node.h"

#include "tools/pst_writer/ndb_writer.h"
#include "tools/pst_writer/work_file.h"
#include "tools/pst_writer/write_error.h"

namespace pstwriter {
namespace {

constexpr uint8_t kHeapSignature = 0xEC;
constexpr size_t kMaxItemsPerPage = 2047;
constexpr size_t kPagesPerBitmap = 128;
constexpr size_t kFirstBitmapPage = 8;
// Offset of the fill-level bytes in page 0's header.
constexpr size_t kFirstPageLevelsAt = 8;
// Offset of the fill-level bytes in a bitmap page's header.
constexpr size_t kBitmapLevelsAt = 2;

// Pages 8, 136, 264 and so on carry a fill bitmap.
bool IsBitmapPage(size_t pageIndex) {
  return pageIndex >= kFirstBitmapPage && (pageIndex - kFirstBitmapPage) % kPagesPerBitmap == 0;
}

// A 2-byte item count, a 2-byte free count, then items + 1 two-byte offsets.
size_t PageMapSize(size_t items) { return 4 + 2 * (items + 1); }

// Coarse free-space level of a page, 0 for a page with 3584 bytes or more free.
uint8_t FillLevel(size_t pageSize) {
  static const size_t kFreeAtLeast[] = {3584, 2560, 2048, 1792, 1536, 1280, 1024, 768,
                                        512,  256,  128,  64,   32,   16,   8};
  // Example: 3000 bytes free is under 3584 but at least 2560, so the level is 1.
  size_t free = kMaxBlockData - pageSize;
  for (uint8_t level = 0; level < 15; ++level) {
    if (free >= kFreeAtLeast[level]) return level;
  }
  return 15;
}

}  // namespace

// Page 0 has 12 bytes of header. Each bitmap page has 66: 2, plus 64 bytes of levels for 128 pages
// at two per byte. Every other page has 2.
size_t HeapBuilder::HeaderSize(size_t pageIndex) {
  if (pageIndex == 0) return 12;
  return IsBitmapPage(pageIndex) ? 66 : 2;
}

uint32_t HeapBuilder::Allocate(ByteView data) {
  if (data.size() > kMaxHeapItem) throw PstWriteError("internal error: heap item too large");
  const size_t index = pageSizes_.size();
  // Counts the header, the items so far, the new item, one possible pad byte, and the page map
  // with one more entry.
  bool fits = filling_ && ends_.size() < kMaxItemsPerPage &&
              HeaderSize(index) + items_.size() + data.size() + 1 + PageMapSize(ends_.size() + 1) <=
                  kMaxBlockData;
  if (filling_ && !fits) ClosePage();
  // On the first call filling_ is false, so a new page opens.
  if (!fits) {
    // The page index goes into the HID's high 16 bits, so it must stay below 0xFFFF.
    if (pageSizes_.size() >= 0xFFFF) throw PstWriteError("a table is too large for a PST file");
    filling_ = true;
  }
  AppendBytes(items_, data);
  ends_.push_back(static_cast<uint16_t>(items_.size()));
  // The HID is the page index shifted left by 16, ORed with the 1-based item number shifted left
  // by 5. The first item of page 0 gives 0x20, the second gives 0x40, and the first item of page 1
  // gives 0x10020.
  return static_cast<uint32_t>(pageSizes_.size() << 16 | ends_.size() << 5);
}

void HeapBuilder::ClosePage() {
  const size_t index = pageSizes_.size();
  const size_t headerSize = HeaderSize(index);
  Bytes block(headerSize, 0);
  if (index == 0) {
    block[2] = kHeapSignature;
    block[3] = clientSignature_;
  }
  AppendBytes(block, items_);
  // Pads to an even size so the page map starts on a 2-byte boundary.
  if (block.size() % 2) block.push_back(0);
  // The page's first two bytes hold the offset of its page map.
  PutLe(block.data(), block.size(), 2);
  AppendU16(block, static_cast<uint16_t>(ends_.size()));
  AppendU16(block, 0);
  // The first item starts right after the header. Each later entry is an item's end offset within
  // the page.
  AppendU16(block, static_cast<uint16_t>(headerSize));
  for (uint16_t end : ends_) AppendU16(block, static_cast<uint16_t>(headerSize + end));
  // Sizes are kept for every page, because the fill levels are computed from them later.
  pageSizes_.push_back(static_cast<uint16_t>(block.size()));
  if (spill_ != nullptr) {
    spilledAt_.push_back(spill_->Append(block));
  } else {
    pages_.push_back(std::move(block));
  }
  filling_ = false;
  items_.clear();
  ends_.clear();
}

void HeapBuilder::CloseLastPage() {
  // Closes the open page. When nothing was ever stored, it writes an empty page 0, so every heap
  // has a first page.
  if (filling_ || pageSizes_.empty()) ClosePage();
}

Bytes HeapBuilder::PageBlock(size_t pageIndex) {
  Bytes block;
  if (spill_ != nullptr) {
    block.resize(pageSizes_[pageIndex]);
    spill_->Read(spilledAt_[pageIndex], block.data(), block.size());
  } else {
    block = std::move(pages_[pageIndex]);
  }
  auto putLevels = [&](size_t at, size_t first, size_t count) {
    for (size_t i = 0; i < count; i += 2) {
      // Two levels per byte, the even page in the low nibble. Pages past the last one report level
      // 0.
      uint8_t low = first + i < pageSizes_.size() ? FillLevel(pageSizes_[first + i]) : 0;
      uint8_t high = first + i + 1 < pageSizes_.size() ? FillLevel(pageSizes_[first + i + 1]) : 0;
      block[at + i / 2] = static_cast<uint8_t>(low | high << 4);
    }
  };
  if (pageIndex == 0) {
    // The user root sits in bytes 4 to 7 of page 0, after the two signatures.
    PutLe(block.data() + 4, userRoot_, 4);
    // Page 0 describes pages 0 to 7. A bitmap page at index i describes itself and the 127 pages
    // after it.
    putLevels(kFirstPageLevelsAt, 0, 8);
  } else if (IsBitmapPage(pageIndex)) {
    putLevels(kBitmapLevelsAt, pageIndex, kPagesPerBitmap);
  }
  return block;
}

std::vector<Bytes> HeapBuilder::Pages() {
  CloseLastPage();
  std::vector<Bytes> blocks;
  for (size_t index = 0; index < pageSizes_.size(); ++index) blocks.push_back(PageBlock(index));
  return blocks;
}

uint64_t HeapBuilder::WritePages(NdbWriter& ndb) {
  CloseLastPage();
  // Blocks are built one at a time as the writer asks for them, instead of all being held at once.
  return ndb.WriteBlocks(pageSizes_.size(), [this](size_t index) { return PageBlock(index); });
}

}  // namespace pstwriter
