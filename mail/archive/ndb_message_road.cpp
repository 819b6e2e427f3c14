// Rows and attachments from the node database.
#include "mail/archive/ndb_message_road.h"

#include <functional>
#include <string_view>
#include <utility>

#include "mail/archive/damage_flags.h"
#include "mail/pff/item_properties.h"
#include "mail/pff/message_property_ids.h"

// Only the plain and signed e-mail kinds map to an item type; every other kind yields 0.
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

void FillRowFromNdb(ndb::MessageRowFields& fields, brantic::PstMessageInfo& row) {
  row.subject.swap(fields.subject);
  EraseSubjectMarker(row.subject);
  row.senderName.swap(fields.senderName);
  row.senderAddress.swap(fields.senderAddress);
  row.displayTo.swap(fields.displayTo);
  // Size and attachment flag change only when the fields hold them, so a row's earlier values
  // stay; the delivery time is always overwritten.
  if (fields.size) row.size = *fields.size;
  row.deliveryTime = fields.deliveryTime;
  if (fields.flags) row.hasAttachments = (*fields.flags & brantic::kMessageFlagHasAttachments) != 0;
  // Checked after the fill, so a size kept from before keeps the row from counting as empty.
  if (row.subject.empty() && row.senderName.empty() && row.senderAddress.empty() &&
      row.displayTo.empty() && row.size == 0 && row.deliveryTime == 0) {
    row.flags |= brantic::kDamageEmptyRow;
  }
}

namespace {

// Each piece is checked before it is appended, so the string never grows past dataSize; a stream
// that ends early, say 90 bytes for a declared 100, throws after it ends.
void ReadWhole(const ndb::MessageObject& message, const ndb::AttachmentSummary& attachment, std::string& data) {
  data.reserve(static_cast<std::size_t>(attachment.dataSize));
  message.StreamAttachmentData(attachment, [&data, &attachment](std::span<const uint8_t> piece) {
    if (data.size() + piece.size() > attachment.dataSize) {
      throw ndb::FormatError("attachment data disagree with their size");
    }
    data.append(reinterpret_cast<const char*>(piece.data()), piece.size());
  });
  if (data.size() != attachment.dataSize) throw ndb::FormatError("attachment data disagree with their size");
}

// Streams the data to `piece`; false when they cannot be read or disagree with their size.
bool ReadPieces(const ndb::MessageObject& message, const ndb::AttachmentSummary& attachment,
                const std::function<void(std::string_view)>& piece) {
  // Format and unsupported-value errors become false, so whoever calls readPieces sees a failed
  // read instead of an exception; any other exception still escapes.
  try {
    uint64_t handed = 0;
    message.StreamAttachmentData(attachment, [&](std::span<const uint8_t> bytes) {
      handed += bytes.size();
      if (handed > attachment.dataSize) throw ndb::FormatError("attachment data disagree with their size");
      piece(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    });
    // A short stream, say 90 of 100 bytes, has already handed all 90 to `piece` and still gives
    // false.
    return handed == attachment.dataSize;
  } catch (const ndb::FormatError&) {
  } catch (const ndb::UnsupportedValue&) {
  }
  return false;
}

}  // namespace

bool HandOverNdbAttachments(const ndb::MessageObject& message, bool embeddedAsItems, uint64_t streamAbove,
                            const PstAttachmentSink& sink, std::size_t& handedOver,
                            const NdbAttachedMessageExport& exportAttached, const PstAttachmentBuffers& buffers) {
  handedOver = 0;
  const std::vector<ndb::AttachmentSummary> attachments = message.Attachments();
  // Checked before any record reaches the sink, so this refusal leaves handedOver at 0.
  if (!embeddedAsItems && !exportAttached) {
    for (const ndb::AttachmentSummary& attachment : attachments) {
      if (attachment.IsAttachedMessage()) return false;
    }
  }
  for (const ndb::AttachmentSummary& attachment : attachments) {
    brantic::PwxAttachment record;
    record.fileName = attachment.longFileName;
    brantic::PwxAttachment exported;
    if (attachment.IsAttachedMessage()) {
      // When the export fails, the record keeps only the file name and is marked as an attached
      // item.
      if (!embeddedAsItems && exportAttached(message.AttachedMessage(attachment), exported)) {
        record = std::move(exported);
      } else {
        record.isAttachedItem = true;
      }
    } else {
      // Data attachments with no bytes are skipped and not counted in handedOver.
      if (attachment.dataSize == 0) continue;
      record.mimeType = attachment.mimeType;
      record.contentId = attachment.contentId;
      record.isInline = !record.contentId.empty();
      // Nothing is read here; the record carries the size and a reader that holds message and
      // attachment by reference.
      if (attachment.dataSize > streamAbove) {
        record.streamedSize = attachment.dataSize;
        record.readPieces = [&message, &attachment](const std::function<void(std::string_view)>& piece) {
          return ReadPieces(message, attachment, piece);
        };
      } else {
        if (buffers) record.data = buffers(attachment.dataSize);
        ReadWhole(message, attachment, record.data);
      }
    }
    if (sink) sink(record);
    // Counted even when there is no sink, and only after the sink call, so a throw on a later
    // attachment leaves the count of records already passed on.
    ++handedOver;
  }
  return true;
}
