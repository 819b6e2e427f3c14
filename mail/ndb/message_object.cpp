// Messages, their attachment tables and attached messages.
#include "mail/ndb/message_object.h"

#include <array>

#include "mail/ndb/node_values.h"
#include "mail/ndb/property_types.h"
#include "mail/ndb/table_context.h"
#include "mail/rtf/rtf_body.h"
#include "platform/text.h"

namespace ndb {
namespace {

// These are the subnode ids under a message for its attachment table and its recipient table.
constexpr uint32_t kAttachmentTableNid = 0x671;
constexpr uint32_t kRecipientTableNid = 0x692;

constexpr uint16_t kPropertySenderName = 0x0C1A;
constexpr uint16_t kPropertySenderAddress = 0x0C1F;
constexpr uint16_t kPropertyDisplayTo = 0x0E04;
constexpr uint16_t kPropertyMessageSize = 0x0E08;
constexpr uint16_t kPropertyBody = 0x1000;
constexpr uint16_t kPropertyHtml = 0x1013;
constexpr uint16_t kPropertyRtfCompressed = 0x1009;
constexpr unsigned kUtf8CodePage = 65001;

constexpr uint16_t kPropertyRecipientType = 0x0C15;
constexpr uint16_t kPropertyAddressType = 0x3002;
constexpr uint16_t kPropertyEmailAddress = 0x3003;
constexpr uint16_t kPropertySmtpAddress = 0x39FE;
constexpr uint16_t kPropertyRecipientDisplayName = 0x5FF6;

constexpr uint16_t kPropertyAttachSize = 0x0E20;
constexpr uint16_t kPropertyAttachDataObject = 0x3701;
constexpr uint16_t kPropertyAttachFileName = 0x3704;
constexpr uint16_t kPropertyAttachMethod = 0x3705;
constexpr uint16_t kPropertyAttachLongFileName = 0x3707;
constexpr uint16_t kPropertyRenderingPosition = 0x370B;
constexpr uint16_t kPropertyAttachMimeTag = 0x370E;
constexpr uint16_t kPropertyAttachContentId = 0x3712;
constexpr uint16_t kPropertyAttachFlags = 0x3714;
constexpr uint16_t kPropertyAttachmentHidden = 0x7FFE;

// Compares only the first prefix.size() characters, ignoring ASCII case; text shorter than the
// prefix never matches.
bool HasPrefix(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         platform::EqualsIgnoreAsciiCase(text.substr(0, prefix.size()), prefix);
}

// Classes of the "IPM.Note." family that are not e-mail.
constexpr std::array<std::string_view, 4> kNonMailNoteClasses = {
    "IPM.Note.Fax", "IPM.Note.Voicemail", "IPM.Note.Mobile.SMS", "IPM.Note.Mobile.MMS"};


}  // namespace

// The order of tests matters: the exact non-mail classes come before the prefixes, and the SMIME
// prefix before the general one, which would otherwise take signed mail as kEmail. So
// "ipm.note.smime.multipartsigned" is kSignedEmail and "IPM.Note.Fax" is kOther, while
// "IPM.Note.Fax.Cover" matches only the "IPM.Note." prefix and is kEmail.
MessageKind ClassifyMessageClass(std::string_view messageClass) {
  if (platform::EqualsIgnoreAsciiCase(messageClass, "IPM.Note")) return MessageKind::kEmail;
  for (std::string_view other : kNonMailNoteClasses) {
    if (platform::EqualsIgnoreAsciiCase(messageClass, other)) return MessageKind::kOther;
  }
  if (HasPrefix(messageClass, "IPM.Note.SMIME")) return MessageKind::kSignedEmail;
  if (HasPrefix(messageClass, "REPORT.IPM.Note") || HasPrefix(messageClass, "IPM.Note.")) {
    return MessageKind::kEmail;
  }
  return MessageKind::kOther;
}

MessageObject::MessageObject(const NdbFile& file, const NodeEntry& node)
    : file_(file), properties_(file, node) {}

// An attached message reads its property context from a subnode, takes the enclosing message's
// string code page, and records its depth for AttachedMessage.
MessageObject::MessageObject(const NdbFile& file, const SubnodeEntry& subnode, unsigned outerCodePage,
                             int nesting)
    : file_(file), properties_(file, subnode, outerCodePage), nesting_(nesting) {}

MessageRowFields RowFieldsOf(const PropertyContext& message) {
  MessageRowFields fields;
  ReadRowFields(message, fields);
  return fields;
}

// The delivery time falls back to the client submit time when it is absent or 0, and stays 0 when
// both are.
void ReadRowFields(const PropertyContext& message, MessageRowFields& fields) {
  message.ReadString(kPropertyMessageClass, fields.messageClass);
  message.ReadString(kPropertySubject, fields.subject);
  message.ReadString(kPropertySenderName, fields.senderName);
  message.ReadString(kPropertySenderAddress, fields.senderAddress);
  message.ReadString(kPropertyDisplayTo, fields.displayTo);
  fields.size = message.Integer32(kPropertyMessageSize);
  fields.flags = message.Integer32(kPropertyMessageFlags);
  fields.deliveryTime = message.Integer64(kPropertyDeliveryTime).value_or(0);
  if (fields.deliveryTime == 0) {
    fields.deliveryTime = message.Integer64(kPropertyClientSubmitTime).value_or(0);
  }
}

size_t AttachmentCountOf(const NdbFile& file, const PropertyContext& message) {
  // A message with no attachment subnode has no table and counts 0 without building a
  // TableContext.
  const SubnodeEntry* tableNode = message.Subnodes().Find(kAttachmentTableNid);
  if (!tableNode) return 0;
  return TableContext(file, tableNode->dataBid, tableNode->subnodeBid).RowCount();
}

MessageRowFields MessageObject::RowFields() const { return RowFieldsOf(properties_); }

MessageBodies MessageObject::Bodies() const {
  MessageBodies bodies;
  bodies.plainText = properties_.String(kPropertyBody).value_or(std::string());
  // The HTML body is read block by block and joined, then a trailing run of NULs is cut. A body
  // made only of NULs becomes empty, because find_last_not_of then yields npos, which plus one is
  // 0.
  if (std::optional<std::vector<Bytes>> blocks = properties_.BinaryBlocks(kPropertyHtml)) {
    for (const Bytes& block : *blocks) bodies.html.append(block.begin(), block.end());
    bodies.html.erase(bodies.html.find_last_not_of('\0') + 1);
    // Takes the internet code page first, then the message code page, else 0.
    bodies.htmlCodePage = properties_.Integer32(kPropertyInternetCodePage)
                              .value_or(properties_.Integer32(kPropertyMessageCodePage).value_or(0));
  } else if (properties_.Find(kPropertyHtml)) {
    throw UnsupportedValue("HTML body stored as a string");
  }
  return bodies;
}

MessageBodies MessageObject::ShownBodies() const {
  MessageBodies bodies = Bodies();
  // The RTF body is decompressed only when neither HTML nor plain text exists; a message with
  // either keeps its stored bodies unchanged.
  if (!bodies.html.empty() || !bodies.plainText.empty()) return bodies;
  if (std::optional<std::vector<Bytes>> blocks = properties_.BinaryBlocks(kPropertyRtfCompressed)) {
    std::string compressed;
    for (const Bytes& block : *blocks) compressed.append(block.begin(), block.end());
    brantic::RtfBody rtf = brantic::BodyFromCompressedRtf(compressed);
    bodies.html = std::move(rtf.html);
    // The HTML converted from RTF is UTF-8, so the code page is set to 65001 rather than taken
    // from the message.
    bodies.htmlCodePage = kUtf8CodePage;
    bodies.plainText = std::move(rtf.text);
  }
  return bodies;
}

PropertyContext MessageObject::AttachmentProperties(uint32_t nid) const {
  // Attachment subnodes take the message's string code page, so their strings decode as the
  // message's do.
  return PropertyContext(file_, properties_.Subnodes().Require(nid), properties_.StringCodePage());
}

std::vector<RecipientRow> MessageObject::Recipients(bool withDisplayName) const {
  std::vector<RecipientRow> rows;
  const SubnodeEntry* tableNode = properties_.Subnodes().Find(kRecipientTableNid);
  if (!tableNode) return rows;
  // This table's string columns are read here, so it gets the message's code page; Attachments
  // takes only row ids from its table.
  TableContext table(file_, tableNode->dataBid, tableNode->subnodeBid, properties_.StringCodePage());
  rows.reserve(table.RowCount());
  for (size_t row = 0; row < table.RowCount(); ++row) {
    RecipientRow recipient;
    recipient.name = table.String(row, kPropertyDisplayName).value_or(std::string());
    recipient.addressType = table.String(row, kPropertyAddressType).value_or(std::string());
    recipient.emailAddress = table.String(row, kPropertyEmailAddress).value_or(std::string());
    recipient.smtpAddress = table.String(row, kPropertySmtpAddress).value_or(std::string());
    if (withDisplayName) {
      recipient.displayName = table.String(row, kPropertyRecipientDisplayName).value_or(std::string());
    }
    // The type stays nullopt when the row has no recipient type.
    recipient.type = table.Integer32(row, kPropertyRecipientType);
    rows.push_back(std::move(recipient));
  }
  return rows;
}

size_t MessageObject::AttachmentCount() const { return AttachmentCountOf(file_, properties_); }

std::vector<AttachmentSummary> MessageObject::Attachments() const {
  std::vector<AttachmentSummary> attachments;
  const SubnodeEntry* tableNode = properties_.Subnodes().Find(kAttachmentTableNid);
  if (!tableNode) return attachments;
  TableContext table(file_, tableNode->dataBid, tableNode->subnodeBid);
  // Each row id names an attachment subnode whose own property context holds the details; the
  // table supplies only the ids and their order.
  for (uint32_t nid : table.RowIds()) {
    PropertyContext properties = AttachmentProperties(nid);
    AttachmentSummary summary;
    summary.nid = nid;
    summary.method = properties.Integer32(kPropertyAttachMethod);
    summary.longFileName = properties.String(kPropertyAttachLongFileName).value_or(std::string());
    summary.shortFileName = properties.String(kPropertyAttachFileName).value_or(std::string());
    summary.mimeType = properties.String(kPropertyAttachMimeTag).value_or(std::string());
    summary.contentId = properties.String(kPropertyAttachContentId).value_or(std::string());
    summary.size = properties.Integer32(kPropertyAttachSize);
    summary.renderingPosition = properties.Integer32(kPropertyRenderingPosition);
    summary.flags = properties.Integer32(kPropertyAttachFlags);
    summary.hidden = properties.Boolean(kPropertyAttachmentHidden).value_or(false);
    // Binary data are tried first; otherwise an object reference sizes the data of the subnode it
    // names. With neither, content stays kNone and dataSize stays 0.
    if (std::optional<uint64_t> size = properties.BinarySize(kPropertyAttachDataObject)) {
      summary.content = AttachmentContent::kBinary;
      summary.dataSize = *size;
    } else if (std::optional<ObjectReference> object = properties.Object(kPropertyAttachDataObject)) {
      summary.content = AttachmentContent::kObject;
      summary.dataSize = file_.DataSize(properties.Subnodes().Require(object->nid).dataBid);
    }
    attachments.push_back(std::move(summary));
  }
  return attachments;
}

std::vector<Bytes> MessageObject::AttachmentData(const AttachmentSummary& attachment) const {
  PropertyContext properties = AttachmentProperties(attachment.nid);
  // Uses the same order as Attachments: the binary value's blocks, else the object subnode's data
  // blocks, else none.
  if (auto blocks = properties.BinaryBlocks(kPropertyAttachDataObject)) return std::move(*blocks);
  if (std::optional<ObjectReference> object = properties.Object(kPropertyAttachDataObject)) {
    return file_.ReadDataBlocks(properties.Subnodes().Require(object->nid).dataBid);
  }
  return {};
}

uint64_t MessageObject::StreamAttachmentData(const AttachmentSummary& attachment,
                                             const NdbFile::DataConsumer& consume) const {
  PropertyContext properties = AttachmentProperties(attachment.nid);
  // Returns the count from the first source that exists, or 0 when the attachment has neither a
  // binary value nor an object.
  if (auto count = properties.StreamBinary(kPropertyAttachDataObject, consume)) return *count;
  if (std::optional<ObjectReference> object = properties.Object(kPropertyAttachDataObject)) {
    return file_.StreamData(properties.Subnodes().Require(object->nid).dataBid, consume);
  }
  return 0;
}

MessageObject MessageObject::AttachedMessage(const AttachmentSummary& attachment) const {
  // Depth is checked before any read. The top message is at depth 0, so with kMaxNesting 8 a
  // message at depth 8 refuses to open its attachment.
  if (nesting_ >= kMaxNesting) throw FormatError("attached messages nest too deep");
  PropertyContext properties = AttachmentProperties(attachment.nid);
  std::optional<ObjectReference> object = properties.Object(kPropertyAttachDataObject);
  if (!object) throw FormatError("attachment holds no message");
  // The attached message takes this message's string code page, not the attachment's, and one more
  // level of depth.
  return MessageObject(file_, properties.Subnodes().Require(object->nid), properties_.StringCodePage(),
                       nesting_ + 1);
}

}  // namespace ndb
