/*
 * Builds a ManifestMessage from a message object read through the node database and appends its
 * attachments' bytes to the ManifestFiles data file. ReadMessage first reads the header fields
 * through a MessageValueSource over the property context. It then reads the recipients, the HTML,
 * plain and RTF bodies, and each kept attachment, recursing into attached messages with the same
 * Reading. Damaged data are raised as ndb::FormatError, and the caller's left-out counts change
 * only after the whole message has been read.
 */
#include "mail/conversion/ndb_manifest_message.h"

#include "mail/ndb/node_values.h"
#include "mail/pff/item_properties.h"

namespace brantic {
namespace {

constexpr std::uint16_t kPropertyBodyPlain = 0x1000;
constexpr std::uint16_t kPropertyBodyHtml = 0x1013;
constexpr std::uint16_t kFirstNamedProperty = 0x8000;

// Prefers the binary form joined from its blocks, with trailing NUL bytes dropped, and falls back
// to the string form; the result is empty when neither is stored.
std::string HtmlBody(const ndb::PropertyContext& properties) {
  if (auto blocks = properties.BinaryBlocks(kPropertyBodyHtml)) {
    ndb::Bytes joined = ndb::JoinBlocks(std::move(*blocks));
    std::string html(joined.begin(), joined.end());
    while (!html.empty() && html.back() == '\0') html.pop_back();
    return html;
  }
  return properties.String(kPropertyBodyHtml).value_or(std::string());
}

// Appends the attachment's data to the data file; false when it has none.
bool WriteAttachmentData(const ndb::MessageObject& message, const ndb::AttachmentSummary& attachment,
                         ManifestFiles& files, ManifestAttachment& record) {
  const bool written = files.AppendData(
      [&](const ManifestFiles::DataSink& sink) {
        const uint64_t handed = message.StreamAttachmentData(attachment, [&sink](std::span<const uint8_t> piece) {
          sink(reinterpret_cast<const char*>(piece.data()), piece.size());
        });
        // A byte count that differs from the summary's size is treated as damage and raised out of
        // AppendData.
        if (handed != attachment.dataSize) throw ndb::FormatError("attachment data disagree with their size");
        return true;
      },
      record);
  // A failed data file, from this append or an earlier one, is raised as FormatError rather than
  // returned as false.
  if (files.DataFailed()) throw ndb::FormatError("cannot write the attachments' data file");
  return written;
}

std::string JoinedBinary(const ndb::PropertyContext& properties, std::uint16_t id) {
  std::string joined;
  if (auto blocks = properties.BinaryBlocks(id)) {
    for (const ndb::Bytes& block : *blocks) joined.append(block.begin(), block.end());
  }
  return joined;
}

MessageValueSource ValuesOf(const ndb::PropertyContext& properties) {
  // Each lambda holds a reference to properties, so the source is used only while the context
  // lives. Absent strings and binaries read as empty, and absent FILETIMEs read as 0.
  return {[&properties](std::uint16_t id) { return properties.String(id).value_or(std::string()); },
          [&properties](std::uint16_t id) { return JoinedBinary(properties, id); },
          [&properties](std::uint16_t id) { return properties.Integer32(id); },
          [&properties](std::uint16_t id) { return properties.Integer64(id).value_or(0); }};
}

std::vector<ManifestRecipient> RecipientsOf(const ndb::MessageObject& object) {
  std::vector<ManifestRecipient> recipients;
  for (ndb::RecipientRow& row : object.Recipients(true)) {
    // Rows with no name, e-mail or SMTP address are dropped, and a row without a type counts as
    // To.
    if (row.name.empty() && row.emailAddress.empty() && row.smtpAddress.empty()) continue;
    recipients.push_back({{std::move(row.name), std::move(row.emailAddress), std::move(row.addressType),
                           std::move(row.smtpAddress)},
                          row.type.value_or(kRecipientTo),
                          std::move(row.displayName)});
  }
  return recipients;
}

// Whether the message holds a named property other than the one carried (the categories).
bool HasNamedPropertiesLeftOut(const ndb::PropertyContext& properties, std::optional<std::uint16_t> carried) {
  const std::vector<ndb::PropertyEntry>& entries = properties.Entries();
  // Walks from the end while ids are 0x8000 or above, so it finds every named property only when
  // the entries are sorted by id. With carried 0x801A and named ids 0x8005 and 0x801A, 0x8005
  // makes the result true; with no carried id, any named property does.
  for (auto entry = entries.rbegin(); entry != entries.rend() && entry->id >= kFirstNamedProperty; ++entry) {
    if (entry->id != carried) return true;
  }
  return false;
}

struct Reading {
  ManifestFiles& files;
  LeftOutItems& leftOut;
  std::optional<std::uint16_t> categoriesProperty;
};

ManifestMessage ReadMessage(const ndb::MessageObject& object, Reading& reading) {
  ManifestFiles& files = reading.files;
  LeftOutItems& leftOut = reading.leftOut;
  const ndb::PropertyContext& properties = object.Properties();
  if (HasNamedPropertiesLeftOut(properties, reading.categoriesProperty)) ++leftOut.namedPropertyMessages;
  ManifestMessage message;
  if (reading.categoriesProperty) {
    // Absent categories read as an empty list.
    message.categories = properties.Strings(*reading.categoriesProperty).value_or(std::vector<std::string>());
  }
  const MessageValueSource values = ValuesOf(properties);
  ReadManifestHeaderFields(values, message);
  message.recipients = RecipientsOf(object);
  message.bodyHtml = HtmlBody(properties);
  message.bodyPlain = properties.String(kPropertyBodyPlain).value_or(std::string());
  // Runs after both bodies are read, because the RTF's text is used only when neither an HTML nor
  // a plain body is present.
  ReadManifestRtfBody(values, message);
  // Image tags are stripped after the RTF step, so HTML taken from the RTF is stripped too.
  files.PrepareHtml(message.bodyHtml);
  const std::vector<ndb::AttachmentSummary> attachments = object.Attachments();
  for (std::size_t index = 0; index < attachments.size(); ++index) {
    const ndb::AttachmentSummary& summary = attachments[index];
    // When images are excluded, inline attachments, those with a content id, are skipped without
    // being counted.
    if (!files.KeepsAttachment(summary.contentId)) continue;
    ManifestAttachment record;
    record.name = summary.longFileName;
    record.contentId = summary.contentId;
    record.mimeType = summary.mimeType;
    record.method = summary.method;
    record.renderingPosition = summary.renderingPosition;
    if (summary.IsAttachedMessage()) {
      record.message = std::make_unique<ManifestMessage>(ReadMessage(object.AttachedMessage(summary), reading));
    } else {
      // A zero-size file attachment is counted and left out. One whose append wrote nothing is
      // left out uncounted.
      if (summary.dataSize == 0) {
        ++leftOut.attachmentsWithoutData;
        continue;
      }
      if (!WriteAttachmentData(object, summary, files, record)) continue;
      // The name follows the position among all attachments, dropped ones included: the third
      // summary gets attachment_003.bin even if the first two were left out.
      if (record.name.empty()) record.name = FallbackAttachmentName(static_cast<int>(index));
    }
    message.attachments.push_back(std::move(record));
  }
  return message;
}

}  // namespace

ManifestMessage ReadNdbManifestMessage(const ndb::MessageObject& message, ManifestFiles& files,
                                       LeftOutItems& leftOut, std::optional<std::uint16_t> categoriesProperty) {
  // Counted once the message is read whole: a message refused here is read again elsewhere.
  LeftOutItems parts;
  Reading reading{files, parts, categoriesProperty};
  // For example, if the second attachment's data throw after a zero-size first one was counted,
  // that count is dropped along with the message.
  ManifestMessage read = ReadMessage(message, reading);
  leftOut.namedPropertyMessages += parts.namedPropertyMessages;
  leftOut.attachmentsWithoutData += parts.attachmentsWithoutData;
  return read;
}

}  // namespace brantic
