// What the attachment walk hands to its callbacks: one message's answer and one attachment.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "mail/archive/pst_message_info.h"

namespace brantic {

// One attachment of a message. The callbacks receive it for the duration of the call.
struct PwxAttachment {
  std::string fileName;   // UTF-8; may be empty
  std::string mimeType;   // UTF-8; may be empty
  std::string contentId;  // UTF-8; may be empty
  bool isInline = false;  // exactly when contentId is not empty
  std::string data;       // the declared size; a short read is filled up with zeros
  // An attached item (a message or appointment) that was passed over: no data, only the
  // name when it has one. Sinks that keep attachments drop it.
  bool isAttachedItem = false;
};

// A message callback's answer to the walk. Any other non-zero value acts like Skip.
enum class PwxMsgAction : int32_t {
  Process = 0,  // read and hand over the message's attachments
  Skip = 1,     // go on with the next message
  Stop = 2,     // end the walk
};

}  // namespace brantic

// Called once per e-mail message of a walk; an empty callable processes every message.
using PstMessageCallback = std::function<brantic::PwxMsgAction(const brantic::PstMessageInfo&)>;
// Called once per attachment read; an empty callable drops what was read.
using PstAttachmentSink = std::function<void(const brantic::PwxAttachment&)>;
