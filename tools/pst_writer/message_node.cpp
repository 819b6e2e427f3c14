/*
 * Turns one MailMessage into a message node through NdbWriter: the recipient table and, when there
 * are attachments, each attachment's node and the attachment table are written first as subnodes,
 * then the message's own property context. Attached messages recurse through WriteAttachment and
 * WriteMessageContents, becoming subnodes of their attachment. WriteMessageNode returns the block
 * ids of the data and subnode tree plus the message properties that match ContentsTableColumns,
 * for the folder's contents-table row. The three column lists give the tables' layouts, and the
 * cells built here use the same property ids.
 */
#include "tools/pst_writer/message_node.h"

#include "tools/pst_writer/heap_on_node.h"
#include "tools/pst_writer/ltp_contexts.h"

#include "platform/text.h"

namespace pstwriter {
namespace {

constexpr uint32_t kAttachmentTableNid = 0x671;
constexpr uint32_t kRecipientTableNid = 0x692;
// Attachment nodes take ids from here in steps of 32 by list position: index 2 gets 0x8005 + (2 <<
// 5) = 0x8045.
constexpr uint32_t kFirstAttachmentNid = 0x8005;
constexpr uint32_t kMessageFlagRead = 0x01;
constexpr uint32_t kMessageFlagHasAttachment = 0x10;
constexpr uint32_t kAttachByValue = 1;
constexpr uint32_t kAttachEmbeddedMessage = 5;
constexpr uint32_t kAttachOle = 6;
constexpr uint32_t kObjectTypeMailUser = 6;
constexpr uint32_t kObjectTypeAttachment = 7;
constexpr uint32_t kCodePageUtf8 = 65001;

// What WriteMessageContents produces: the data and subnode-tree block ids, the ContentSize
// estimate, and the property list WriteMessageNode picks the summary from.
struct NodeContents {
  uint64_t dataBid = 0;
  uint64_t subnodeBid = 0;
  uint64_t size = 0;
  std::vector<Property> properties;
};

std::string DisplayList(const MailMessage& message, uint32_t kind) {
  std::string list;
  for (const MailRecipient& recipient : message.recipients) {
    if (recipient.kind != kind) continue;
    if (!list.empty()) list += "; ";
    list += recipient.name.empty() ? recipient.email : recipient.name;
  }
  return list;
}

// From the last dot on, dot included: "report.tar.gz" gives ".gz", "README" an empty string.
std::string FileExtension(const std::string& name) {
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

// Empty text adds no property, so an empty field and an absent one are written alike.
void AddString(std::vector<Property>& properties, uint16_t id, const std::string& text,
               uint32_t codePage = 0) {
  if (!text.empty()) properties.push_back(StringProperty(id, text, codePage));
}

// The sender's address as stored: given, or an SMTP address.
MailAddress SenderAddress(const MailMessage& message) {
  MailAddress sender{message.senderName, message.senderEmail, message.senderAddressType, message.senderSmtpAddress};
  // Only when no address type is given but an email is: the type becomes "SMTP" and a missing SMTP
  // address copies the email.
  if (sender.addressType.empty() && !sender.email.empty()) {
    sender.addressType = "SMTP";
    if (sender.smtpAddress.empty()) sender.smtpAddress = sender.email;
  }
  return sender;
}

void AddAddress(std::vector<Property>& properties, const MailAddress& address, uint16_t nameId, uint16_t typeId,
                uint16_t emailId, uint16_t smtpId, uint32_t codePage) {
  AddString(properties, nameId, address.name, codePage);
  AddString(properties, typeId, address.addressType, codePage);
  AddString(properties, emailId, address.email, codePage);
  AddString(properties, smtpId, address.smtpAddress, codePage);
}

void AddTime(std::vector<Property>& properties, uint16_t id, uint64_t time) {
  if (time != 0) properties.push_back(TimeProperty(id, time));
}

// `time` is the delivery time or, without one, the submit time; it stands in for a missing
// creation or modification time.
std::vector<Property> MessageProperties(const MailMessage& message, uint64_t size) {
  std::vector<Property> properties;
  uint64_t time = message.deliveryTime != 0 ? message.deliveryTime : message.submitTime;
  // The given flags keep every bit but the read and has-attachment bits, which come from `read`
  // and the attachment list: flags 0x13 with read true and no attachments give 0x03.
  uint32_t flags = (message.flags.value_or(0) & ~(kMessageFlagRead | kMessageFlagHasAttachment)) |
                   (message.read ? kMessageFlagRead : 0) |
                   (message.attachments.empty() ? 0 : kMessageFlagHasAttachment);
  const auto add = [&properties, &message](uint16_t id, const std::string& text) {
    AddString(properties, id, text, message.codePage);
  };
  // Importance defaults to 1 when the manifest gives none.
  properties.push_back(Int32Property(0x0017, message.importance.value_or(1)));
  add(0x001A, message.messageClass);
  if (message.sensitivity) properties.push_back(Int32Property(0x0036, *message.sensitivity));
  if (message.subjectMarker != 0) {
    // The marker and its length character, then the subject.
    const char16_t marker[] = {u'\x01', static_cast<char16_t>(message.subjectMarker)};
    // Two UTF-16 units, 0x0001 and the marker, converted to UTF-8 and put before the subject; with
    // an empty subject no subject property is written at all.
    if (!message.subject.empty()) add(0x0037, platform::Utf16ToUtf8(std::u16string_view(marker, 2)) + message.subject);
  } else {
    add(0x0037, message.subject);
  }
  AddTime(properties, 0x0039, message.submitTime);
  const MailAddress sender = SenderAddress(message);
  // Without its own, the sent-representing address is the sender's (no SMTP address of its own).
  const MailAddress represented = message.sentRepresenting.empty()
                                      ? MailAddress{sender.name, sender.email, sender.addressType, {}}
                                      : message.sentRepresenting;
  AddAddress(properties, represented, 0x0042, 0x0064, 0x0065, 0x5D02, message.codePage);
  // Without a topic of its own the subject is used.
  add(0x0070, message.conversationTopic.empty() ? message.subject : message.conversationTopic);
  if (!message.conversationIndex.empty()) {
    properties.push_back(BinaryProperty(0x0071, ViewOf(message.conversationIndex)));
  }
  if (!message.replyToEntries.empty()) properties.push_back(BinaryProperty(0x004F, ViewOf(message.replyToEntries)));
  add(0x0050, message.replyToNames);
  add(0x007D, message.transportHeaders);
  AddAddress(properties, sender, 0x0C1A, 0x0C1E, 0x0C1F, 0x5D01, message.codePage);
  add(0x0E02, DisplayList(message, kRecipientBcc));
  add(0x0E03, DisplayList(message, kRecipientCc));
  // A given displayTo replaces the list built from the To recipients.
  add(0x0E04, message.displayTo.empty() ? DisplayList(message, kRecipientTo) : message.displayTo);
  if (message.deliveryTime != 0) properties.push_back(TimeProperty(0x0E06, message.deliveryTime));
  properties.push_back(Int32Property(0x0E07, flags));
  // The ContentSize estimate, capped at 0x7FFFFFFF.
  properties.push_back(Int32Property(0x0E08, static_cast<uint32_t>(std::min<uint64_t>(size, 0x7FFFFFFF))));
  properties.push_back(BooleanProperty(0x0E1B, !message.attachments.empty()));
  add(0x1000, message.bodyPlain);
  add(0x1035, message.internetMessageId);
  add(0x1039, message.references);
  add(0x1042, message.inReplyTo);
  if (message.flagStatus) properties.push_back(Int32Property(0x1090, *message.flagStatus));
  AddTime(properties, 0x1091, message.flagCompleteTime);
  if (message.followupIcon) properties.push_back(Int32Property(0x1095, *message.followupIcon));
  if (!message.bodyRtfCompressed.empty()) {
    properties.push_back(BinaryProperty(0x1009, ViewOf(message.bodyRtfCompressed)));
  }
  if (!message.bodyHtml.empty()) {
    properties.push_back(BinaryProperty(0x1013, ViewOf(message.bodyHtml)));
    // An HTML body is written with the UTF-8 code page beside it, whatever message.codePage is.
    properties.push_back(Int32Property(0x3FDE, kCodePageUtf8));
  }
  AddTime(properties, 0x3007, message.creationTime != 0 ? message.creationTime : time);
  AddTime(properties, 0x3008, message.modificationTime != 0 ? message.modificationTime : time);
  // A message code page of 0 is written as UTF-8.
  properties.push_back(Int32Property(0x3FFD, message.codePage != 0 ? message.codePage : kCodePageUtf8));
  if (!message.categories.empty()) {
    properties.push_back(MultiStringProperty(kCategoriesProperty, message.categories));
  }
  if (message.appointmentStart != 0) {
    properties.push_back(TimeProperty(kAppointmentStartProperty, message.appointmentStart));
  }
  if (message.appointmentEnd != 0) {
    properties.push_back(TimeProperty(kAppointmentEndProperty, message.appointmentEnd));
  }
  return properties;
}

// Declared ahead because WriteAttachment and WriteMessageContents call each other for attached
// messages.
NodeContents WriteMessageContents(NdbWriter& ndb, const MailMessage& message);

// One attachment's node; an attached message becomes a subnode of the attachment.
SubnodeEntry WriteAttachment(NdbWriter& ndb, const MailAttachment& attachment, uint32_t nid,
                             uint32_t codePage, TableRow& row) {
  // Data is stored one of four ways: an attached message as a subnode, an OLE object in a stream
  // subnode, data above kMaxHeapItem as a binary value in a stream subnode, smaller data inline.
  // It also fills the attachment-table row and returns the entry for the message's subnode list.
  SubnodeList subnodes;
  std::vector<Property> properties;
  uint64_t size = attachment.data.size();
  bool embedded = !attachment.embedded.empty();
  if (embedded) {
    // Only the first embedded message is written.
    NodeContents inner = WriteMessageContents(ndb, attachment.embedded.front());
    uint32_t innerNid = subnodes.NextValueNid();
    subnodes.Add({innerNid, inner.dataBid, inner.subnodeBid});
    Property object{0x3701, kTypeObject, {}, innerNid};
    // The object value is the subnode id followed by a 32-bit size, capped at 0xFFFFFFFF.
    AppendU32(object.value, static_cast<uint32_t>(std::min<uint64_t>(inner.size, 0xFFFFFFFF)));
    properties.push_back(std::move(object));
    // The size reported for an attached message is its ContentSize estimate.
    size = inner.size;
  } else if (attachment.method == kAttachOle) {
    // The object's storage in a subnode of its own, which the object value names.
    const uint32_t dataNid = subnodes.NextValueNid();
    subnodes.Add({dataNid, ndb.WriteStream(attachment.data), 0});
    Property object{0x3701, kTypeObject, {}, dataNid};
    AppendU32(object.value, static_cast<uint32_t>(std::min<uint64_t>(size, 0xFFFFFFFF)));
    properties.push_back(std::move(object));
  } else if (attachment.data.size() > kMaxHeapItem) {
    // Written from the attachment into a subnode of its own: a large attachment is not held
    // a second time as a property value.
    const uint32_t dataNid = subnodes.NextValueNid();
    subnodes.Add({dataNid, ndb.WriteStream(attachment.data), 0});
    properties.push_back(Property{0x3701, kTypeBinary, {}, dataNid});
  } else {
    properties.push_back(BinaryProperty(0x3701, attachment.data));
  }
  // An attached message wins over any given method; any method other than OLE is written as by
  // value.
  const uint32_t method = embedded                            ? kAttachEmbeddedMessage
                         : attachment.method == kAttachOle ? kAttachOle
                                                           : kAttachByValue;
  // An attached message without a file name is shown by its subject.
  std::string displayName =
      embedded && attachment.fileName.empty() ? attachment.embedded.front().subject : attachment.fileName;
  properties.push_back(Int32Property(0x0E20, static_cast<uint32_t>(std::min<uint64_t>(size, 0x7FFFFFFF))));
  properties.push_back(Int32Property(0x0FFE, kObjectTypeAttachment));
  AddString(properties, 0x3001, displayName, codePage);
  AddString(properties, 0x3703, FileExtension(attachment.fileName), codePage);
  AddString(properties, 0x3704, attachment.fileName, codePage);
  properties.push_back(Int32Property(0x3705, method));
  AddString(properties, 0x3707, attachment.fileName, codePage);
  properties.push_back(Int32Property(0x370B, attachment.renderingPosition));
  AddString(properties, 0x370E, attachment.mimeType, codePage);
  AddString(properties, 0x3712, attachment.contentId, codePage);
  // Built with the attachment's subnodes, so the subnode tree is written only after the property
  // context.
  std::vector<Bytes> pages = BuildPropertyContext(ndb, properties, subnodes);
  row.rowId = nid;
  // The row repeats four of the properties in AttachmentTableColumns order; the file name here is
  // written without the message's code page.
  row.cells = {Int32Property(0x0E20, static_cast<uint32_t>(std::min<uint64_t>(size, 0x7FFFFFFF))),
               StringProperty(0x3704, attachment.fileName), Int32Property(0x3705, method),
               Int32Property(0x370B, attachment.renderingPosition)};
  return {nid, ndb.WriteBlocks(pages), ndb.WriteSubnodeTree(std::move(subnodes.entries()))};
}

// rowId is the recipient's index. With an address type, email and SMTP cells are added only when
// present; without one, an email gets type "SMTP" and is copied to the SMTP cell; with neither, no
// address cells are written.
TableRow RecipientRow(const MailRecipient& recipient, uint32_t rowId) {
  TableRow row{rowId, {}};
  row.cells.push_back(Int32Property(0x0C15, recipient.kind));
  row.cells.push_back(BooleanProperty(0x0E0F, true));
  row.cells.push_back(Int32Property(0x0FFE, kObjectTypeMailUser));
  row.cells.push_back(Int32Property(0x3900, 0));
  if (!recipient.name.empty()) row.cells.push_back(StringProperty(0x3001, recipient.name));
  const std::string displayName = recipient.displayName.value_or(recipient.name);
  if (!displayName.empty()) row.cells.push_back(StringProperty(0x5FF6, displayName));
  if (!recipient.addressType.empty()) {
    row.cells.push_back(StringProperty(0x3002, recipient.addressType));
    if (!recipient.email.empty()) row.cells.push_back(StringProperty(0x3003, recipient.email));
    if (!recipient.smtpAddress.empty()) row.cells.push_back(StringProperty(0x39FE, recipient.smtpAddress));
  } else if (!recipient.email.empty()) {
    row.cells.push_back(StringProperty(0x3002, "SMTP"));
    row.cells.push_back(StringProperty(0x3003, recipient.email));
    row.cells.push_back(StringProperty(0x39FE, recipient.email));
  }
  return row;
}

// An estimate rather than a byte count: subject, plain body twice, HTML and compressed RTF once,
// plus attachment data and attached messages recursively. A 10-byte subject and a 100-byte plain
// body give 210.
uint64_t ContentSize(const MailMessage& message) {
  uint64_t size = message.subject.size() + message.bodyPlain.size() * 2 + message.bodyHtml.size() +
                  message.bodyRtfCompressed.size();
  for (const MailAttachment& attachment : message.attachments) {
    size += attachment.data.size();
    for (const MailMessage& inner : attachment.embedded) size += ContentSize(inner);
  }
  return size;
}

NodeContents WriteMessageContents(NdbWriter& ndb, const MailMessage& message) {
  SubnodeList subnodes;
  std::vector<TableRow> recipientRows;
  for (size_t i = 0; i < message.recipients.size(); ++i) {
    recipientRows.push_back(RecipientRow(message.recipients[i], static_cast<uint32_t>(i)));
  }
  // The recipient table is written even with no recipients; the attachment table only when there
  // are attachments.
  SubnodeList recipientSubnodes;
  std::vector<Bytes> recipientPages =
      BuildTableContext(ndb, RecipientTableColumns(), recipientRows, recipientSubnodes);
  // Each table's own subnodes go into a subnode tree of their own, referenced from its entry in
  // the message's list.
  subnodes.Add({kRecipientTableNid, ndb.WriteBlocks(recipientPages),
                ndb.WriteSubnodeTree(std::move(recipientSubnodes.entries()))});
  if (!message.attachments.empty()) {
    std::vector<TableRow> attachmentRows(message.attachments.size());
    for (size_t i = 0; i < message.attachments.size(); ++i) {
      uint32_t nid = kFirstAttachmentNid + static_cast<uint32_t>(i << 5);
      subnodes.Add(WriteAttachment(ndb, message.attachments[i], nid, message.codePage, attachmentRows[i]));
    }
    SubnodeList tableSubnodes;
    std::vector<Bytes> tablePages =
        BuildTableContext(ndb, AttachmentTableColumns(), attachmentRows, tableSubnodes);
    subnodes.Add({kAttachmentTableNid, ndb.WriteBlocks(tablePages),
                  ndb.WriteSubnodeTree(std::move(tableSubnodes.entries()))});
  }
  // Computed once and used both for the size property and as NodeContents.size, which an enclosing
  // attachment reports.
  uint64_t size = ContentSize(message);
  NodeContents contents;
  contents.properties = MessageProperties(message, size);
  // The message's own properties go last, after the tables and attachments are on disk.
  std::vector<Bytes> pages = BuildPropertyContext(ndb, contents.properties, subnodes);
  contents.dataBid = ndb.WriteBlocks(pages);
  contents.subnodeBid = ndb.WriteSubnodeTree(std::move(subnodes.entries()));
  contents.size = size;
  return contents;
}

}  // namespace

// For each contents-table column in order, the summary takes the first property with the same id
// and type; a column the message lacks, such as a delivery time of 0, is left out. Properties are
// moved out, since contents is discarded afterwards.
WrittenMessage WriteMessageNode(NdbWriter& ndb, const MailMessage& message) {
  NodeContents contents = WriteMessageContents(ndb, message);
  WrittenMessage written{contents.dataBid, contents.subnodeBid, {}};
  for (const TableColumn& column : ContentsTableColumns()) {
    for (Property& property : contents.properties) {
      if (property.id == column.id && property.type == column.type) {
        written.summary.push_back(std::move(property));
        break;
      }
    }
  }
  return written;
}

// This order sets the order of WriteMessageNode's summary properties.
std::vector<TableColumn> ContentsTableColumns() {
  return {{0x0017, kTypeInt32}, {0x001A, kTypeUnicode}, {0x0037, kTypeUnicode},
          {0x0039, kTypeTime},  {0x0042, kTypeUnicode}, {0x0C1A, kTypeUnicode},
          {0x0E03, kTypeUnicode}, {0x0E04, kTypeUnicode}, {0x0E06, kTypeTime},
          {0x0E07, kTypeInt32}, {0x0E08, kTypeInt32},   {0x0E1B, kTypeBoolean},
          {0x3008, kTypeTime}};
}

// Holds every property id RecipientRow writes.
std::vector<TableColumn> RecipientTableColumns() {
  return {{0x0C15, kTypeInt32},   {0x0E0F, kTypeBoolean}, {0x0FFE, kTypeInt32},
          {0x3001, kTypeUnicode}, {0x3002, kTypeUnicode}, {0x3003, kTypeUnicode},
          {0x3900, kTypeInt32},   {0x39FE, kTypeUnicode}, {0x5FF6, kTypeUnicode}};
}

// Matches the four cells WriteAttachment puts in each row.
std::vector<TableColumn> AttachmentTableColumns() {
  return {{0x0E20, kTypeInt32}, {0x3704, kTypeUnicode}, {0x3705, kTypeInt32},
          {0x370B, kTypeInt32}};
}

}  // namespace pstwriter
