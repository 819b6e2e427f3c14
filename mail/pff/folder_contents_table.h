// A folder's contents table: the store's own list of the folder's messages, one row per
// sub-message position, with each message's class. Reading the class there spares the
// library the read of the message's whole property table, whose named properties it
// resolves one by one.
#pragma once

#include <cstdint>
#include <string_view>

#include "mail/pff/guarded_pff_calls.h"
#include "mail/pff/pff_item.h"

// Whether libpff types an item of that message class as something other than e-mail
// (appointment, meeting, contact, task, note, journal entry, distribution list). False for
// every class it may type as e-mail and for any class it does not know.
bool IsNonMailMessageClass(std::string_view messageClass);

class FolderContentsTable {
 public:
  // Opens the table of an open folder item on the caller's road, whose calls outlive the
  // table; without the library's entry point, or when the folder has none, every row is
  // unknown.
  FolderContentsTable(GuardedPffCalls& calls, LibpffItem* folderItem, std::uint64_t mailboxFileSize);

  // True when the row at the position lists a class that IsNonMailMessageClass accepts.
  bool ListsNonMailClass(std::int32_t position) const;

 private:
  GuardedPffCalls& calls_;
  PffItem table_;
  std::uint64_t mailboxFileSize_;
};
