/*
 * Frees a libpff item through CallLibpff and clears the pointer.
 */
#include "mail/pff_item.h"

#include "mail/libpff_call.h"

void FreePffItem(LibpffItem*& item) {
  if (item == nullptr) return;
  CallLibpff(GetLibpffApi().libpff_item_free, &item);
  item = nullptr;
}
