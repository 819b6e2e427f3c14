// A message read from the node database: its properties, the fields a message list shows,
// its attachments with their data, and the messages attached to it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mail/ndb/ndb_file.h"
#include "mail/ndb/property_context.h"

namespace ndb {

// What a message class makes of a message, for a reader that lists e-mail only.
enum class MessageKind { kOther, kEmail, kSignedEmail };
// "IPM.Note" and its sub-classes (but fax, voicemail and mobile texts), signed mail
// ("IPM.Note.SMIME...") and reports on mail ("REPORT.IPM.Note..."), any letter case.
MessageKind ClassifyMessageClass(std::string_view messageClass);

// The fields of a message list row; absent strings are empty.
struct MessageRowFields {
  std::string messageClass;
  std::string subject;  // as stored, with any subject-prefix marker
  std::string senderName;
  std::string senderAddress;
  std::string displayTo;
  std::optional<uint32_t> size;
  std::optional<uint32_t> flags;
  uint64_t deliveryTime = 0;  // FILETIME of delivery, else (0) of submission
};

// A message's bodies as stored, without trailing NULs; empty when absent.
struct MessageBodies {
  std::string html;       // the HTML body's bytes, in whatever charset they declare
  std::string plainText;  // UTF-8
  // The code page the message stores for its HTML body, 65001 for HTML made from its RTF
  // body; 0 when unknown.
  unsigned htmlCodePage = 0;
};

// One row of a message's recipient table; absent strings are empty.
struct RecipientRow {
  std::string name;
  std::string addressType;
  std::string emailAddress;
  std::string smtpAddress;
  std::string displayName;  // the recipient display name property (may differ from `name`), when asked for
  std::optional<uint32_t> type;
};

enum class AttachmentContent { kNone, kBinary, kObject };

// One row of a message's attachment table with the attachment's own properties.
struct AttachmentSummary {
  uint32_t nid = 0;  // of the attachment's subnode
  std::optional<uint32_t> method;
  std::string longFileName;
  std::string shortFileName;
  std::string mimeType;
  std::string contentId;
  std::optional<uint32_t> size;               // the size the attachment declares
  std::optional<uint32_t> renderingPosition;  // 0xFFFFFFFF when not rendered in the body
  std::optional<uint32_t> flags;
  bool hidden = false;
  AttachmentContent content = AttachmentContent::kNone;
  uint64_t dataSize = 0;  // of the binary data or of the object's subnode
  // An attached message (method 5 holding an object): its data are a message, not a file.
  bool IsAttachedMessage() const { return method == 5u && content == AttachmentContent::kObject; }
};

// The row fields of a message's properties.
MessageRowFields RowFieldsOf(const PropertyContext& message);
// The same into `fields`, whose strings' room is reused.
void ReadRowFields(const PropertyContext& message, MessageRowFields& fields);
// The rows of a message's attachment table; 0 without a table.
size_t AttachmentCountOf(const NdbFile& file, const PropertyContext& message);

class MessageObject {
 public:
  static constexpr int kMaxNesting = 8;
  // Raises FormatError when the node's data are not a property context.
  MessageObject(const NdbFile& file, const NodeEntry& node);

  const PropertyContext& Properties() const { return properties_; }
  MessageRowFields RowFields() const;
  // Raises UnsupportedValue for an HTML body stored as a string (its code page is left to
  // another reader).
  MessageBodies Bodies() const;
  // Bodies, or for a message with only an RTF body the HTML or text that body holds.
  MessageBodies ShownBodies() const;
  // The recipient table's rows in row order; none without a table. The recipient display name
  // property is read only when asked for.
  std::vector<RecipientRow> Recipients(bool withDisplayName = false) const;
  // The rows of the attachment table; 0 without a table.
  size_t AttachmentCount() const;
  // The attachments in the order of the attachment table; none without a table.
  std::vector<AttachmentSummary> Attachments() const;
  // The data of an attachment in the blocks they are stored in (no single copy of a large
  // value): its binary value, or the data of the object's subnode.
  std::vector<Bytes> AttachmentData(const AttachmentSummary& attachment) const;
  // The same data handed to `consume` piece by piece, read in runs of adjacent blocks; the
  // count handed over.
  uint64_t StreamAttachmentData(const AttachmentSummary& attachment,
                                const NdbFile::DataConsumer& consume) const;
  // The message an attached-message attachment holds. Raises FormatError beyond
  // kMaxNesting levels or when the attachment holds none.
  MessageObject AttachedMessage(const AttachmentSummary& attachment) const;

 private:
  MessageObject(const NdbFile& file, const SubnodeEntry& subnode, unsigned outerCodePage, int nesting);
  PropertyContext AttachmentProperties(uint32_t nid) const;

  const NdbFile& file_;
  PropertyContext properties_;
  int nesting_ = 0;
};

}  // namespace ndb
