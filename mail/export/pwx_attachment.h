// What the attachment walk hands to its callbacks: one message's answer and one attachment.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "mail/archive/pst_message_info.h"

namespace brantic {

// One attachment of a message. The callbacks receive it for the duration of the call.
struct PwxAttachment {
  std::string fileName;   // UTF-8; may be empty
  std::string mimeType;   // UTF-8; may be empty
  std::string contentId;  // UTF-8; may be empty
  bool isInline = false;  // exactly when contentId is not empty
  std::string data;       // the declared size; a short read is filled up with zeros
  // Data too large to hold at once: instead of `data`, `readPieces` hands the `streamedSize`
  // bytes to its callable in order, and answers false when they could not all be read. Only
  // walks asked to stream set it; it is valid for the duration of the sink's call.
  std::function<bool(const std::function<void(std::string_view)>& piece)> readPieces;
  uint64_t streamedSize = 0;
  // An attached item (a message or appointment) that was passed over: no data, only the
  // name when it has one. Sinks that keep attachments drop it.
  bool isAttachedItem = false;
  // Marks where a message's attachments were lost to damage in the file: no name, no data.
  bool damaged = false;
  // Runs a wait of the sink's on something other than the mailbox (a full write queue) with
  // the mailbox left to other readers meanwhile. Set by walks that hold the mailbox, for the
  // duration of the sink's call; empty elsewhere.
  std::function<void(const std::function<void()>& wait)> leaveMailboxWhile;

  uint64_t DataSize() const { return readPieces ? streamedSize : data.size(); }
  // Runs the wait through leaveMailboxWhile, or at once when it is empty.
  void WaitAside(const std::function<void()>& wait) const {
    if (leaveMailboxWhile) {
      leaveMailboxWhile(wait);
    } else {
      wait();
    }
  }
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
// Called once per attachment read; an empty callable drops what was read. The sink may take
// the record's data.
using PstAttachmentSink = std::function<void(brantic::PwxAttachment&)>;
// Gives a walk the empty string to read an attachment's `size` bytes into, whose memory may
// be reused from attachments already written; an empty callable lets the walk allocate.
using PstAttachmentBuffers = std::function<std::string(uint64_t size)>;
