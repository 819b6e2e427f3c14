// Heap-on-node: the allocator inside a node's data that property and table contexts use.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/pst_writer/byte_buffer.h"

namespace pstwriter {

class NdbWriter;
class WorkFile;

constexpr size_t kMaxHeapItem = 3580;
constexpr uint8_t kClientSignatureTable = 0x7C;
constexpr uint8_t kClientSignatureBTree = 0xB5;
constexpr uint8_t kClientSignatureProperties = 0xBC;

class HeapBuilder {
 public:
  // Full pages are kept in `spill` when one is given, else in memory.
  explicit HeapBuilder(uint8_t clientSignature, WorkFile* spill = nullptr)
      : clientSignature_(clientSignature), spill_(spill) {}

  // Stores one item of at most kMaxHeapItem bytes and returns its heap identifier (HID).
  uint32_t Allocate(ByteView data);
  void SetUserRoot(uint32_t hid) { userRoot_ = hid; }
  // The node's data blocks, each a heap page with its page map. Ends the heap.
  std::vector<Bytes> Pages();
  // Writes the same blocks one at a time and returns the node's data identifier. Ends the heap.
  uint64_t WritePages(NdbWriter& ndb);

 private:
  static size_t HeaderSize(size_t pageIndex);
  // Lays out the page being filled and puts it with the full ones.
  void ClosePage();
  void CloseLastPage();
  // A full page with the fill levels of the pages it describes and the user root in its header.
  Bytes PageBlock(size_t pageIndex);

  uint8_t clientSignature_;
  WorkFile* spill_;
  uint32_t userRoot_ = 0;
  bool filling_ = false;
  Bytes items_;                 // of the page being filled
  std::vector<uint16_t> ends_;  // its items' ends within items_
  std::vector<uint16_t> pageSizes_;
  std::vector<Bytes> pages_;          // full pages, without a spill
  std::vector<uint64_t> spilledAt_;   // where full pages start in the spill
};

}  // namespace pstwriter
