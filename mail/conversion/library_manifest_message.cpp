/*
 * Reads one message from a PST through the guarded library calls into a ManifestMessage: header
 * fields, recipients, HTML, plain and RTF bodies, and attachments. LibraryMessageReader holds the
 * calls, file size, output files and left-out counters for one top-level read. Read fills the
 * fields, then ReadAttachments either streams a file attachment's data into the files with
 * CopyAttachmentData or reads an attached message by calling Read again one level deeper. An
 * attachment that fails at any step is dropped from the message, and the message itself is still
 * returned.
 */
#include "mail/conversion/library_manifest_message.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "mail/message/recipient_reader.h"
#include "mail/pff/guarded_pff_calls.h"
#include "mail/pff/item_properties.h"
#include "mail/pff/message_property_ids.h"
#include "mail/pff/pff_item.h"
#include "mail/pff/record_set_values.h"

namespace brantic {
namespace {

// libpff's attachment type for an attached item, compared with the int that
// libpff_attachment_get_type writes.
constexpr int kAttachedItemType = 'i';
constexpr std::uint16_t kAttachMethod = 0x3705;
constexpr std::uint16_t kRenderingPosition = 0x370B;
// Data are read in pieces of at most 1 MiB, so the buffer stays that size however large the
// attachment is.
constexpr std::size_t kReadPieceBytes = std::size_t{1} << 20;

// Appends the attachment's data to the data file piece by piece; false when nothing could be
// read.
bool CopyAttachmentData(GuardedPffCalls& calls, LibpffItem* attachment, std::uint64_t size, ManifestFiles& files,
                        ManifestAttachment& record) {
  return files.AppendData(
      [&](const ManifestFiles::DataSink& sink) {
        // The buffer takes the smaller of size and a piece, so a 300-byte attachment allocates 300
        // bytes.
        std::vector<char> piece(static_cast<std::size_t>(std::min<std::uint64_t>(size, kReadPieceBytes)));
        std::uint64_t done = 0;
        while (done < size) {
          const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, piece.size()));
          ssize_t read = -1;
          // A failed call, or a read of zero or fewer bytes, stops the copy; what was read so far
          // has already gone to the sink.
          if (!calls.Invoke(read, GetLibpffApi().libpff_attachment_data_read_buffer, attachment,
                            reinterpret_cast<std::uint8_t*>(piece.data()), want) ||
              read <= 0) {
            break;
          }
          sink(piece.data(), static_cast<std::size_t>(read));
          done += static_cast<std::uint64_t>(read);
        }
        // A partial copy counts as success once any byte arrived, for example 2 MiB of a 5 MiB
        // attachment.
        return done > 0;
      },
      record);
}

class LibraryMessageReader {
 public:
  LibraryMessageReader(GuardedPffCalls& calls, std::uint64_t fileSize, ManifestFiles& files, LeftOutItems& leftOut)
      : calls_(calls), api_(GetLibpffApi()), fileSize_(fileSize), files_(files), leftOut_(leftOut) {}

  ManifestMessage Read(LibpffItem* item, int nesting) {
    const MessageValueSource values = ValuesOf(item);
    ManifestMessage message;
    ReadManifestHeaderFields(values, message);
    std::vector<PstRecipient> rows;
    ReadRecipients(calls_, item, rows, false, fileSize_, true);
    for (PstRecipient& row : rows) {
      // Each recipient row is moved into the manifest's nested form: the address group, the
      // recipient type and the display name.
      message.recipients.push_back({{std::move(row.name), std::move(row.emailAddress), std::move(row.addressType),
                                     std::move(row.smtpAddress)},
                                    static_cast<std::uint32_t>(row.recipientType),
                                    std::move(row.displayName)});
    }
    message.bodyHtml =
        ReadSizedValue(calls_, item, api_.libpff_message_get_html_body_size, api_.libpff_message_get_html_body, fileSize_);
    message.bodyPlain = ReadPlainTextBody(calls_, item, fileSize_);
    // Runs after both bodies are read, because it fills HTML or plain text from the RTF only when
    // both are empty.
    ReadManifestRtfBody(values, message);
    // Called once the HTML is final, RTF-derived HTML included, and before any attachment is read.
    files_.PrepareHtml(message.bodyHtml);
    ReadAttachments(item, nesting, message);
    return message;
  }

 private:
  std::optional<std::uint32_t> Integer(LibpffItem* item, std::uint16_t id) {
    std::uint32_t value = 0;
    // Reads from record set 0. A missing value gives nullopt, not 0.
    if (!ReadRecordSetInteger(calls_, item, 0, id, &value)) return std::nullopt;
    return value;
  }

  MessageValueSource ValuesOf(LibpffItem* item) {
    return {[this, item](std::uint16_t id) { return ReadMessageString(calls_, item, id, fileSize_); },
            [this, item](std::uint16_t id) { return ReadRecordSetBinary(calls_, item, 0, id, fileSize_); },
            [this, item](std::uint16_t id) { return Integer(item, id); },
            [this, item](std::uint16_t id) { return ReadMessageFiletime(calls_, item, id); }};
  }

  // All four entry points are needed; without any one of them the message keeps no attachments.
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
      // Attachments that the files do not keep by content id are skipped before their type or data
      // are read.
      if (!files_.KeepsAttachment(record.contentId)) continue;
      record.method = Integer(attachment.get(), kAttachMethod);
      record.renderingPosition = Integer(attachment.get(), kRenderingPosition);
      int type = 0;
      // An unreadable type is treated as a file attachment.
      if (calls_.Call(api_.libpff_attachment_get_type, attachment.get(), &type) && type == kAttachedItemType) {
        if (!ReadAttachedMessage(attachment.get(), nesting, record)) continue;
      } else if (!ReadAttachmentFile(attachment.get(), index, record)) {
        continue;
      }
      message.attachments.push_back(std::move(record));
    }
  }

  bool ReadAttachedMessage(LibpffItem* attachment, int nesting, ManifestAttachment& record) {
    // At kMaxManifestNesting levels an attached message is dropped, which bounds the recursion
    // through Read. The top message is at nesting 0.
    if (nesting >= kMaxManifestNesting || api_.libpff_attachment_get_item == nullptr) return false;
    PffItem inner(calls_);
    if (!calls_.Call(api_.libpff_attachment_get_item, attachment, inner.out()) || !inner) return false;
    // The inner message uses the same reader, so its attachments go to the same files and
    // counters.
    record.message = std::make_unique<ManifestMessage>(Read(inner.get(), nesting + 1));
    return true;
  }

  bool ReadAttachmentFile(LibpffItem* attachment, int index, ManifestAttachment& record) {
    std::uint64_t size = 0;
    // Only a failed size read or a zero size is counted as without data. A copy that later reads
    // nothing drops the attachment without counting it.
    if (!calls_.Call(api_.libpff_attachment_get_data_size, attachment, &size) || size == 0) {
      ++leftOut_.attachmentsWithoutData;
      return false;
    }
    if (!CopyAttachmentData(calls_, attachment, size, files_, record)) return false;
    // The fallback name is set only after the data are copied, and it uses the attachment's index
    // in this message.
    if (record.name.empty()) record.name = FallbackAttachmentName(index);
    return true;
  }

  GuardedPffCalls& calls_;
  const LibpffApi& api_;
  std::uint64_t fileSize_;
  ManifestFiles& files_;
  LeftOutItems& leftOut_;
};

}  // namespace

ManifestMessage ReadLibraryManifestMessage(GuardedPffCalls& calls, LibpffItem* message,
                                           std::uint64_t mailboxFileSize, ManifestFiles& files,
                                           LeftOutItems& leftOut) {
  // A fresh reader for each top-level message, starting at nesting 0.
  return LibraryMessageReader(calls, mailboxFileSize, files, leftOut).Read(message, 0);
}

}  // namespace brantic
