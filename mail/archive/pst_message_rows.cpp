// Message rows: the list fields of one e-mail item.
#include <new>

#include "mail/archive/damage_flags.h"
#include "mail/pff/item_properties.h"
#include "mail/pff/libpff_call.h"
#include "mail/pff/message_property_ids.h"
#include "mail/pff/pff_item.h"
#include "mail/archive/pst_archive.h"

using namespace brantic;

namespace {

// A 32-bit property of record set 0.
bool ReadMessageInteger(LibpffItem* item, uint32_t propertyId, uint32_t& value) {
  return CallLibpff(GetLibpffApi().libpff_item_get_entry_value_32bit, item, 0, propertyId, &value,
                    uint8_t{0});
}

}  // namespace

void PstArchive::FillMessageInfo(LibpffItem* message, int32_t folderIndex, int32_t position,
                                 uint8_t itemType, brantic::PstMessageInfo& row) {
  row.folderIndex = folderIndex;
  row.messageIndex = position;
  row.itemType = itemType;
  row.flags = rowFlags;
  row.identifier = GetItemIdentifier(message);
  row.parentIdentifier = GetItemParentIdentifier(message);
  row.subject = StripSubjectMarker(ReadMessageString(message, kPropertySubject, mailboxFileSize_));
  row.senderName = ReadMessageString(message, kPropertySenderName, mailboxFileSize_);
  row.senderAddress = ReadMessageString(message, kPropertySenderAddress, mailboxFileSize_);
  row.displayTo = ReadMessageString(message, kPropertyDisplayTo, mailboxFileSize_);
  uint32_t size = 0;
  if (ReadMessageInteger(message, kPropertyMessageSize, size)) row.size = size;
  row.deliveryTime = ReadMessageDeliveryTime(message);
  uint32_t messageFlags = 0;
  if (ReadMessageInteger(message, kPropertyMessageFlags, messageFlags)) {
    row.hasAttachments = (messageFlags & kMessageFlagHasAttachments) != 0;
  }
  if (countAttachments) {
    int attachments = 0;
    if (!row.hasAttachments) {
      row.attachmentCount = 0;
    } else if (CallLibpff(GetLibpffApi().libpff_message_get_number_of_attachments, message,
                          &attachments) &&
               attachments >= 0) {
      row.attachmentCount = attachments;
    }
  }
  if (row.subject.empty() && row.senderName.empty() && row.senderAddress.empty() &&
      row.displayTo.empty() && row.size == 0 && row.deliveryTime == 0) {
    row.flags |= brantic::kDamageEmptyRow;
  }
}

bool PstArchive::GetMessageItem(LibpffItem* folderItem, uint8_t sourceKind, int32_t position,
                                LibpffItem** item) {
  *item = nullptr;
  const LibpffApi& api = GetLibpffApi();
  bool found = false;
  switch (sourceKind) {
    case brantic::kSourceRecovered:
      found = CallLibpff(api.libpff_file_get_recovered_item_by_index, file, position, item);
      break;
    case brantic::kSourceOrphan:
      found = CallLibpff(api.libpff_file_get_orphan_item_by_index, file, position, item);
      break;
    default:
      found = CallLibpff(api.libpff_folder_get_sub_message, folderItem, position, item);
      break;
  }
  return found && *item != nullptr;
}

bool PstArchive::OpenFolderItemOrFail(int32_t folderIndex, PffItem& folderItem,
                                      std::string& errorText) {
  if (OpenFolderItem(folderIndex, folderItem.out())) return true;
  errorText = "Folder item unavailable.";
  return false;
}

bool PstArchive::OpenRowMessage(const brantic::PstMessageInfo& row, PffItem& folderItem,
                                PffItem& message, std::string& errorText) {
  if (!OpenFolderItemOrFail(row.folderIndex, folderItem, errorText)) return false;
  if (GetMessageItem(folderItem.get(), row.sourceKind, row.messageIndex, message.out()))
    return true;
  errorText = "Message not found in folder.";
  return false;
}

PstArchive::RowRead PstArchive::ReadMessageRow(LibpffItem* folderItem, int32_t folderIndex,
                                               int32_t position, brantic::PstMessageInfo& row) {
  PffItem message;
  if (!GetMessageItem(folderItem, brantic::kSourceSubMessage, position, message.out()))
    return RowRead::kUnopenable;
  uint8_t itemType = 0;
  if (!CallLibpff(GetLibpffApi().libpff_item_get_type, message.get(), &itemType) ||
      !brantic::IsMailItemType(itemType)) {
    return RowRead::kNotMail;
  }
  try {
    FillMessageInfo(message.get(), folderIndex, position, itemType, row);
  } catch (const std::bad_alloc&) {
    return RowRead::kUnopenable;
  }
  row.fromVirtualFolder = folders[folderIndex].isVirtual;
  return RowRead::kRow;
}
