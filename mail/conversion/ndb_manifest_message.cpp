#include "mail/conversion/ndb_manifest_message.h"

#include "mail/ndb/node_values.h"
#include "mail/pff/item_properties.h"

namespace brantic {
namespace {

constexpr std::uint16_t kPropertyBodyPlain = 0x1000;
constexpr std::uint16_t kPropertyBodyHtml = 0x1013;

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
        if (handed != attachment.dataSize) throw ndb::FormatError("attachment data disagree with their size");
        return true;
      },
      record);
  if (files.DataFailed()) throw ndb::FormatError("cannot write the attachments' data file");
  return written;
}

ManifestMessage ReadMessage(const ndb::MessageObject& object, ManifestFiles& files) {
  const ndb::PropertyContext& properties = object.Properties();
  const ndb::MessageRowFields fields = object.RowFields();
  ManifestMessage message;
  message.subject = StripSubjectMarker(fields.subject);
  message.senderName = fields.senderName;
  message.senderAddress = fields.senderAddress;
  message.displayTo = fields.displayTo;
  message.deliveryTime = fields.deliveryTime;
  message.read = !fields.flags || (*fields.flags & kMessageFlagRead) != 0;
  message.bodyHtml = HtmlBody(properties);
  if (message.bodyHtml.empty()) message.bodyPlain = properties.String(kPropertyBodyPlain).value_or(std::string());
  if (message.bodyHtml.empty() && message.bodyPlain.empty()) {
    // A message with only an RTF body keeps the HTML or text that body holds.
    ndb::MessageBodies rtf = object.Bodies();
    message.bodyHtml = std::move(rtf.html);
    if (message.bodyHtml.empty()) message.bodyPlain = std::move(rtf.plainText);
  }
  files.PrepareHtml(message.bodyHtml);
  const std::vector<ndb::AttachmentSummary> attachments = object.Attachments();
  for (std::size_t index = 0; index < attachments.size(); ++index) {
    const ndb::AttachmentSummary& summary = attachments[index];
    if (!files.KeepsAttachment(summary.contentId)) continue;
    ManifestAttachment record;
    record.name = summary.longFileName;
    record.contentId = summary.contentId;
    record.mimeType = summary.mimeType;
    if (summary.IsAttachedMessage()) {
      record.message = std::make_unique<ManifestMessage>(ReadMessage(object.AttachedMessage(summary), files));
    } else {
      if (summary.dataSize == 0) continue;
      if (!WriteAttachmentData(object, summary, files, record)) continue;
      if (record.name.empty()) record.name = FallbackAttachmentName(static_cast<int>(index));
    }
    message.attachments.push_back(std::move(record));
  }
  return message;
}

}  // namespace

ManifestMessage ReadNdbManifestMessage(const ndb::MessageObject& message, ManifestFiles& files) {
  return ReadMessage(message, files);
}

}  // namespace brantic
