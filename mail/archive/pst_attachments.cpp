// Attachment reading and the walk of one folder's messages for the attachment export.
#include <algorithm>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "mail/archive/damage_flags.h"
#include "mail/pff/folder_contents_table.h"
#include "mail/pff/guarded_pff_calls.h"
#include "mail/pff/item_properties.h"
#include "mail/pff/libpff_call.h"
#include "mail/pff/message_property_ids.h"
#include "mail/pff/pff_item.h"
#include "mail/archive/pst_archive.h"

using brantic::PstMessageInfo;
using brantic::PwxAttachment;
using brantic::PwxMsgAction;

namespace {

// Bytes asked of the library per read call.
constexpr std::size_t kReadChunkBytes = std::size_t{1} << 20;

// Whether the library has the four entry points that read attachments; the refusal text
// when it lacks one.
bool CheckAttachmentReaders(std::string& errorText) {
  const LibpffApi& api = GetLibpffApi();
  if (api.libpff_message_get_number_of_attachments != nullptr &&
      api.libpff_message_get_attachment != nullptr &&
      api.libpff_attachment_get_data_size != nullptr &&
      api.libpff_attachment_data_read_buffer != nullptr) {
    return true;
  }
  errorText = "This libpff build does not support reading attachments.";
  return false;
}

void MarkDamage(uint32_t* damageFlags, uint32_t bits) {
  if (damageFlags != nullptr) *damageFlags |= bits;
}

// Resizes the buffer; false when the memory cannot be had.
bool TryResize(std::string& buffer, uint64_t size) {
  try {
    buffer.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

// One read of at most `size` bytes at the attachment's current offset under the guard: the
// count read, 0 at the end, below 0 on an error or a caught fault.
ssize_t ReadChunk(GuardedPffCalls& calls, LibpffItem* attachment, char* target, std::size_t size) {
  ssize_t count = -1;
  ssize_t* result = &count;
  auto call = [attachment, target, size, result] {
    const LibpffApi& api = GetLibpffApi();
    LibpffError* error = nullptr;
    *result = api.libpff_attachment_data_read_buffer(
        attachment, reinterpret_cast<std::uint8_t*>(target), size, &error);
    api.libpff_error_free(&error);
    return true;
  };
  return calls.Run(call) ? count : -1;
}

// Reads the attachment's data in chunks into `data` and returns the count read. The buffer
// has the declared size, zero-filled, when that size fits in what the mailbox can hold;
// beyond that it grows with what arrives and keeps only that.
uint64_t ReadAttachmentData(GuardedPffCalls& calls, LibpffItem* attachment, uint64_t declaredSize,
                            uint64_t mailboxFileSize, std::string& data) {
  const uint64_t trusted = std::max<uint64_t>(mailboxFileSize, kReadChunkBytes);
  if (!TryResize(data, std::min(declaredSize, trusted))) return 0;
  uint64_t total = 0;
  while (total < declaredSize) {
    if (total == data.size() && !TryResize(data, std::min(declaredSize, total * 2))) break;
    const std::size_t want =
        static_cast<std::size_t>(std::min<uint64_t>(data.size() - total, kReadChunkBytes));
    const ssize_t count = ReadChunk(calls, attachment, data.data() + total, want);
    if (count <= 0) break;
    total += std::min(static_cast<uint64_t>(count), static_cast<uint64_t>(want));
  }
  if (declaredSize > trusted) data.resize(static_cast<std::size_t>(total));
  return total;
}

}  // namespace

bool PstArchive::ReadAttachments(LibpffItem* message, const PstAttachmentSink& sink,
                                 uint32_t* damageFlags) {
  const LibpffApi& api = GetLibpffApi();
  int count = 0;
  if (!CallLibpff(api.libpff_message_get_number_of_attachments, message, &count) || count <= 0)
    return true;
  // Embedded messages as ".eml" attachments (exportEmbeddedMessages) are not made here: an
  // attached item goes through the data steps like any attachment.
  GuardedPffCalls reads("attachment_read");
  for (int index = 0; index < count; ++index) {
    PffItem attachment;
    if (!CallLibpff(api.libpff_message_get_attachment, message, index, attachment.out()) ||
        !attachment) {
      MarkDamage(damageFlags, brantic::kDamageAttachmentIncomplete);
      continue;
    }
    // The names first: after a fault in the data read the library is not called again.
    PwxAttachment record;
    record.fileName =
        ReadMessageString(attachment.get(), brantic::kPropertyAttachLongFileName, mailboxFileSize_);
    uint64_t size = 0;
    if (!CallLibpff(api.libpff_attachment_get_data_size, attachment.get(), &size) || size == 0) {
      if (!record.fileName.empty()) MarkDamage(damageFlags, brantic::kDamageAttachmentWithoutData);
      continue;
    }
    record.mimeType =
        ReadMessageString(attachment.get(), brantic::kPropertyAttachMimeTag, mailboxFileSize_);
    record.contentId =
        ReadMessageString(attachment.get(), brantic::kPropertyAttachContentId, mailboxFileSize_);
    record.isInline = !record.contentId.empty();

    const uint64_t read =
        ReadAttachmentData(reads, attachment.get(), size, mailboxFileSize_, record.data);
    if (read == 0) {
      MarkDamage(damageFlags,
                 brantic::kDamageAttachmentWithoutData | brantic::kDamageAttachmentIncomplete);
    } else {
      if (read < size)
        MarkDamage(damageFlags, brantic::kDamageZeroFilled | brantic::kDamageAttachmentIncomplete);
      if (sink) sink(record);
    }
    if (reads.damaged()) {
      attachment.release();
      return false;
    }
  }
  return true;
}

std::vector<PstArchive::WalkPosition> PstArchive::BuildWalkList(LibpffItem* folderItem,
                                                                int32_t folderIndex) {
  std::vector<WalkPosition> positions;
  const PstFolderInfo& folder = folders[folderIndex];
  if (folder.isVirtual) {
    for (const int32_t cacheIndex : folder.cacheIndices) {
      if (cacheIndex < 0 || static_cast<std::size_t>(cacheIndex) >= messages.size()) continue;
      const PstMessageInfo& row = messages[static_cast<std::size_t>(cacheIndex)];
      positions.push_back({row.sourceKind, row.messageIndex});
    }
    return positions;
  }
  const int32_t known = folder.messageCount;
  const int32_t count = known >= 0 ? known : CountFolderMessages(folderItem, folderIndex);
  positions.reserve(static_cast<std::size_t>(std::max(count, 0)));
  for (int32_t position = 0; position < count; ++position)
    positions.push_back({brantic::kSourceSubMessage, position});
  return positions;
}

bool PstArchive::ForEachFolderMessage(int32_t folderIndex, const PstMessageCallback& onMessage,
                                      const PstAttachmentSink& onAttachment,
                                      std::string& errorText) {
  errorText.clear();
  if (!isOpen || !IsValidFolderIndex(folderIndex)) {
    errorText = "Invalid folder index.";
    return false;
  }
  if (!CheckAttachmentReaders(errorText)) return false;
  const PriorityLock lock(*this);
  PffItem folderItem;
  if (!OpenFolderItemOrFail(folderIndex, folderItem, errorText)) return false;
  FolderContentsTable contents(folderItem.get(), mailboxFileSize_);
  for (const WalkPosition& position : BuildWalkList(folderItem.get(), folderIndex)) {
    // What the folder lists as never e-mail is passed over before the item is read.
    if (position.sourceKind == brantic::kSourceSubMessage &&
        contents.ListsNonMailClass(position.position)) {
      continue;
    }
    PffItem message;
    if (!GetMessageItem(folderItem.get(), position.sourceKind, position.position, message.out()))
      continue;
    uint8_t itemType = 0;
    if (!CallLibpff(GetLibpffApi().libpff_item_get_type, message.get(), &itemType) ||
        !brantic::IsMailItemType(itemType)) {
      continue;
    }
    PstMessageInfo row;
    row.folderIndex = folderIndex;
    row.messageIndex = position.position;
    row.sourceKind = position.sourceKind;
    row.itemType = itemType;
    row.subject = StripSubjectMarker(
        ReadMessageString(message.get(), brantic::kPropertySubject, mailboxFileSize_));
    row.deliveryTime = ReadMessageDeliveryTime(message.get());
    if (onMessage) {
      const PwxMsgAction action = onMessage(row);
      if (action == PwxMsgAction::Stop) break;
      if (action != PwxMsgAction::Process) continue;
    }
    if (!ReadAttachments(message.get(), onAttachment, nullptr)) {
      // The library faulted: nothing more is asked of it in this walk, frees included.
      message.release();
      contents.Abandon();
      folderItem.release();
      break;
    }
  }
  return true;
}

bool PstArchive::ReadMessageAttachments(const PstMessageInfo& row, const PstAttachmentSink& sink,
                                        std::string& errorText) {
  errorText.clear();
  if (!isOpen) {
    errorText = "Archive is not open.";
    return false;
  }
  if (!CheckAttachmentReaders(errorText)) return false;
  const PriorityLock lock(*this);
  PffItem folderItem;
  PffItem message;
  if (!OpenRowMessage(row, folderItem, message, errorText)) return false;
  if (!ReadAttachments(message.get(), sink, nullptr)) {
    message.release();
    folderItem.release();
  }
  return true;
}
