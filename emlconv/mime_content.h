// The text bodies and attachment names of a message parsed by the adapter, with the same
// attachment rule as the tolerant reader.
#pragma once

#include <string>
#include <vector>

#include "emlconv/mime_message.h"
#include "emlconv/text_parts.h"

namespace quillfen {

// All UTF-8, converted from the charset each part declares, NUL bytes dropped.
struct MimeTextBodies {
  std::string plain;  // the body when it is plain text, else the first plain text part met
  std::string html;   // the body when it is HTML
  // The inline text parts shown below the body (text_parts.h), in order.
  std::vector<TextPart> more;
};

// Depth first in part order, the text/html and text/plain parts that are not attachments and
// decode to a non-empty text, of a multipart/alternative only the child shown
// (ChooseAlternative): the first is the body, the others go to more. When there is none, the
// first such HTML part among the attachments, else the first plain one, is the body (a lone
// text part with a file name is the body, and stays listed as an attachment). Attached
// messages are not entered.
void CollectTextBodies(const MimeMessage& message, MimeTextBodies& bodies);

// One name per attachment, in part order: a part with the attachment disposition or with a
// file name ("filename" of the disposition, else "name" of the type), and every attached
// message; "(attachment)" when it has none, "<subject>.eml" ("message.eml") for an attached
// message without one.
std::vector<std::string> ListAttachmentNames(const MimeMessage& message);

// The messages of the message/rfc822 parts without a file name (inline forwards, digest
// members, returned messages), in part order; not those inside them.
std::vector<MimeMessage> UnnamedAttachedMessages(const MimeMessage& message);

// An image or application part that a page saves as an asset file.
struct AssetPart {
  std::string subtype;    // lower-case, e.g. "png"
  std::string contentId;  // without its angle brackets; may be empty
  std::string data;       // the decoded bytes, never empty
};

// Depth first in part order: image and application parts with content, except those with
// the attachment disposition and no Content-ID.
std::vector<AssetPart> CollectAssetParts(const MimeMessage& message);

// An image or application part that HTML refers to by its Content-ID.
struct InlinePart {
  std::string data;       // the decoded bytes, never empty
  std::string fileName;   // the part's own, or "inline_" + the Content-ID made safe + extension
  std::string contentId;  // without its angle brackets, never empty
  std::string mimeType;   // "type/subtype" as written
};

// Depth first in part order: image and application parts without the attachment disposition
// that have a Content-ID and content. A part without a file name is named "inline_" + its
// Content-ID with every byte but letters, digits, "-" and "_" made "_" ("part" when the id
// leaves nothing) + AssetExtensionForSubtype of its subtype.
std::vector<InlinePart> CollectInlineParts(const MimeMessage& message);

}  // namespace quillfen
