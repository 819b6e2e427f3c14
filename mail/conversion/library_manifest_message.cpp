#include "mail/conversion/library_manifest_message.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "mail/pff/guarded_pff_calls.h"
#include "mail/pff/item_properties.h"
#include "mail/pff/message_property_ids.h"
#include "mail/pff/pff_item.h"

namespace brantic {
namespace {

constexpr int kAttachedItemType = 'i';
constexpr std::size_t kReadPieceBytes = std::size_t{1} << 20;

bool ReadFlagOf(GuardedPffCalls& calls, LibpffItem* message) {
  std::uint32_t flags = 0;
  if (!calls.Call(GetLibpffApi().libpff_item_get_entry_value_32bit, message, 0, kPropertyMessageFlags, &flags,
                  static_cast<std::uint8_t>(0))) {
    return true;
  }
  return (flags & kMessageFlagRead) != 0;
}

// Appends the attachment's data to the data file piece by piece; false when nothing could be
// read.
bool CopyAttachmentData(GuardedPffCalls& calls, LibpffItem* attachment, std::uint64_t size, ManifestFiles& files,
                        ManifestAttachment& record) {
  return files.AppendData(
      [&](const ManifestFiles::DataSink& sink) {
        std::vector<char> piece(static_cast<std::size_t>(std::min<std::uint64_t>(size, kReadPieceBytes)));
        std::uint64_t done = 0;
        while (done < size) {
          const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, piece.size()));
          ssize_t read = -1;
          if (!calls.Invoke(read, GetLibpffApi().libpff_attachment_data_read_buffer, attachment,
                            reinterpret_cast<std::uint8_t*>(piece.data()), want) ||
              read <= 0) {
            break;
          }
          sink(piece.data(), static_cast<std::size_t>(read));
          done += static_cast<std::uint64_t>(read);
        }
        return done > 0;
      },
      record);
}

class LibraryMessageReader {
 public:
  LibraryMessageReader(GuardedPffCalls& calls, std::uint64_t fileSize, ManifestFiles& files)
      : calls_(calls), api_(GetLibpffApi()), fileSize_(fileSize), files_(files) {}

  ManifestMessage Read(LibpffItem* item, int nesting) {
    ManifestMessage message;
    message.subject = StripSubjectMarker(ReadMessageString(calls_, item, kPropertySubject, fileSize_));
    message.senderName = ReadMessageString(calls_, item, kPropertySenderName, fileSize_);
    message.senderAddress = ReadMessageString(calls_, item, kPropertySenderAddress, fileSize_);
    message.displayTo = ReadMessageString(calls_, item, kPropertyDisplayTo, fileSize_);
    message.bodyHtml =
        ReadSizedValue(calls_, item, api_.libpff_message_get_html_body_size, api_.libpff_message_get_html_body, fileSize_);
    files_.PrepareHtml(message.bodyHtml);
    if (message.bodyHtml.empty()) {
      message.bodyPlain = ReadSizedValue(calls_, item, api_.libpff_message_get_plain_text_body_size,
                                         api_.libpff_message_get_plain_text_body, fileSize_);
    }
    message.deliveryTime = ReadMessageDeliveryTime(calls_, item);
    message.read = ReadFlagOf(calls_, item);
    ReadAttachments(item, nesting, message);
    return message;
  }

 private:
  bool CanReadAttachments() const {
    return api_.libpff_message_get_number_of_attachments != nullptr && api_.libpff_message_get_attachment != nullptr &&
           api_.libpff_attachment_get_data_size != nullptr && api_.libpff_attachment_data_read_buffer != nullptr;
  }

  void ReadAttachments(LibpffItem* item, int nesting, ManifestMessage& message) {
    int count = 0;
    if (!CanReadAttachments() || !calls_.Call(api_.libpff_message_get_number_of_attachments, item, &count)) return;
    for (int index = 0; index < count; ++index) {
      PffItem attachment(calls_);
      if (!calls_.Call(api_.libpff_message_get_attachment, item, index, attachment.out()) || !attachment) continue;
      ManifestAttachment record;
      record.name = ReadMessageString(calls_, attachment.get(), kPropertyAttachLongFileName, fileSize_);
      record.contentId = ReadMessageString(calls_, attachment.get(), kPropertyAttachContentId, fileSize_);
      record.mimeType = ReadMessageString(calls_, attachment.get(), kPropertyAttachMimeTag, fileSize_);
      if (!files_.KeepsAttachment(record.contentId)) continue;
      int type = 0;
      if (calls_.Call(api_.libpff_attachment_get_type, attachment.get(), &type) && type == kAttachedItemType) {
        if (!ReadAttachedMessage(attachment.get(), nesting, record)) continue;
      } else if (!ReadAttachmentFile(attachment.get(), index, record)) {
        continue;
      }
      message.attachments.push_back(std::move(record));
    }
  }

  bool ReadAttachedMessage(LibpffItem* attachment, int nesting, ManifestAttachment& record) {
    if (nesting >= kMaxManifestNesting || api_.libpff_attachment_get_item == nullptr) return false;
    PffItem inner(calls_);
    if (!calls_.Call(api_.libpff_attachment_get_item, attachment, inner.out()) || !inner) return false;
    record.message = std::make_unique<ManifestMessage>(Read(inner.get(), nesting + 1));
    return true;
  }

  bool ReadAttachmentFile(LibpffItem* attachment, int index, ManifestAttachment& record) {
    std::uint64_t size = 0;
    if (!calls_.Call(api_.libpff_attachment_get_data_size, attachment, &size) || size == 0) return false;
    if (!CopyAttachmentData(calls_, attachment, size, files_, record)) return false;
    if (record.name.empty()) record.name = FallbackAttachmentName(index);
    return true;
  }

  GuardedPffCalls& calls_;
  const LibpffApi& api_;
  std::uint64_t fileSize_;
  ManifestFiles& files_;
};

}  // namespace

ManifestMessage ReadLibraryManifestMessage(GuardedPffCalls& calls, LibpffItem* message,
                                           std::uint64_t mailboxFileSize, ManifestFiles& files) {
  return LibraryMessageReader(calls, mailboxFileSize, files).Read(message, 0);
}

}  // namespace brantic
