// Loading the full record of one message from the node database, in the form the library's
// load gives it.
#include <cstdint>
#include <new>
#include <optional>

#include "mail/archive/damage_flags.h"
#include "mail/archive/ndb_message_road.h"
#include "mail/archive/pst_archive.h"
#include "mail/message/message_load_steps.h"
#include "mail/message/pst_message.h"
#include "mail/ndb/message_object.h"
#include "mail/pff/item_properties.h"
#include "mail/pff/message_property_ids.h"

using namespace brantic;

namespace {

// Copies recipient rows into the message, skipping rows with no name, e-mail address or SMTP
// address; a row without a type keeps PstRecipient's default recipientType.
void ReadRecipientRows(const ndb::MessageObject& object, PstMessage& message) {
  const std::vector<ndb::RecipientRow> rows = object.Recipients();
  for (const ndb::RecipientRow& row : rows) {
    if (row.name.empty() && row.emailAddress.empty() && row.smtpAddress.empty()) continue;
    PstRecipient recipient;
    recipient.name = row.name;
    recipient.addressType = row.addressType;
    recipient.emailAddress = row.emailAddress;
    recipient.smtpAddress = row.smtpAddress;
    if (row.type) recipient.recipientType = static_cast<int32_t>(*row.type);
    message.recipients.push_back(std::move(recipient));
  }
  // Rows existed, yet the message ends with no recipients, so the table counts as lost.
  if (!rows.empty() && message.recipients.empty())
    message.recoveryFlags |= kDamageRecipientsLost | kDamageTableRowsLost;
  WriteLoadSummary(message, static_cast<int32_t>(rows.size()));
}

// Reads one part of a message; a part whose data are damaged is left out, as the library's
// load leaves it, and the message marked with `damage`.
template <typename Read>
void ReadPart(PstMessage& message, uint32_t damage, const Read& read) {
  // Only ndb::FormatError is caught here; other exceptions reach the caller. Assignments made
  // before the throw stay, and a damage of 0 drops the part without marking the message.
  try {
    read();
  } catch (const ndb::FormatError&) {
    message.recoveryFlags |= damage;
  }
}

}  // namespace

// Works on a copy of `start` and reads each part under ReadPart, so a failed part keeps what
// `start` held and later parts are still read.
PstMessage PstArchive::ReadNodeDatabaseMessage(const ndb::MessageObject& object, const PstMessage& start) {
  PstMessage message = start;
  // A full record holds its attachments' bytes, so none is streamed.
  std::vector<PwxAttachment> attachments;
  ReadPart(message, kDamageAttachmentIncomplete, [&] {
    std::size_t handedOver = 0;
    // Attached items are dropped; every other attachment moves into the local list, which is
    // appended to the message after the bodies are read.
    const auto keep = [&attachments](PwxAttachment& attachment) {
      if (!attachment.isAttachedItem) attachments.push_back(std::move(attachment));
    };
    uint32_t damage = 0;
    HandOverNdbAttachments(object, !exportEmbeddedMessages, UINT64_MAX, keep, handedOver,
                           NodeDatabaseAttachedMessageExport(&damage));
    // Skipped when the hand-over throws: the `damage` gathered so far is lost, but attachments
    // kept before the throw are still appended.
    message.recoveryFlags |= damage;
  });
  const ndb::PropertyContext& properties = object.Properties();
  for (const MessageStringField& entry : MessageStringFields()) {
    ReadPart(message, 0, [&] {
      // A missing string clears the member; a read that throws leaves the value from `start`.
      message.*entry.field = properties.String(static_cast<uint16_t>(entry.property)).value_or(std::string());
    });
  }
  message.subject = StripSubjectMarker(std::move(message.subject));
  uint32_t storedSize = 0;
  // All five values share one ReadPart, so a throw part way keeps the values already read and
  // leaves the rest as they were, with storedSize staying at 0.
  ReadPart(message, 0, [&] {
    message.submitTime = properties.Integer64(kPropertyClientSubmitTime).value_or(0);
    message.deliveryTime = properties.Integer64(kPropertyDeliveryTime).value_or(0);
    message.creationTime = properties.Integer64(kPropertyCreationTime).value_or(0);
    // hasMessageFlags tells a stored 0 apart from an absent property.
    if (std::optional<uint32_t> flags = properties.Integer32(kPropertyMessageFlags)) {
      message.messageFlags = *flags;
      message.hasMessageFlags = true;
    }
    storedSize = properties.Integer32(kPropertyMessageSize).value_or(0);
  });
  ReadPart(message, 0, [&] {
    ndb::MessageBodies bodies = object.ShownBodies();
    message.htmlBody = std::move(bodies.html);
    message.textBody = std::move(bodies.plainText);
  });
  for (PwxAttachment& attachment : attachments) message.attachments.push_back(std::move(attachment));
  if (message.htmlBody.empty() && message.textBody.empty()) MarkLostBody(message, storedSize);
  ReadPart(message, kDamageRecipientsLost | kDamageTableRowsLost, [&] { ReadRecipientRows(object, message); });
  return message;
}

// Returns false without reading when tolerantMessages is set or the row has no node, and also when
// the read throws FormatError, UnsupportedValue or bad_alloc.
bool PstArchive::LoadNodeDatabaseMessage(const PstMessageInfo& row, PstMessage& message) {
  // Tolerant loads drop duplicate recipients by their record keys and mark recovered
  // messages: the library's road does both.
  const ndb::NodeEntry* node = tolerantMessages ? nullptr : RowMessageNode(row);
  if (!node) return false;
  try {
    // `message` serves as the start record and is assigned only after the read returns, so a throw
    // leaves it unchanged.
    message = ReadNodeDatabaseMessage(ndb::MessageObject(*nodeDatabase, *node), message);
    return true;
  } catch (const ndb::FormatError&) {
  } catch (const ndb::UnsupportedValue&) {
  } catch (const std::bad_alloc&) {
  }
  return false;
}
