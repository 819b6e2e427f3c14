// What goes into a mailbox: folders, messages, recipients and attachments, as plain values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/pst_writer/byte_buffer.h"

namespace pstwriter {

struct MailMessage;

enum RecipientKind : uint32_t { kRecipientTo = 1, kRecipientCc = 2, kRecipientBcc = 3 };

struct MailRecipient {
  std::string name;
  std::string email;
  uint32_t kind = kRecipientTo;
  // Empty: an e-mail address is an SMTP address. Set: the address type, the address and the
  // SMTP address are stored as given.
  std::string addressType;
  std::string smtpAddress;
  // The recipient display name property as stored (empty: none); absent: the name.
  std::optional<std::string> displayName;
};

// The sent-representing or sender's address as stored; an empty one is made from the sender.
struct MailAddress {
  std::string name;
  std::string email;
  std::string addressType;
  std::string smtpAddress;
  bool empty() const { return name.empty() && email.empty() && addressType.empty() && smtpAddress.empty(); }
};

struct MailAttachment {
  std::string fileName;   // long file name; empty for a nameless attachment
  std::string contentId;
  std::string mimeType;
  uint32_t method = 1;  // 1 by value, 6 an OLE object (its data are the object's storage)
  uint32_t renderingPosition = 0xFFFFFFFF;  // where the attachment shows in an RTF body
  Bytes data;
  // When set, the data are read from this file just before writing: from dataOffset,
  // dataLength bytes or else the rest of the file.
  std::string dataFile;
  uint64_t dataOffset = 0;
  std::optional<uint64_t> dataLength;
  std::vector<MailMessage> embedded;  // one message for an attached message, else empty
};

struct MailMessage {
  std::string messageClass = "IPM.Note";
  std::string subject;
  // The length character of the subject-prefix marker the stored subject opens with; 0
  // writes the subject without a marker.
  uint32_t subjectMarker = 1;
  std::string senderName;
  std::string senderEmail;
  std::string senderAddressType;  // empty: "SMTP" when there is an address
  std::string senderSmtpAddress;  // empty: the address when it is SMTP
  MailAddress sentRepresenting;
  std::string transportHeaders;
  std::string internetMessageId;
  std::string inReplyTo;
  std::string references;
  std::string replyToNames;
  std::string replyToEntries;  // bytes
  std::string conversationTopic;  // empty: the subject
  std::string conversationIndex;  // bytes
  std::string displayTo;  // made from the To recipients when empty
  std::vector<MailRecipient> recipients;
  std::string bodyPlain;  // UTF-8
  std::string bodyHtml;   // stored as bytes, unchanged
  std::string bodyRtfCompressed;  // the compressed RTF property, stored as bytes, unchanged
  uint64_t deliveryTime = 0;  // FILETIME, 0 when unknown
  uint64_t submitTime = 0;
  uint64_t creationTime = 0;      // 0: the delivery time, else the submit time
  uint64_t modificationTime = 0;  // likewise
  std::optional<uint32_t> importance;  // absent: normal
  std::optional<uint32_t> sensitivity;
  bool read = false;
  // The message flags as stored; the read and has-attachment bits follow `read` and the
  // attachments written. Absent: those two bits alone.
  std::optional<uint32_t> flags;
  std::optional<uint32_t> flagStatus;  // follow-up flag
  std::optional<uint32_t> followupIcon;
  uint64_t flagCompleteTime = 0;
  std::vector<std::string> categories;
  uint64_t appointmentStart = 0;  // FILETIME, for IPM.Appointment items
  uint64_t appointmentEnd = 0;
  std::vector<MailAttachment> attachments;
  // Non-zero: the message's strings are stored as 8-bit text in this code page, which the
  // message names as its own.
  uint32_t codePage = 0;
};

struct MailFolder {
  std::string name;
  std::vector<MailMessage> messages;
  std::vector<MailFolder> folders;
  uint32_t nameCodePage = 0;  // non-zero: the name is stored as 8-bit text in this code page
};

}  // namespace pstwriter
