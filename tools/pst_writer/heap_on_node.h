// Heap-on-node: the allocator inside a node's data that property and table contexts use.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/pst_writer/byte_buffer.h"

namespace pstwriter {

constexpr size_t kMaxHeapItem = 3580;
constexpr uint8_t kClientSignatureTable = 0x7C;
constexpr uint8_t kClientSignatureBTree = 0xB5;
constexpr uint8_t kClientSignatureProperties = 0xBC;

class HeapBuilder {
 public:
  explicit HeapBuilder(uint8_t clientSignature) : clientSignature_(clientSignature) {}

  // Stores one item of at most kMaxHeapItem bytes and returns its heap identifier (HID).
  uint32_t Allocate(ByteView data);
  void SetUserRoot(uint32_t hid) { userRoot_ = hid; }
  // The node's data blocks, each a heap page with its page map.
  std::vector<Bytes> Pages() const;

 private:
  struct Page {
    std::vector<Bytes> items;
    size_t itemBytes = 0;
  };
  static size_t HeaderSize(size_t pageIndex);
  size_t PageSize(size_t pageIndex) const;

  uint8_t clientSignature_;
  uint32_t userRoot_ = 0;
  std::vector<Page> pages_;
};

}  // namespace pstwriter
