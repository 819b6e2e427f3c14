// Rows and attachments from the node database.
#include "mail/archive/ndb_message_road.h"

#include "mail/archive/damage_flags.h"
#include "mail/pff/item_properties.h"
#include "mail/pff/message_property_ids.h"

uint8_t NdbMailItemType(const ndb::MessageRowFields& fields) {
  switch (ndb::ClassifyMessageClass(fields.messageClass)) {
    case ndb::MessageKind::kEmail:
      return brantic::kItemTypeEmail;
    case ndb::MessageKind::kSignedEmail:
      return brantic::kItemTypeEmailSmime;
    default:
      return 0;
  }
}

void FillRowFromNdb(const ndb::MessageRowFields& fields, brantic::PstMessageInfo& row) {
  row.subject = StripSubjectMarker(fields.subject);
  row.senderName = fields.senderName;
  row.senderAddress = fields.senderAddress;
  row.displayTo = fields.displayTo;
  if (fields.size) row.size = *fields.size;
  row.deliveryTime = fields.deliveryTime;
  if (fields.flags) row.hasAttachments = (*fields.flags & brantic::kMessageFlagHasAttachments) != 0;
  if (row.subject.empty() && row.senderName.empty() && row.senderAddress.empty() &&
      row.displayTo.empty() && row.size == 0 && row.deliveryTime == 0) {
    row.flags |= brantic::kDamageEmptyRow;
  }
}

std::optional<std::vector<brantic::PwxAttachment>> ReadNdbAttachments(
    const ndb::MessageObject& message, bool embeddedAsItems) {
  std::vector<brantic::PwxAttachment> records;
  for (const ndb::AttachmentSummary& attachment : message.Attachments()) {
    brantic::PwxAttachment record;
    record.fileName = attachment.longFileName;
    if (attachment.IsAttachedMessage()) {
      if (!embeddedAsItems) return std::nullopt;
      record.isAttachedItem = true;
      records.push_back(std::move(record));
      continue;
    }
    if (attachment.dataSize == 0) continue;
    record.mimeType = attachment.mimeType;
    record.contentId = attachment.contentId;
    record.isInline = !record.contentId.empty();
    record.data.reserve(attachment.dataSize);
    for (const ndb::Bytes& block : message.AttachmentData(attachment)) {
      record.data.append(reinterpret_cast<const char*>(block.data()), block.size());
    }
    if (record.data.size() != attachment.dataSize) {
      throw ndb::FormatError("attachment data disagree with their size");
    }
    records.push_back(std::move(record));
  }
  return records;
}
