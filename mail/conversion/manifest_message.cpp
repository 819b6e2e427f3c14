/*
 * Turns a ManifestMessage into one JSON object and manages the single data file that attachments'
 * bytes are appended to. WriteMessageJson writes members in a fixed order and leaves out empty
 * strings, absent numbers and values equal to the writer's defaults. It recurses through
 * WriteAttachmentJson for attached messages. A file attachment is written as a path, offset and
 * length into the data file, a range that ManifestFiles::AppendData fills in the record before the
 * message is written. The first failed open, write or close of that file sticks: later appends
 * return false and its errno is kept.
 */
#include "mail/conversion/manifest_message.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>
#include <utility>

#include "mail/conversion/manifest_text.h"
#include "mail/helpers/filetime.h"
#include "mail/pff/message_property_ids.h"

namespace brantic {
namespace {

// The attach-method value of data stored by value; an attachment with it carries no "method"
// member.
constexpr std::uint32_t kAttachByValue = 1;
// What the writer takes for a message without the key.
constexpr std::uint32_t kWritersSubjectMarker = 1;
constexpr std::string_view kWritersMessageClass = "IPM.Note";
// The flags' bits the writer sets itself: read and has-attachment.
constexpr std::uint32_t kWritersMessageFlags = kMessageFlagRead | kMessageFlagHasAttachments;

// Writes "key":"value" with no leading comma; only the value is escaped, so callers pass literal
// keys.
void WriteString(std::ostream& out, const char* key, std::string_view value) {
  out << '"' << key << "\":\"" << JsonEscape(value) << '"';
}

// A comma and the member, when the value is not empty.
void WriteStringIfAny(std::ostream& out, const char* key, std::string_view value) {
  if (value.empty()) return;
  out << ',';
  WriteString(out, key, value);
}

// Any kind other than Cc or Bcc, unknown values included, is written as "to".
const char* RecipientTypeText(std::uint32_t kind) {
  return kind == kRecipientCc ? "cc" : kind == kRecipientBcc ? "bcc" : "to";
}

// "name" and "email" always, the address type and SMTP address when known.
void WriteAddressMembers(std::ostream& out, const ManifestAddress& address) {
  WriteString(out, "name", address.name);
  out << ',';
  WriteString(out, "email", address.address);
  WriteStringIfAny(out, "addressType", address.addressType);
  WriteStringIfAny(out, "smtp", address.smtpAddress);
}

// The display-to names of a message without a recipient table, each as a To recipient.
void WriteDisplayToRecipients(std::ostream& out, std::string_view displayTo) {
  bool first = true;
  std::size_t start = 0;
  // Splits on ';' and trims spaces and tabs, and drops empty pieces without a comma, so "Ann;
  // ;Bob" gives two recipients. Running while start equals the size reads a last piece with no ';'
  // after it, and clamping find's npos to the size ends the loop.
  while (start <= displayTo.size()) {
    const std::size_t end = std::min(displayTo.find(';', start), displayTo.size());
    std::string_view piece = displayTo.substr(start, end - start);
    start = end + 1;
    while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t')) piece.remove_prefix(1);
    while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t')) piece.remove_suffix(1);
    if (piece.empty()) continue;
    if (!first) out << ',';
    first = false;
    out << '{';
    WriteString(out, "name", piece);
    out << ",\"email\":\"\",\"type\":\"to\"}";
  }
}

void WriteRecipients(std::ostream& out, const ManifestMessage& message) {
  out << "\"recipients\":[";
  // The display-to names are written only when the table is empty, and then the loop below writes
  // nothing, so one array never mixes the two sources.
  if (message.recipients.empty()) WriteDisplayToRecipients(out, message.displayTo);
  bool first = true;
  for (const ManifestRecipient& recipient : message.recipients) {
    if (!first) out << ',';
    first = false;
    out << '{';
    WriteString(out, "name", recipient.address.name);
    out << ',';
    WriteString(out, "email", recipient.address.address);
    out << ",\"type\":\"" << RecipientTypeText(recipient.kind) << '"';
    WriteStringIfAny(out, "addressType", recipient.address.addressType);
    WriteStringIfAny(out, "smtp", recipient.address.smtpAddress);
    // The writer's own choice (the name) is left to it; an empty one says there is none.
    if (recipient.displayName != recipient.address.name) {
      out << ',';
      WriteString(out, "displayName", recipient.displayName);
    }
    out << '}';
  }
  out << ']';
}

// The exact times as FILETIME numbers, those that are known.
void WriteTimes(std::ostream& out, const ManifestMessage& message) {
  const std::pair<const char*, std::uint64_t> times[] = {{"submit", message.submitTime},
                                                         {"delivery", message.deliveryTime},
                                                         {"creation", message.creationTime},
                                                         {"modification", message.modificationTime}};
  bool first = true;
  for (const auto& [key, time] : times) {
    // A zero FILETIME means absent. The first known time opens the "times" object, so with only
    // the delivery time set the output is ,"times":{"delivery":N}, and with none set the member is
    // left out.
    if (time == 0) continue;
    out << (first ? ",\"times\":{" : ",") << '"' << key << "\":" << time;
    first = false;
  }
  if (!first) out << '}';
}

// A comma and the member as an array of strings, when there are any.
void WriteStringsIfAny(std::ostream& out, const char* key, const std::vector<std::string>& values) {
  if (values.empty()) return;
  out << ",\"" << key << "\":[";
  for (std::size_t i = 0; i < values.size(); ++i) out << (i == 0 ? "\"" : ",\"") << JsonEscape(values[i]) << '"';
  out << ']';
}

void WriteNumberIfAny(std::ostream& out, const char* key, const std::optional<std::uint32_t>& value) {
  if (value) out << ",\"" << key << "\":" << *value;
}

void WriteAttachmentJson(std::ostream& out, const ManifestAttachment& attachment) {
  out << '{';
  WriteString(out, "name", attachment.name);
  WriteStringIfAny(out, "cid", attachment.contentId);
  WriteStringIfAny(out, "mime", attachment.mimeType);
  // An attached message never carries a method. An empty optional compares unequal to 1, and
  // WriteNumberIfAny then writes nothing.
  if (!attachment.message && attachment.method != kAttachByValue) WriteNumberIfAny(out, "method", attachment.method);
  WriteNumberIfAny(out, "renderingPosition", attachment.renderingPosition);
  out << ',';
  if (attachment.message) {
    out << "\"message\":";
    WriteMessageJson(out, *attachment.message);
  } else {
    // The range comes from AppendData: the attachment's bytes start at the offset in the shared
    // data file.
    WriteString(out, "path", attachment.dataFile.string());
    out << ",\"offset\":" << attachment.dataOffset << ",\"length\":" << attachment.dataLength;
  }
  out << '}';
}

}  // namespace

void ManifestFiles::NoteFailure() {
  // Only the first failure is recorded, and only once the stream reports one. Callers zero errno
  // before each operation, so a failure that set no errno records 0.
  if (!failed_ && !data_) {
    failed_ = true;
    error_ = errno;
  }
}

bool ManifestFiles::AppendData(const std::function<bool(const DataSink&)>& produce, ManifestAttachment& record) {
  const std::filesystem::path file = DataFile();
  // The file is opened, and truncated, on the first append only. A failed open is never retried,
  // and every later call returns false without running produce.
  if (!data_.is_open() && !failed_) {
    errno = 0;
    data_.open(file, std::ios::binary | std::ios::trunc);
    NoteFailure();
  }
  if (failed_) return false;
  // Ranges follow one another: a first attachment of 100 bytes gets offset 0 and length 100, and
  // the next one of 50 bytes gets offset 100 and length 50.
  const std::uint64_t start = dataEnd_;
  const bool whole = produce([this](const char* bytes, std::size_t size) {
    errno = 0;
    data_.write(bytes, static_cast<std::streamsize>(size));
    NoteFailure();
    // Counts every byte handed, whether or not the write succeeded, so the next range starts after
    // them.
    dataEnd_ += size;
  });
  // A producer that handed no bytes also gives false, and record is left without a data range.
  if (failed_ || !whole || dataEnd_ == start) return false;
  record.dataFile = file;
  record.dataOffset = start;
  record.dataLength = dataEnd_ - start;
  return true;
}

bool ManifestFiles::FinishData() {
  errno = 0;
  // Closing flushes buffered bytes, so a failed write may first show here.
  if (data_.is_open()) data_.close();
  NoteFailure();
  // Also false when an earlier open or write failed, even when there was nothing left to close.
  return !failed_;
}

void ManifestFiles::PrepareHtml(std::string& html) const {
  if (!includeImages_ && !html.empty()) html = StripImgTags(html);
}

std::string FallbackAttachmentName(int index) {
  char name[32];
  // Numbers from 1 with at least three digits: index 0 gives attachment_001.bin and index 999
  // gives attachment_1000.bin.
  std::snprintf(name, sizeof name, "attachment_%03d.bin", index + 1);
  return name;
}

void WriteMessageJson(std::ostream& out, const ManifestMessage& message) {
  out << '{';
  WriteString(out, "subject", message.subject);
  // The values the writer takes when a key is absent are left out.
  if (message.subjectMarker != kWritersSubjectMarker) WriteNumberIfAny(out, "subjectMarker", message.subjectMarker);
  if (message.messageClass != kWritersMessageClass) WriteStringIfAny(out, "messageClass", message.messageClass);
  WriteStringIfAny(out, "bodyHtml", message.bodyHtml);
  WriteStringIfAny(out, "bodyPlain", message.bodyPlain);
  WriteStringIfAny(out, "bodyRtf", message.bodyRtf);
  out << ",\"from\":{";
  WriteAddressMembers(out, message.sender);
  out << '}';
  const ManifestAddress& represented = message.sentRepresenting;
  // sentRepresenting is written only when at least one of its four strings is set, while "from" is
  // always written, even with every member empty.
  if (!represented.name.empty() || !represented.address.empty() || !represented.addressType.empty() ||
      !represented.smtpAddress.empty()) {
    out << ",\"sentRepresenting\":{";
    WriteAddressMembers(out, represented);
    out << '}';
  }
  out << ',';
  WriteRecipients(out, message);
  WriteStringIfAny(out, "headers", message.transportHeaders);
  WriteStringIfAny(out, "messageId", message.internetMessageId);
  WriteStringIfAny(out, "inReplyTo", message.inReplyTo);
  WriteStringIfAny(out, "references", message.references);
  WriteStringIfAny(out, "replyTo", message.replyToNames);
  WriteStringIfAny(out, "replyToEntries", message.replyToEntries);
  WriteStringIfAny(out, "conversationTopic", message.conversationTopic);
  WriteStringIfAny(out, "conversationIndex", message.conversationIndex);
  // The date prefers the delivery time and falls back to the submit time. The member is left out
  // when the formatted text is empty.
  WriteStringIfAny(out, "date", FormatIsoUtc(message.deliveryTime != 0 ? message.deliveryTime : message.submitTime));
  WriteTimes(out, message);
  WriteNumberIfAny(out, "importance", message.importance);
  WriteNumberIfAny(out, "sensitivity", message.sensitivity);
  // The read state is always written, as true or false.
  out << ",\"read\":" << (message.read ? "true" : "false");
  // The flags are written whole, and only when a bit other than read and has-attachments is set.
  // Flags of just 0x1 are left out, while any other bit brings the read bit with it.
  if (message.flags && (*message.flags & ~kWritersMessageFlags) != 0) WriteNumberIfAny(out, "flags", message.flags);
  WriteNumberIfAny(out, "flagStatus", message.flagStatus);
  WriteNumberIfAny(out, "followupIcon", message.followupIcon);
  // Zero means there is no completion time.
  if (message.flagCompleteTime != 0) out << ",\"flagCompleteTime\":" << message.flagCompleteTime;
  WriteStringsIfAny(out, "categories", message.categories);
  out << ",\"attachments\":[";
  bool first = true;
  for (const ManifestAttachment& attachment : message.attachments) {
    if (!first) out << ',';
    first = false;
    WriteAttachmentJson(out, attachment);
  }
  // The attachments array is always present, and empty when the message has none.
  out << "]}";
}

}  // namespace brantic
