// Ownership of libpff items.
#pragma once

#include <utility>

#include "mail/pff/libpff_api.h"

// Frees an item (null allowed) and clears the pointer.
void FreePffItem(LibpffItem*& item);

// Owns one libpff item and frees it when it goes out of scope.
class PffItem {
 public:
  PffItem() = default;
  explicit PffItem(LibpffItem* item) : item_(item) {}
  ~PffItem() { FreePffItem(item_); }
  PffItem(const PffItem&) = delete;
  PffItem& operator=(const PffItem&) = delete;

  LibpffItem* get() const { return item_; }
  // The address to receive a new item; a held item is freed first.
  LibpffItem** out() {
    FreePffItem(item_);
    return &item_;
  }
  LibpffItem* release() { return std::exchange(item_, nullptr); }
  void reset(LibpffItem* item = nullptr) {
    FreePffItem(item_);
    item_ = item;
  }
  explicit operator bool() const { return item_ != nullptr; }

 private:
  LibpffItem* item_ = nullptr;
};
