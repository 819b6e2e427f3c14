// The tolerant MIME reader: the five shown headers, one HTML body and the attachment names
// of a message that the MIME library rejected, read by rules that never fail.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillfen {

struct TolerantMessage {
  std::string from;     // decoded, UTF-8
  std::string to;
  std::string cc;
  std::string subject;  // without its bidirectional controls
  std::string date;     // as written, only made UTF-8
  std::string bodyHtml; // an HTML part unchanged, or escaped text in a pre element
  std::vector<std::string> attachmentNames;
  // The parts past the kMaxTolerantParts bound, which are not read.
  std::size_t partsNotRead = 0;
  // The attached messages without a file name, read the same way; bodyHtml of a message
  // without text of its own is empty when it carries some.
  std::vector<TolerantMessage> attachedMessages;
};

// Entities deeper than this (the message itself is depth 0) are not read, and a walk reads
// at most kMaxTolerantParts entities (the others are counted in partsNotRead).
constexpr int kMaxTolerantDepth = 6;
constexpr std::size_t kMaxTolerantParts = 10000;

// False only for an empty text (the record is then untouched).
bool TolerantParse(std::string_view text, TolerantMessage& message);

// The body parts between "--boundary" delimiter lines, each from the line after its
// delimiter line (an empty header block stays) to before the CR and LF bytes at its end;
// empty parts are left out. An empty boundary gives none. At most kMaxTolerantParts parts;
// the delimiters past them are counted in partsPast when given.
std::vector<std::string_view> SplitMultipart(std::string_view body, std::string_view boundary,
                                             std::size_t* partsPast = nullptr);

}  // namespace quillfen
