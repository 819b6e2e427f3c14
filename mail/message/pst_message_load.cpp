// Loading the full record of one message: PstArchive::LoadMessage and LoadMessageForRow.
#include <atomic>
#include <cstdio>
#include <new>

#include "mail/archive/damage_flags.h"
#include "mail/archive/pst_archive.h"
#include "mail/log/pst_log.h"
#include "mail/message/message_load_steps.h"
#include "mail/message/pst_message.h"
#include "mail/message/recipient_reader.h"
#include "mail/message/recovery_notice.h"
#include "mail/pff/item_properties.h"
#include "mail/pff/message_property_ids.h"
#include "mail/pff/pff_item.h"
#include "mail/pff/rtf_only_body.h"

using namespace brantic;

namespace {

// Process-wide: the once-only note on a library without attachment reading.
std::atomic<bool> attachmentNoteWritten{false};

// A 32-bit entry of record set 0; false when it is missing or unreadable.
bool ReadMessageInteger(GuardedPffCalls& calls, LibpffItem* item, uint32_t propertyId,
                        uint32_t* value) {
  // Reads the property from record set 0. A failed call returns false, and each caller then uses
  // its own fallback value.
  return calls.Call(GetLibpffApi().libpff_item_get_entry_value_32bit, item, 0, propertyId, value,
                    uint8_t{0});
}

// Attachments are read only when all four optional entries were bound.
bool HasAttachmentReaders(const LibpffApi& api) {
  return api.libpff_message_get_number_of_attachments != nullptr &&
         api.libpff_message_get_attachment != nullptr &&
         api.libpff_attachment_get_data_size != nullptr &&
         api.libpff_attachment_data_read_buffer != nullptr;
}

}  // namespace

bool PstArchive::LoadMessage(LibpffItem* item, PstMessage& message) {
  GuardedPffCalls calls = Calls("message_load");
  return LoadMessage(calls, item, message);
}

bool PstArchive::LoadMessage(GuardedPffCalls& calls, LibpffItem* item, PstMessage& message) {
  const LibpffApi& api = GetLibpffApi();
  // The bodies have a step of their own; a fault on either road stops both, since they share
  // the file.
  GuardedPffCalls bodyCalls = Calls("message_body");

  // The count of zero-filled blocks is taken before and after the reads; growth means this load
  // ran into zero-filled data. If the first count fails it is taken as 0, so then any count above
  // 0 afterwards marks the message.
  const bool countsZeroFill =
      api.libpff_file_get_number_of_zero_filled_blocks != nullptr && file != nullptr;
  uint64_t zeroFilledBefore = 0;
  if (countsZeroFill &&
      !calls.Call(api.libpff_file_get_number_of_zero_filled_blocks, file, &zeroFilledBefore)) {
    zeroFilledBefore = 0;
  }

  for (const MessageStringField& entry : MessageStringFields())
    message.*entry.field = ReadMessageString(calls, item, entry.property, mailboxFileSize_);
  // The marker is stripped after the table loop, which fills subject with the raw property.
  message.subject = StripSubjectMarker(std::move(message.subject));
  message.submitTime = ReadMessageFiletime(calls, item, kPropertyClientSubmitTime);
  message.deliveryTime = ReadMessageFiletime(calls, item, kPropertyDeliveryTime);
  message.creationTime = ReadMessageFiletime(calls, item, kPropertyCreationTime);
  uint32_t messageFlags = 0;
  if (ReadMessageInteger(calls, item, kPropertyMessageFlags, &messageFlags)) {
    message.messageFlags = messageFlags;
    message.hasMessageFlags = true;
  }

  message.htmlBody = ReadSizedValue(bodyCalls, item, api.libpff_message_get_html_body_size,
                                    api.libpff_message_get_html_body, mailboxFileSize_);
  message.textBody = ReadPlainTextBody(bodyCalls, item, mailboxFileSize_);
  // ShowRtfOnlyBody is given both bodies only after both have been read.
  ShowRtfOnlyBody(bodyCalls, item, mailboxFileSize_, message.htmlBody, message.textBody);

  const int32_t recipientRows =
      ReadRecipients(calls, item, message.recipients, tolerantMessages, mailboxFileSize_);
  // Rows were reported but none was kept, while the guard saw no damage, so the recipients are
  // marked lost.
  if (recipientRows > 0 && message.recipients.empty() && !calls.damaged())
    message.recoveryFlags |= kDamageRecipientsLost | kDamageTableRowsLost;

  if (HasAttachmentReaders(api)) {
    const auto keep = [&message](const PwxAttachment& attachment) {
      if (attachment.isAttachedItem) return;  // no data of its own to keep
      try {
        message.attachments.push_back(attachment);
      } catch (const std::bad_alloc&) {
        message.recoveryFlags |= kDamageAttachmentIncomplete;
      }
    };
    ReadAttachments(calls, item, keep, &message.recoveryFlags);
  } else if (!attachmentNoteWritten.exchange(true)) {
    PstLog("nolk_source", "libpff has no attachment API - messages exported without attachments");
  }

  if (message.htmlBody.empty() && message.textBody.empty()) {
    uint32_t storedSize = 0;
    // Example: a stored size of 10000 with 2000 attachment bytes gives 2000 + 4096 < 10000, so the
    // body is marked lost. A failed read leaves 0, and then only a row from a recovery folder is
    // marked.
    if (!ReadMessageInteger(calls, item, kPropertyMessageSize, &storedSize)) storedSize = 0;
    MarkLostBody(message, storedSize);
  }

  uint64_t zeroFilledAfter = zeroFilledBefore;
  if (countsZeroFill &&
      calls.Call(api.libpff_file_get_number_of_zero_filled_blocks, file, &zeroFilledAfter) &&
      zeroFilledAfter > zeroFilledBefore) {
    message.recoveryFlags |= kDamageZeroFilled;
    // Attachments read during this load may hold zeros in place of their data, so they are marked
    // incomplete too.
    if (!message.attachments.empty()) message.recoveryFlags |= kDamageAttachmentIncomplete;
  }

  if (tolerantMessages) MarkRecoveredMessage(message);
  WriteLoadSummary(message, recipientRows);
  return !calls.damaged();
}

bool PstArchive::LoadMessageForRow(const PstMessageInfo& row, PstMessage& message,
                                   std::string& errorText) {
  errorText.clear();
  // The record is reset and given the row's identity and flags first, so those stand even when a
  // later step returns false.
  message = PstMessage{};
  message.folderIndex = row.folderIndex;
  message.messageIndex = row.messageIndex;
  message.recoveryFlags = row.flags;
  message.fromVirtualFolder = row.fromVirtualFolder;
  // Openness is checked before the lock is taken; faults are checked only while it is held.
  if (!RequireOpen(errorText)) return false;
  const PriorityLock lock(*this);
  if (!RequireUnfaulted(errorText)) return false;
  // A message found through the node database ends the load here; libpff items are opened only
  // when that step finds nothing.
  if (LoadNodeDatabaseMessage(row, message)) return true;
  GuardedPffCalls calls = Calls("message_load");
  PffItem folderItem(calls);
  // item is declared after folderItem, so it is destroyed first.
  PffItem item(calls);
  if (!OpenRowMessage(calls, row, folderItem, item, errorText)) return false;
  // LoadMessage's result is not passed on: once the row's message opens, this returns true.
  LoadMessage(calls, item.get(), message);
  return true;
}
