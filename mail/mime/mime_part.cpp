/*
 * Builds MIME entities and writes them as text. BuildTextPart and BuildAttachmentPart pick a
 * transfer encoding by scanning the data. BuildMultipart wraps finished parts under a boundary
 * from MakeBoundary and writes each child with SerializePart. A built multipart is itself a
 * MimePart with an empty transfer encoding, so it can be the child of another; a different level
 * feeds a different key into the boundary hash.
 */
#include "mail/mime/mime_part.h"

#include <algorithm>

#include "mail/export/fnv1a64.h"
#include "mail/mime/base64.h"
#include "mail/mime/byte_text.h"
#include "mail/mime/header_encoding.h"
#include "mail/mime/header_folding.h"
#include "mail/mime/line_ends.h"
#include "mail/mime/mime_types.h"

namespace brantic {
namespace {

// The longest line, not counting CR or LF, that still counts as 7bit text: a 991-byte line sends a
// text part to base64.
constexpr std::size_t kMaxSevenBitLine = 990;
// RFC 5322's limit of a line without its CRLF: longer lines make a message part binary.
constexpr std::size_t kMaxMessageLine = 998;
// Media types whose parts may only be 7bit, 8bit or binary (RFC 2045 6.4, RFC 2046 5.2.1).
constexpr std::string_view kMessageTypes[] = {"message/rfc822", "message/delivery-status",
                                              "message/disposition-notification"};
constexpr int kBoundaryAttempts = 16;
constexpr std::string_view kBoundaryPrefix = "----=_NOLK_";
constexpr std::string_view kPreamble = "This is a multi-part message in MIME format.\r\n";

bool IsSevenBit(std::string_view text) {
  std::size_t lineLength = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Allowed bytes are TAB through CR and 32 through 127; NUL, ESC or any byte above 127 forces
    // base64.
    if (byte > 127 || (byte < 32 && (byte < 9 || byte > 13))) return false;
    if (c == '\n') {
      lineLength = 0;
    } else if (c != '\r' && ++lineLength > kMaxSevenBitLine) {
      return false;
    }
  }
  return true;
}

// "7bit", "8bit" or "binary" for text with CRLF line ends.
const char* MessageTransferEncoding(std::string_view text) {
  bool eightBit = false;
  std::size_t lineLength = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Only NUL and overlong lines make a part binary; other control bytes leave it 7bit or 8bit.
    if (byte == 0) return "binary";
    if (byte > 127) eightBit = true;
    if (c == '\n') {
      lineLength = 0;
    } else if (c != '\r' && ++lineLength > kMaxMessageLine) {
      return "binary";
    }
  }
  return eightBit ? "8bit" : "7bit";
}

bool IsMessageType(std::string_view type) {
  // Parameters after the first ';' are dropped and the rest is trimmed and lowered, so
  // "Message/RFC822; x=y" matches.
  const std::string bare = LowerAscii(TrimWhitespace(type.substr(0, type.find(';'))));
  return std::find(std::begin(kMessageTypes), std::end(kMessageTypes), bare) != std::end(kMessageTypes);
}

bool OccursInChildren(const std::string& candidate, const std::vector<MimePart>& children) {
  return std::any_of(children.begin(), children.end(), [&](const MimePart& child) {
    // Bodies and content types are searched; dispositions and content IDs are not.
    return child.body.find(candidate) != std::string::npos ||
           child.contentType.find(candidate) != std::string::npos;
  });
}

void AppendHeader(std::string& text, std::string_view name, std::string_view value) {
  text += FormatHeader(name, value);
  text += "\r\n";
}

}  // namespace

MimePart BuildTextPart(std::string_view text, std::string_view mediaType) {
  // Line ends become CRLF first, so the 7bit check and the base64 data both see the text as it is
  // sent.
  std::string normalized = NormalizeLineEnds(text);
  MimePart part;
  part.contentType = std::string(mediaType) + "; charset=utf-8";
  if (IsSevenBit(normalized)) {
    part.transferEncoding = "7bit";
    part.body = std::move(normalized);
  } else {
    part.transferEncoding = "base64";
    EncodeBase64Lines(normalized, part.body);
  }
  return part;
}

MimePart BuildAttachmentPart(const PwxAttachment& attachment, std::size_t index) {
  std::string name = attachment.fileName;
  // A blank name is numbered from one: index 0 gives "attachment1.bin", which the extension lookup
  // then types as application/octet-stream.
  if (TrimWhitespace(name).empty()) name = "attachment" + std::to_string(index + 1) + ".bin";
  std::string type = TrimWhitespace(attachment.mimeType);
  if (type.empty()) type = MimeTypeForName(name);

  MimePart part;
  // The same name goes into both the Content-Type name parameter and the disposition filename.
  part.contentType = type + "; " + FormatMimeParameter("name", name);
  part.disposition = (attachment.isInline ? "inline; " : "attachment; ") +
                     FormatMimeParameter("filename", name);
  if (IsMessageType(type)) {
    // A message stays readable as a message: never base64.
    part.body = NormalizeLineEnds(attachment.data);
    part.transferEncoding = MessageTransferEncoding(part.body);
    return part;
  }
  part.transferEncoding = "base64";
  // The attachment's bytes are encoded as they are, without line-end normalization, so binary data
  // comes back exactly.
  EncodeBase64Lines(attachment.data, part.body);
  return part;
}

std::string MakeBoundary(std::uint64_t messageHash, int level, const std::vector<MimePart>& children) {
  for (int attempt = 0; attempt < kBoundaryAttempts; ++attempt) {
    // For level 2 the first attempt's key is "2:0"; the same message hash, level and children
    // always give the same boundary.
    const std::string key = std::to_string(level) + ":" + std::to_string(attempt);
    std::string candidate = std::string(kBoundaryPrefix) + FormatHex64(Fnv1a64(key, messageHash));
    if (!OccursInChildren(candidate, children)) return candidate;
  }
  // The fallback is checked too: a crafted body could hold every candidate above.
  const std::string fallback =
      std::string(kBoundaryPrefix) + FormatHex64(Fnv1a64("fallback", messageHash)) + "_x";
  std::string candidate = fallback;
  // Suffixes 1, 2, … are appended in turn until no child holds the candidate.
  for (unsigned suffix = 1; OccursInChildren(candidate, children); ++suffix) {
    candidate = fallback + std::to_string(suffix);
  }
  return candidate;
}

MimePart BuildMultipart(std::string_view subtype, const std::vector<MimePart>& children,
                        std::uint64_t messageHash, int level, std::string_view type) {
  const std::string boundary = MakeBoundary(messageHash, level, children);
  MimePart part;
  part.contentType = "multipart/" + std::string(subtype) + "; boundary=\"" + boundary + "\"";
  if (!type.empty()) part.contentType += "; type=\"" + std::string(type) + "\"";
  // The preamble comes before the first boundary line, where MIME readers skip it.
  part.body = kPreamble;
  for (const MimePart& child : children) {
    part.body += "--" + boundary + "\r\n";
    part.body += SerializePart(child);
    // The CRLF before a boundary belongs to the boundary: a verbatim body keeps its own.
    if (IsVerbatim(child) && !child.body.empty()) {
      part.body += "\r\n";
    } else {
      EnsureTrailingCrLf(part.body);
    }
  }
  // The closing delimiter adds "--" after the boundary and ends the body with CRLF.
  part.body += "--" + boundary + "--\r\n";
  return part;
}

bool IsVerbatim(const MimePart& part) {
  return part.transferEncoding == "7bit" || part.transferEncoding == "8bit" || part.transferEncoding == "binary";
}

std::string SerializePart(const MimePart& part) {
  std::string text;
  AppendHeader(text, "Content-Type", part.contentType);
  if (!part.transferEncoding.empty()) AppendHeader(text, "Content-Transfer-Encoding", part.transferEncoding);
  if (!part.disposition.empty()) AppendHeader(text, "Content-Disposition", part.disposition);
  // The stored id gets its angle brackets only here.
  if (!part.contentId.empty()) AppendHeader(text, "Content-ID", "<" + part.contentId + ">");
  // The empty line ends the headers; it is written even when the body is empty.
  text += "\r\n";
  text += part.body;
  return text;
}

}  // namespace brantic
