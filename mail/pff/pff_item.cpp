/*
 * Frees libpff items, through the guarded calls when a PffItem has them, or directly otherwise.
 */
#include "mail/pff/pff_item.h"

#include "mail/pff/guarded_pff_calls.h"
#include "mail/pff/libpff_call.h"

void FreePffItem(LibpffItem*& item) {
  if (item == nullptr) return;
  CallLibpff(GetLibpffApi().libpff_item_free, &item);
  // Cleared here too, whatever the library left in it.
  item = nullptr;
}

void PffItem::Free() {
  if (calls_ != nullptr) {
    calls_->FreeItem(item_);
  } else {
    FreePffItem(item_);
  }
}
