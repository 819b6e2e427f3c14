// Our adapter over GMime: one parsed message, its mailboxes, subject and date, parsed under
// the strictness gate (strictness_gate.h) that decides when a message counts as rejected.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "emlconv/header_cut.h"

typedef struct _GMimeMessage GMimeMessage;

namespace quillfen {

struct Mailbox {
  std::string name;     // display name unquoted, encoded words not yet decoded
  std::string address;  // addr-spec as written
  std::string group;    // on a group's first member: the group's name, like name
  bool endsGroup = false;  // on a group's last member
};

// The message's Date: the instant and the zone offset it was written in.
struct EmlDate {
  std::int64_t utcSeconds = 0;
  int offsetSeconds = 0;
  // The zone as written when it is "-0000" (no zone information) or one the parser could not
  // read and took as UTC ("-600"); shown in place of the offset.
  std::string zoneAsWritten;
};

enum class AddressField { kFrom, kTo, kCc };

class MimeMessage {
 public:
  MimeMessage() = default;
  ~MimeMessage();
  MimeMessage(const MimeMessage&) = delete;
  MimeMessage& operator=(const MimeMessage&) = delete;
  MimeMessage(MimeMessage&& other) noexcept : message_(other.message_), cutFields_(std::move(other.cutFields_)) {
    other.message_ = nullptr;
  }
  MimeMessage& operator=(MimeMessage&& other) noexcept;

  // A message attached inside a parsed one, which it shares (the gate has passed it as part
  // of that message).
  static MimeMessage Attached(GMimeMessage* inner);

  // Parses the text and applies the gate. On rejection the message is left empty and error
  // names the first rule broken; on success error is empty. Top-level fields longer than
  // kMaxParsedHeaderFieldBytes are cut first (header_cut.h), and of two Content-Type fields
  // in one header block the first holds.
  bool Parse(std::string_view text, std::string& error);
  // Forgets the parsed message.
  void Reset();

  bool IsLoaded() const { return message_ != nullptr; }
  // The mailboxes of every header of the field in order, read from the raw header text
  // (address_display.h): group members listed, an empty group as an item of its own.
  std::vector<Mailbox> Mailboxes(AddressField field) const;
  // The first Subject header's raw text with its encoded words decoded (UTF-8), empty when
  // absent. GMime's own decoding is not used: it cuts adjacent padded base64 words.
  std::string Subject() const;
  // The unfolded raw values of the message's headers of that name (any case), in order.
  std::vector<std::string> RawHeaderValues(std::string_view name) const;
  // Empty without a Date header.
  std::optional<EmlDate> Date() const;
  // The whole size of the top-level field of that name (any case) when it was cut, else 0.
  std::size_t CutFieldBytes(std::string_view name) const;

  // For the adapter's own readers (mime_content.h); null when nothing is loaded.
  GMimeMessage* native() const { return message_; }

 private:
  GMimeMessage* message_ = nullptr;
  std::vector<CutHeaderField> cutFields_;
};

}  // namespace quillfen
