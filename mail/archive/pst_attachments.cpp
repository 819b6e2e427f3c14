// Attachment reading and the walk of one folder's messages for the attachment export.
#include <algorithm>
#include <new>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "mail/archive/attachment_data_reader.h"
#include "mail/archive/damage_flags.h"
#include "mail/pff/folder_contents_table.h"
#include "mail/pff/guarded_pff_calls.h"
#include "mail/pff/item_properties.h"
#include "mail/log/pst_log.h"
#include "mail/pff/message_property_ids.h"
#include "mail/pff/pff_item.h"
#include "mail/archive/pst_archive.h"

using brantic::PstMessageInfo;
using brantic::PwxAttachment;
using brantic::PwxMsgAction;

namespace {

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

// libpff's attachment type of an attached item (a message, appointment or other item).
constexpr int kAttachedItemType = 'i';

void MarkDamage(uint32_t* damageFlags, uint32_t bits) {
  if (damageFlags != nullptr) *damageFlags |= bits;
}

// One read of at most `size` bytes at the attachment's current offset under the guard: the
// count read, 0 at the end, below 0 on an error or a caught fault.
ssize_t ReadChunk(GuardedPffCalls& calls, LibpffItem* attachment, char* target, std::size_t size) {
  ssize_t count = -1;
  auto* const bytes = reinterpret_cast<std::uint8_t*>(target);
  return calls.Invoke(count, GetLibpffApi().libpff_attachment_data_read_buffer, attachment, bytes,
                      size)
             ? count
             : -1;
}

// Whether the attachment is an attached item rather than data of its own.
bool IsAttachedItem(GuardedPffCalls& calls, LibpffItem* attachment) {
  int type = 0;
  return calls.Call(GetLibpffApi().libpff_attachment_get_type, attachment, &type) &&
         type == kAttachedItemType;
}

// The sink of a walk under `lock`, handing each record on to `sink`: work waiting for the
// archive is let in after each record and between the pieces of streamed data, and the sink's
// waits on something other than the archive leave it to others.
PstAttachmentSink GivingWay(PstArchive::PriorityLock& lock, const PstAttachmentSink& sink) {
  if (!sink) return sink;
  return [&lock, &sink](PwxAttachment& record) {
    record.leaveMailboxWhile = [&lock](const std::function<void()>& wait) { lock.LeaveWhile(wait); };
    if (record.readPieces) {
      record.readPieces = [&lock, read = std::move(record.readPieces)](
                              const std::function<void(std::string_view)>& piece) {
        return read([&lock, &piece](std::string_view bytes) {
          piece(bytes);
          lock.LetWaitingWorkIn();
        });
      };
    }
    sink(record);
    lock.LetWaitingWorkIn();
  };
}

}  // namespace

bool PstArchive::ReadAttachments(LibpffItem* message, const PstAttachmentSink& sink,
                                 uint32_t* damageFlags) {
  GuardedPffCalls calls = Calls("attachment");
  return ReadAttachments(calls, message, sink, damageFlags);
}

bool PstArchive::ReadAttachments(GuardedPffCalls& calls, LibpffItem* message,
                                 const PstAttachmentSink& sink, uint32_t* damageFlags) {
  const LibpffApi& api = GetLibpffApi();
  int count = 0;
  if (!calls.Call(api.libpff_message_get_number_of_attachments, message, &count) || count <= 0)
    return !calls.damaged();
  GuardedPffCalls reads = Calls("attachment_read");
  const uint64_t trusted = std::max<uint64_t>(mailboxFileSize_, kAttachmentReadChunkBytes);
  for (int index = 0; index < count && !calls.damaged(); ++index) {
    PffItem attachment(calls);
    if (!calls.Call(api.libpff_message_get_attachment, message, index, attachment.out()) ||
        !attachment) {
      if (!calls.damaged()) MarkDamage(damageFlags, brantic::kDamageAttachmentIncomplete);
      continue;
    }
    PwxAttachment record;
    record.fileName = ReadMessageString(calls, attachment.get(),
                                        brantic::kPropertyAttachLongFileName, mailboxFileSize_);
    // An attached item's data is the library's internal form, never a file: it is exported as
    // a message when that option is on; otherwise, or when that fails, the sink only learns
    // that one was passed over.
    if (IsAttachedItem(calls, attachment.get())) {
      if (exportEmbeddedMessages && api.libpff_attachment_get_item != nullptr) {
        PwxAttachment message;
        if (ExportEmbeddedMessage(attachment.get(), message, damageFlags)) {
          if (sink) sink(message);
          continue;
        }
        MarkDamage(damageFlags, brantic::kDamageAttachmentIncomplete);
      }
      record.isAttachedItem = true;
      if (sink) sink(record);
      continue;
    }
    uint64_t size = 0;
    if (!calls.Call(api.libpff_attachment_get_data_size, attachment.get(), &size) || size == 0) {
      if (!record.fileName.empty() && !calls.damaged())
        MarkDamage(damageFlags, brantic::kDamageAttachmentWithoutData);
      continue;
    }
    record.mimeType =
        ReadMessageString(calls, attachment.get(), brantic::kPropertyAttachMimeTag, mailboxFileSize_);
    record.contentId = ReadMessageString(calls, attachment.get(), brantic::kPropertyAttachContentId,
                                         mailboxFileSize_);
    record.isInline = !record.contentId.empty();
    if (calls.damaged()) break;

    LibpffItem* const item = attachment.get();
    const uint64_t read = ReadDeclaredData(
        size, trusted,
        [&reads, item](char* target, std::size_t want) { return ReadChunk(reads, item, target, want); },
        record.data);
    if (read == 0) {
      MarkDamage(damageFlags,
                 brantic::kDamageAttachmentWithoutData | brantic::kDamageAttachmentIncomplete);
    } else {
      if (read < size)
        MarkDamage(damageFlags, brantic::kDamageZeroFilled | brantic::kDamageAttachmentIncomplete);
      if (sink) sink(record);
    }
  }
  return !calls.damaged();
}

std::vector<PstArchive::WalkPosition> PstArchive::BuildWalkList(GuardedPffCalls& calls,
                                                                LibpffItem* folderItem,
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
  const int32_t count = FolderPositionCount(calls, folderItem, folderIndex);
  positions.reserve(static_cast<std::size_t>(std::max(count, 0)));
  for (int32_t position = 0; position < count; ++position)
    positions.push_back({brantic::kSourceSubMessage, position});
  return positions;
}

bool PstArchive::ForEachFolderMessage(int32_t folderIndex, const PstMessageCallback& onMessage,
                                      const PstAttachmentSink& onAttachment, std::string& errorText,
                                      ListedNonMail listedNonMail, uint64_t streamAbove,
                                      const PstAttachmentBuffers& buffers) {
  errorText.clear();
  if (!isOpen || !IsValidFolderIndex(folderIndex)) {
    errorText = "Invalid folder index.";
    return false;
  }
  if (!CheckAttachmentReaders(errorText)) return false;
  PriorityLock lock(*this);
  const PstAttachmentSink sink = GivingWay(lock, onAttachment);
  // The node database reads each message's class from the message itself, so chosen messages
  // walk there too, by the same positions; the contents table's labels count on the library's road.
  if (ListsNodeDatabaseMessages(folderIndex))
    return WalkNodeDatabaseFolder(lock, folderIndex, onMessage, sink, streamAbove, buffers, errorText);
  const auto readAttachments = [this, &sink](GuardedPffCalls& calls, LibpffItem* message, const PstMessageInfo&) {
    return ReadAttachments(calls, message, sink, nullptr);
  };
  return WalkFolderMessages(lock, folderIndex, onMessage, readAttachments, errorText, listedNonMail);
}

bool PstArchive::WalkFolderMessages(PriorityLock& lock, int32_t folderIndex, const PstMessageCallback& onMessage,
                                    const ProcessedMessageStep& onProcessed,
                                    std::string& errorText, ListedNonMail listedNonMail) {
  if (!RequireUnfaulted(errorText)) return false;
  GuardedPffCalls calls = Calls("export_walk");
  PffItem folderItem(calls);
  if (!OpenFolderItemOrFail(folderIndex, folderItem, errorText)) return false;
  const bool passOverListed = listedNonMail == ListedNonMail::kPassOver;
  FolderContentsTable contents(calls, passOverListed ? folderItem.get() : nullptr,
                               mailboxFileSize_);
  int32_t passedOver = 0;
  for (const WalkPosition& position : BuildWalkList(calls, folderItem.get(), folderIndex)) {
    lock.LetWaitingWorkIn();
    if (calls.damaged()) break;
    // What the folder lists as never e-mail is passed over before the item is read.
    if (passOverListed && position.sourceKind == brantic::kSourceSubMessage &&
        contents.ListsNonMailClass(position.position)) {
      ++passedOver;
      continue;
    }
    if (WalkLibraryMessage(calls, folderItem.get(), folderIndex, position, 0, onMessage,
                           onProcessed) == WalkStep::kStop)
      break;
  }
  LogPassedOverPositions(folderIndex, passedOver);
  // The messages handled before a fault stand; the folder's walk fails after it.
  if (!calls.damaged()) return true;
  errorText = kLibraryFaultedText;
  return false;
}

PstArchive::WalkStep PstArchive::WalkLibraryMessage(GuardedPffCalls& calls, LibpffItem* folderItem,
                                                    int32_t folderIndex, WalkPosition position,
                                                    uint32_t expectedIdentifier,
                                                    const PstMessageCallback& onMessage,
                                                    const ProcessedMessageStep& onProcessed) {
  PffItem message(calls);
  if (!GetMessageItem(calls, folderItem, position.sourceKind, position.position, message.out()))
    return WalkStep::kUnread;
  if (expectedIdentifier != 0 && GetItemIdentifier(calls, message.get()) != expectedIdentifier)
    return WalkStep::kUnread;
  uint8_t itemType = 0;
  if (!calls.Call(GetLibpffApi().libpff_item_get_type, message.get(), &itemType)) return WalkStep::kUnread;
  if (!brantic::IsMailItemType(itemType)) return WalkStep::kNext;
  PstMessageInfo row;
  row.folderIndex = folderIndex;
  row.messageIndex = position.position;
  row.sourceKind = position.sourceKind;
  row.itemType = itemType;
  row.subject = StripSubjectMarker(
      ReadMessageString(calls, message.get(), brantic::kPropertySubject, mailboxFileSize_));
  row.deliveryTime = ReadMessageDeliveryTime(calls, message.get());
  if (calls.damaged()) return WalkStep::kStop;
  if (onMessage) {
    const PwxMsgAction action = onMessage(row);
    if (action == PwxMsgAction::Stop) return WalkStep::kStop;
    if (action != PwxMsgAction::Process) return WalkStep::kNext;
  }
  return onProcessed(calls, message.get(), row) ? WalkStep::kNext : WalkStep::kStop;
}

void PstArchive::LogPassedOverPositions(int32_t folderIndex, int32_t passedOver) const {
  if (passedOver == 0) return;
  PstLog("export_walk", ("folder_index=" + std::to_string(folderIndex) + " passed over " +
                         std::to_string(passedOver) +
                         " positions the contents table lists as not e-mail")
                            .c_str());
}

bool PstArchive::ReadMessageAttachments(const PstMessageInfo& row, const PstAttachmentSink& sink,
                                        std::string& errorText) {
  errorText.clear();
  if (!RequireOpen(errorText)) return false;
  if (!CheckAttachmentReaders(errorText)) return false;
  const PriorityLock lock(*this);
  if (!RequireUnfaulted(errorText)) return false;
  GuardedPffCalls calls = Calls("message_attachments");
  PffItem folderItem(calls);
  PffItem message(calls);
  if (!OpenRowMessage(calls, row, folderItem, message, errorText)) return false;
  if (ReadAttachments(calls, message.get(), sink, nullptr)) return true;
  errorText = kLibraryFaultedText;
  return false;
}
