// The text bodies and attachment names of a message parsed by the adapter, with the same
// attachment rule as the tolerant reader.
#pragma once

#include <string>
#include <vector>

#include "emlconv/mime_message.h"

namespace quillfen {

// Both UTF-8, converted from the charset each part declares.
struct MimeTextBodies {
  std::string plain;
  std::string html;
};

// Depth first in part order: the first text/html and the first text/plain part that are not
// attachments and decode to a non-empty text. Attached messages are not entered.
void CollectTextBodies(const MimeMessage& message, MimeTextBodies& bodies);

// One name per attachment, in part order: a part with the attachment disposition or with a
// file name ("filename" of the disposition, else "name" of the type); "(attachment)" when it
// has none.
std::vector<std::string> ListAttachmentNames(const MimeMessage& message);

// An image or application part that a page shows inline.
struct InlinePart {
  std::string subtype;    // lower-case, e.g. "png"
  std::string contentId;  // without its angle brackets; may be empty
  std::string data;       // the decoded bytes, never empty
};

// Depth first in part order: image and application parts with content, except those with
// the attachment disposition and no Content-ID.
std::vector<InlinePart> CollectInlineParts(const MimeMessage& message);

}  // namespace quillfen
