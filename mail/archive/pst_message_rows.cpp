// Message rows: the list fields of one e-mail item.
#include <new>

#include "mail/archive/damage_flags.h"
#include "mail/pff/item_properties.h"
#include "mail/pff/message_property_ids.h"
#include "mail/pff/pff_item.h"
#include "mail/archive/pst_archive.h"

using namespace brantic;

namespace {

// A 32-bit property of record set 0.
bool ReadMessageInteger(GuardedPffCalls& calls, LibpffItem* item, uint32_t propertyId,
                        uint32_t& value) {
  // Reads from record set 0, passing 0 as the final flags argument.
  return calls.Call(GetLibpffApi().libpff_item_get_entry_value_32bit, item, 0, propertyId, &value,
                    uint8_t{0});
}

}  // namespace

void PstArchive::FillMessageInfo(LibpffItem* message, int32_t folderIndex, int32_t position,
                                 uint8_t itemType, brantic::PstMessageInfo& row) {
  // Runs with a guard of its own, named "message_row".
  GuardedPffCalls calls = Calls("message_row");
  FillMessageInfo(calls, message, folderIndex, position, itemType, row);
}

void PstArchive::FillMessageInfo(GuardedPffCalls& calls, LibpffItem* message, int32_t folderIndex,
                                 int32_t position, uint8_t itemType, brantic::PstMessageInfo& row) {
  row.folderIndex = folderIndex;
  row.messageIndex = position;
  row.itemType = itemType;
  // Each row starts with the archive's current damage flags.
  row.flags = rowFlags;
  row.identifier = GetItemIdentifier(calls, message);
  row.parentIdentifier = GetItemParentIdentifier(calls, message);
  row.subject =
      StripSubjectMarker(ReadMessageString(calls, message, kPropertySubject, mailboxFileSize_));
  row.senderName = ReadMessageString(calls, message, kPropertySenderName, mailboxFileSize_);
  row.senderAddress = ReadMessageString(calls, message, kPropertySenderAddress, mailboxFileSize_);
  row.displayTo = ReadMessageString(calls, message, kPropertyDisplayTo, mailboxFileSize_);
  uint32_t size = 0;
  // Size, delivery time and the attachment flag keep their defaults when they cannot be read.
  if (ReadMessageInteger(calls, message, kPropertyMessageSize, size)) row.size = size;
  row.deliveryTime = ReadMessageDeliveryTime(calls, message);
  uint32_t messageFlags = 0;
  if (ReadMessageInteger(calls, message, kPropertyMessageFlags, messageFlags)) {
    row.hasAttachments = (messageFlags & kMessageFlagHasAttachments) != 0;
  }
  // When counting is on, a message without the attachment flag gets 0 without a library call. A
  // flagged message gets the library's count. When that call fails, the row keeps -1, meaning not
  // read.
  if (countAttachments) {
    int attachments = 0;
    if (!row.hasAttachments) {
      row.attachmentCount = 0;
    } else if (calls.Call(GetLibpffApi().libpff_message_get_number_of_attachments, message,
                          &attachments) &&
               attachments >= 0) {
      row.attachmentCount = attachments;
    }
  }
  // A row whose list fields are all empty or zero is flagged as damaged.
  if (row.subject.empty() && row.senderName.empty() && row.senderAddress.empty() &&
      row.displayTo.empty() && row.size == 0 && row.deliveryTime == 0) {
    row.flags |= brantic::kDamageEmptyRow;
  }
}

bool PstArchive::GetMessageItem(LibpffItem* folderItem, uint8_t sourceKind, int32_t position,
                                LibpffItem** item) {
  GuardedPffCalls calls = Calls("message_item");
  return GetMessageItem(calls, folderItem, sourceKind, position, item);
}

bool PstArchive::GetMessageItem(GuardedPffCalls& calls, LibpffItem* folderItem, uint8_t sourceKind,
                                int32_t position, LibpffItem** item) {
  *item = nullptr;
  const LibpffApi& api = GetLibpffApi();
  bool found = false;
  // The source kind picks the lookup. Recovered and orphan items are found by index in the file,
  // unreached items by their stored identifier, and every other kind as a sub-message of the
  // folder.
  switch (sourceKind) {
    case brantic::kSourceRecovered:
      found = calls.Call(api.libpff_file_get_recovered_item_by_index, file, position, item);
      break;
    case brantic::kSourceOrphan:
      found = calls.Call(api.libpff_file_get_orphan_item_by_index, file, position, item);
      break;
    case brantic::kSourceUnreached:
      // An out-of-range position fails without calling the library.
      found = position >= 0 && static_cast<std::size_t>(position) < unreachedItems.size() &&
              calls.Call(api.libpff_file_get_item_by_identifier, file,
                         unreachedItems[static_cast<std::size_t>(position)], item);
      break;
    default:
      found = calls.Call(api.libpff_folder_get_sub_message, folderItem, position, item);
      break;
  }
  // A call that succeeds but yields no item still counts as not found.
  return found && *item != nullptr;
}

bool PstArchive::OpenFolderItemOrFail(int32_t folderIndex, PffItem& folderItem,
                                      std::string& errorText) {
  if (OpenFolderItem(folderIndex, folderItem.out())) return true;
  errorText = FolderItemFailureText();
  return false;
}

bool PstArchive::OpenNamedMessage(GuardedPffCalls& calls, LibpffItem* folderItem,
                                  uint8_t sourceKind, int32_t position, uint32_t identifier,
                                  PffItem& message) {
  const bool atPosition = GetMessageItem(calls, folderItem, sourceKind, position, message.out());
  // Only sub-messages with a known identifier are checked. Any other result is returned as found
  // at its position.
  if (identifier == 0 || sourceKind != brantic::kSourceSubMessage) return atPosition;
  // The item at the position is accepted only when its identifier matches. Otherwise the folder
  // has shifted, and the message is looked up by identifier across the whole file.
  if (atPosition && GetItemIdentifier(calls, message.get()) == identifier) return true;
  // The wrong item is freed before the lookup.
  message.reset();
  if (calls.damaged()) return false;
  return calls.Call(GetLibpffApi().libpff_file_get_item_by_identifier, file, identifier,
                    message.out()) &&
         message;
}

bool PstArchive::OpenRowMessage(GuardedPffCalls& calls, const brantic::PstMessageInfo& row,
                                PffItem& folderItem, PffItem& message, std::string& errorText) {
  if (!OpenFolderItemOrFail(row.folderIndex, folderItem, errorText)) return false;
  if (OpenNamedMessage(calls, folderItem.get(), row.sourceKind, row.messageIndex, row.identifier,
                       message))
    return true;
  // The error tells a library fault apart from a message that is simply missing.
  errorText = calls.damaged() ? kLibraryFaultedText : "Message not found in folder.";
  return false;
}

PstArchive::RowRead PstArchive::ReadMessageRow(GuardedPffCalls& calls, LibpffItem* folderItem,
                                               int32_t folderIndex, int32_t position,
                                               brantic::PstMessageInfo& row,
                                               uint32_t identifier) {
  PffItem message(calls);
  if (!OpenNamedMessage(calls, folderItem, brantic::kSourceSubMessage, position, identifier,
                        message))
    return RowRead::kUnopenable;
  uint8_t itemType = 0;
  // An item whose type cannot be read is one the library cannot read, of whatever class.
  if (!calls.Call(GetLibpffApi().libpff_item_get_type, message.get(), &itemType)) return RowRead::kUnopenable;
  // Items the library can open but that are not e-mail are reported as kNotMail rather than as
  // failures.
  if (!brantic::IsMailItemType(itemType)) return RowRead::kNotMail;
  try {
    FillMessageInfo(calls, message.get(), folderIndex, position, itemType, row);
  } catch (const std::bad_alloc&) {
    return RowRead::kUnopenable;
  }
  // A fault while reading the fields discards the row, even though it was filled.
  if (calls.damaged()) return RowRead::kUnopenable;
  row.fromVirtualFolder = folders[folderIndex].isVirtual;
  return RowRead::kRow;
}
