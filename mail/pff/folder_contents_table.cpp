/*
 * Tells whether a row of a folder's contents table lists a message class that libpff types as
 * something other than e-mail. The constructor opens the folder's sub-messages table once through
 * the road's guarded calls. ListsNonMailClass then reads one row's class string through the same
 * calls, capped by the mailbox size, and matches it case-insensitively against whole non-mail
 * class names and the meeting prefix. A table that could not be opened answers false for every
 * row.
 */
#include "mail/pff/folder_contents_table.h"

#include <array>
#include <string>

#include "mail/pff/item_properties.h"
#include "mail/pff/message_property_ids.h"
#include "platform/text.h"

namespace {

// Whole classes libpff maps to a type of its own that is not e-mail; meeting classes share a
// prefix.
constexpr std::array<std::string_view, 6> kNonMailClasses = {
    "IPM.Appointment", "IPM.Contact", "IPM.Task", "IPM.StickyNote", "IPM.Activity", "IPM.DistList"};
constexpr std::string_view kMeetingClassPrefix = "IPM.Schedule.Meeting";

}  // namespace

bool IsNonMailMessageClass(std::string_view messageClass) {
  for (const std::string_view known : kNonMailClasses) {
    if (platform::EqualsIgnoreAsciiCase(messageClass, known)) return true;
  }
  // A class shorter than the prefix cannot match. A longer one such as
  // "IPM.Schedule.Meeting.Request" is compared on its first 20 characters only.
  return messageClass.size() >= kMeetingClassPrefix.size() &&
         platform::EqualsIgnoreAsciiCase(messageClass.substr(0, kMeetingClassPrefix.size()),
                                         kMeetingClassPrefix);
}

FolderContentsTable::FolderContentsTable(GuardedPffCalls& calls, LibpffItem* folderItem,
                                         std::uint64_t mailboxFileSize)
    : calls_(calls), table_(calls), mailboxFileSize_(mailboxFileSize) {
  const LibpffApi& api = GetLibpffApi();
  // ListsNonMailClass calls both string entry points without checking them. Returning here leaves
  // table_ unopened, so every row then reads as false.
  if (folderItem == nullptr || api.libpff_item_get_entry_value_utf8_string_size == nullptr ||
      api.libpff_item_get_entry_value_utf8_string == nullptr) {
    return;
  }
  // The table is reset when the open fails or faults. A later ListsNonMailClass then finds no
  // table and answers false.
  if (!calls_.Call(api.libpff_folder_get_sub_messages, folderItem, table_.out())) table_.reset();
}

bool FolderContentsTable::ListsNonMailClass(std::int32_t position) const {
  if (!table_) return false;
  const LibpffApi& api = GetLibpffApi();
  LibpffItem* const table = table_.get();
  // ReadBoundedValue gives an empty string when the size or byte read fails, or when the size
  // exceeds what the mailbox can hold. An empty class matches no known class, so the row counts as
  // mail.
  const std::string messageClass = ReadBoundedValue(
      mailboxFileSize_,
      [&](std::size_t* size) {
        return calls_.Call(api.libpff_item_get_entry_value_utf8_string_size, table, position,
                          brantic::kPropertyMessageClass, size, kNoEntryFlags);
      },
      [&](std::uint8_t* bytes, std::size_t size) {
        return calls_.Call(api.libpff_item_get_entry_value_utf8_string, table, position,
                          brantic::kPropertyMessageClass, bytes, size, kNoEntryFlags);
      });
  return IsNonMailMessageClass(messageClass);
}
