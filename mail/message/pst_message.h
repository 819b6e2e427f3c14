// The full record of one e-mail message: headers, addressing, dates, bodies, recipients,
// attachments and the damage flags of what could not be read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mail/export/pwx_attachment.h"

namespace brantic {

// Recipient types of PR_RECIPIENT_TYPE.
inline constexpr int32_t kRecipientTo = 1;
inline constexpr int32_t kRecipientCc = 2;
inline constexpr int32_t kRecipientBcc = 3;

// One row of a message's recipient table. Strings are UTF-8 as the library gives them.
struct PstRecipient {
  std::string name;
  std::string addressType;
  std::string emailAddress;
  std::string smtpAddress;
  int32_t recipientType = kRecipientTo;  // kRecipientTo when the entry is missing
  std::string displayName;  // the recipient display name property, read only when asked for
};

// Strings are UTF-8 byte strings as the library gives them; bodies keep their own encoding.
// A missing or unreadable entry leaves its field empty or 0.
struct PstMessage {
  std::string transportHeaders;
  std::string subject;  // without the store's subject-prefix marker
  std::string messageClass;
  std::string senderName;
  std::string senderAddressType;
  std::string senderEmailAddress;
  std::string senderSmtpAddress;
  std::string sentRepresentingName;
  std::string sentRepresentingAddressType;
  std::string sentRepresentingEmailAddress;
  std::string sentRepresentingSmtpAddress;
  std::string displayTo;  // display names separated by semicolons
  std::string displayCc;
  std::string displayBcc;
  std::string internetMessageId;
  std::string inReplyTo;
  std::string references;
  std::string conversationTopic;
  uint64_t submitTime = 0;  // FILETIME; 0 when absent
  uint64_t deliveryTime = 0;
  uint64_t creationTime = 0;
  uint32_t messageFlags = 0;
  bool hasMessageFlags = false;  // messageFlags was read
  std::string htmlBody;          // without trailing NUL bytes
  std::string textBody;
  std::vector<PstRecipient> recipients;  // in table order
  std::vector<PwxAttachment> attachments;
  int32_t folderIndex = -1;   // -1 for an embedded message
  int32_t messageIndex = -1;  // -1 for an embedded message
  uint32_t recoveryFlags = 0;  // damage flags (damage_flags.h)
  bool fromVirtualFolder = false;  // the source row lies in a recovery folder
};

}  // namespace brantic
