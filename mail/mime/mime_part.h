// MIME entities under construction: text parts (7bit or base64), attachment parts (base64,
// or 7bit, 8bit or binary for attached messages and delivery reports), multipart containers
// with boundaries that never occur in their children, and the text of a part. A verbatim
// (7bit, 8bit or binary) body holds exactly its data; whoever writes it after it ends a line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mail/export/pwx_attachment.h"

namespace brantic {

// One MIME entity; an empty field's header is not written.
struct MimePart {
  std::string contentType;       // with its parameters
  std::string transferEncoding;  // "7bit", "8bit", "binary" or "base64"; empty for a multipart
  std::string disposition;       // attachments only
  std::string contentId;         // without angle brackets
  std::string body;              // everything after the blank line, already encoded
};

// A UTF-8 text of the media type ("text/plain" or "text/html") with CRLF line ends: 7bit
// when every byte is TAB..CR or 32..127 and no line passes 990 bytes, else base64.
MimePart BuildTextPart(std::string_view text, std::string_view mediaType);
// An attachment as a base64 part; a blank name becomes "attachment<index + 1>.bin", a blank
// type comes from the name's extension. A message/rfc822, message/delivery-status or
// message/disposition-notification part keeps its text with CRLF line ends, marked 7bit, 8bit,
// or binary when it holds a NUL or a line longer than 998 bytes.
MimePart BuildAttachmentPart(const PwxAttachment& attachment, std::size_t index);
// A multipart/<subtype> of the children, with a "type" parameter when `type` is not empty.
// Each non-empty verbatim child is followed by a CRLF of the boundary's own, every other child
// by a CRLF only when it does not end with one.
MimePart BuildMultipart(std::string_view subtype, const std::vector<MimePart>& children,
                        std::uint64_t messageHash, int level, std::string_view type);
// "----=_NOLK_" and a hash of the message hash, level and attempt that no child's body or
// content type holds.
std::string MakeBoundary(std::uint64_t messageHash, int level, const std::vector<MimePart>& children);
// Whether the part's body is written as it is: 7bit, 8bit or binary.
bool IsVerbatim(const MimePart& part);
// The part's header lines, a blank line and its body.
std::string SerializePart(const MimePart& part);

}  // namespace brantic
