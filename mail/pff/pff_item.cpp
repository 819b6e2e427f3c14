#include "mail/pff/pff_item.h"

#include "mail/pff/libpff_call.h"

void FreePffItem(LibpffItem*& item) {
  if (item == nullptr) return;
  CallLibpff(GetLibpffApi().libpff_item_free, &item);
  item = nullptr;
}
