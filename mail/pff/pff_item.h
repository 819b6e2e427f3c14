// Ownership of libpff items.
#pragma once

#include <utility>

#include "mail/pff/libpff_api.h"

class GuardedPffCalls;

// Frees an item (null allowed) and clears the pointer.
void FreePffItem(LibpffItem*& item);

// Owns one libpff item and frees it when it goes out of scope. An item of a guarded road is
// freed through that road's calls, which must outlive it: after a fault it is given up
// without a call.
class PffItem {
 public:
  PffItem() = default;
  explicit PffItem(GuardedPffCalls& calls) : calls_(&calls) {}
  explicit PffItem(LibpffItem* item) : item_(item) {}
  ~PffItem() { Free(); }
  PffItem(const PffItem&) = delete;
  PffItem& operator=(const PffItem&) = delete;

  LibpffItem* get() const { return item_; }
  // The address to receive a new item; a held item is freed first.
  LibpffItem** out() {
    Free();
    return &item_;
  }
  LibpffItem* release() { return std::exchange(item_, nullptr); }
  void reset(LibpffItem* item = nullptr) {
    Free();
    item_ = item;
  }
  explicit operator bool() const { return item_ != nullptr; }

 private:
  void Free();

  GuardedPffCalls* calls_ = nullptr;
  LibpffItem* item_ = nullptr;
};
