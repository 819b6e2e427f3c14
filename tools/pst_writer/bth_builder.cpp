/*
 * Builds a B-tree on a heap from the bottom up. Records are sorted and packed into leaf items of
 * as many entries as fit in kMaxHeapItem. Each level's items then become key-and-HID records for
 * the next level, until one item remains. That item is the root the header names.
 */
#include "tools/pst_writer/bth_builder.h"

#include <algorithm>

namespace pstwriter {
namespace {

// Index entries hold the HID of the item below them in 4 bytes.
constexpr size_t kHidSize = 4;

}  // namespace

uint32_t BuildBTreeOnHeap(HeapBuilder& heap, uint8_t keySize, uint8_t dataSize,
                          std::vector<BthRecord> records) {
  // stable_sort keeps duplicate keys in input order.
  std::stable_sort(records.begin(), records.end(),
                   [](const BthRecord& a, const BthRecord& b) { return a.key < b.key; });
  uint32_t root = 0;
  uint8_t indexLevels = 0;
  size_t entrySize = keySize + dataSize;
  while (!records.empty()) {
    // Example: key 4 and data 8 give 12-byte entries, so 3580 / 12 = 298 per item. 600 records
    // make 3 leaf items and then one index item of three 8-byte entries.
    size_t perItem = kMaxHeapItem / entrySize;
    std::vector<BthRecord> upper;
    for (size_t first = 0; first < records.size(); first += perItem) {
      size_t count = std::min(perItem, records.size() - first);
      Bytes item;
      for (size_t i = first; i < first + count; ++i) {
        AppendLe(item, records[i].key, keySize);
        // Data is written in entrySize - keySize bytes, so entries on index levels store their HID
        // in 4 bytes.
        AppendLe(item, records[i].data, entrySize - keySize);
      }
      // Each item's first key becomes its key in the level above.
      upper.push_back({records[first].key, heap.Allocate(item)});
    }
    // With no records the loop never runs, and the header names root 0 with 0 index levels.
    if (upper.size() == 1) {
      root = static_cast<uint32_t>(upper.front().data);
      break;
    }
    records = std::move(upper);
    entrySize = keySize + kHidSize;
    // indexLevels counts the levels above the leaves.
    ++indexLevels;
  }
  Bytes header;
  AppendU8(header, kClientSignatureBTree);
  AppendU8(header, keySize);
  AppendU8(header, dataSize);
  AppendU8(header, indexLevels);
  AppendU32(header, root);
  return heap.Allocate(header);
}

}  // namespace pstwriter
