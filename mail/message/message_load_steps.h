// What both roads of a full message load share: the string fields and their properties, the
// lost-body judgement and the summary line.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "mail/message/pst_message.h"

namespace brantic {

struct MessageStringField {
  std::string PstMessage::*field;
  uint32_t property;
};

// The string fields of the record and the properties they are read from.
std::span<const MessageStringField> MessageStringFields();

// Marks the body lost when a message without bodies comes from a recovery folder or its
// attachments fall well short of its stored size.
void MarkLostBody(PstMessage& message, uint32_t storedSize);

// The summary line of a load; written for the first loads of a process only.
void WriteLoadSummary(const PstMessage& message, int32_t recipientRows);

}  // namespace brantic
