// B-tree-on-heap: sorted key/value records laid out in a heap, with index levels as needed.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/pst_writer/heap_on_node.h"

namespace pstwriter {

struct BthRecord {
  uint64_t key = 0;
  uint64_t data = 0;  // little-endian in the tree's data size (at most 8 bytes)
};

// Stores the records (sorted here by key) and the BTH header; returns the header's HID.
uint32_t BuildBTreeOnHeap(HeapBuilder& heap, uint8_t keySize, uint8_t dataSize,
                          std::vector<BthRecord> records);

}  // namespace pstwriter
