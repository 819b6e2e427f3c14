// One message of the conversion manifest as plain values, whichever reader read it, the data
// file its attachments' bytes go to, and its JSON object.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "mail/message/pst_message.h"

namespace brantic {

// The message flags' bit of a message that has been read.
inline constexpr std::uint32_t kMessageFlagRead = 0x1;

struct ManifestMessage;

struct ManifestAttachment {
  std::string name;
  std::string contentId;
  std::string mimeType;
  std::optional<std::uint32_t> method;              // as stored, when not by value (1)
  std::optional<std::uint32_t> renderingPosition;  // as stored
  // A file attachment's data: dataLength bytes at dataOffset of dataFile.
  std::filesystem::path dataFile;
  std::uint64_t dataOffset = 0;
  std::uint64_t dataLength = 0;
  std::unique_ptr<ManifestMessage> message;  // an attached message, else null
};

// A sender or recipient as stored; absent strings are empty.
struct ManifestAddress {
  std::string name;
  std::string address;      // in the form the address type names (an X.500 name for "EX")
  std::string addressType;  // "SMTP", "EX" ...
  std::string smtpAddress;
};

struct ManifestRecipient {
  ManifestAddress address;
  std::uint32_t kind = kRecipientTo;  // kRecipientTo, kRecipientCc or kRecipientBcc
  std::string displayName;            // the stored recipient display name; empty when none
};

struct ManifestMessage {
  std::string messageClass;
  std::string subject;  // without the subject-prefix marker
  // The length character of the marker the stored subject opens with; 0 when it has none.
  std::optional<std::uint32_t> subjectMarker;
  ManifestAddress sender;
  ManifestAddress sentRepresenting;
  // The recipient table's rows; without a table the display-to names stand for it.
  std::vector<ManifestRecipient> recipients;
  std::string displayTo;
  std::string transportHeaders;
  std::string internetMessageId;
  std::string inReplyTo;
  std::string references;
  std::string replyToNames;
  std::string replyToEntries;  // bytes
  std::string conversationTopic;
  std::string conversationIndex;  // bytes
  std::string bodyHtml;           // as stored
  std::string bodyPlain;          // UTF-8
  std::string bodyRtf;            // the compressed RTF property, bytes as stored
  // FILETIMEs, 0 when absent.
  std::uint64_t submitTime = 0;
  std::uint64_t deliveryTime = 0;
  std::uint64_t creationTime = 0;
  std::uint64_t modificationTime = 0;
  std::optional<std::uint32_t> importance;
  std::optional<std::uint32_t> sensitivity;
  bool read = true;
  std::optional<std::uint32_t> flags;  // the message flags as stored
  // Follow-up flag: status, icon and completion time (0 when absent).
  std::optional<std::uint32_t> flagStatus;
  std::optional<std::uint32_t> followupIcon;
  std::uint64_t flagCompleteTime = 0;
  std::vector<std::string> categories;  // read where the node database reads the message
  std::vector<ManifestAttachment> attachments;
};

// A message's stored values by property identifier, whichever reader reads them.
struct MessageValueSource {
  std::function<std::string(std::uint16_t)> string;
  std::function<std::string(std::uint16_t)> binary;
  std::function<std::optional<std::uint32_t>(std::uint16_t)> integer32;
  std::function<std::uint64_t(std::uint16_t)> filetime;  // 0 when absent
};

// Fills the message's class, subject, addressing, headers, message identifiers, reply-to,
// conversation, times, importance, sensitivity, flags and follow-up flag from `values`; bodies, recipients and attachments are the reader's own.
void ReadManifestHeaderFields(const MessageValueSource& values, ManifestMessage& message);

// Adds the compressed RTF body as stored; a message with neither an HTML nor a plain body
// also gets the HTML or text its RTF encapsulates.
void ReadManifestRtfBody(const MessageValueSource& values, ManifestMessage& message);

// Attached messages deeper than this are left out.
inline constexpr int kMaxManifestNesting = 8;

// Where a conversion's readers put attachment data (one data file in `folder`, the attachments
// one after the other), and what they keep.
class ManifestFiles {
 public:
  ManifestFiles(std::filesystem::path folder, bool includeImages)
      : folder_(std::move(folder)), includeImages_(includeImages) {}
  using DataSink = std::function<void(const char* bytes, std::size_t size)>;
  // Runs `produce` with a sink that appends to the data file and gives `record` the range the
  // sink filled. False, `record` untouched, when `produce` returns false, nothing was written
  // or the file cannot be written (DataFailed); bytes written then stay unused in the file, as
  // they do when `produce` throws.
  bool AppendData(const std::function<bool(const DataSink&)>& produce, ManifestAttachment& record);
  bool DataFailed() const { return failed_; }
  // Closes the data file; false when a write to it failed.
  bool FinishData();
  // The data file's path, and the errno of its first failed open, write or close (0 when
  // none was known).
  std::filesystem::path DataFile() const { return folder_ / "data.bin"; }
  int DataError() const { return error_; }
  // Without images, inline attachments (those with a content id) are left out and image tags
  // leave the HTML body.
  bool KeepsAttachment(const std::string& contentId) const { return includeImages_ || contentId.empty(); }
  // The HTML body as the manifest carries it; the plain body is read only when it is empty.
  void PrepareHtml(std::string& html) const;

 private:
  std::filesystem::path folder_;
  bool includeImages_ = true;
  std::ofstream data_;
  std::uint64_t dataEnd_ = 0;
  bool failed_ = false;
  int error_ = 0;
  // Notes errno when the data file has just failed.
  void NoteFailure();
};

// The name of a nameless attachment at `index` (from 0) of its message's attachments.
std::string FallbackAttachmentName(int index);

// The message's JSON object.
void WriteMessageJson(std::ostream& out, const ManifestMessage& message);

}  // namespace brantic
