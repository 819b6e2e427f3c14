/*
 * Fills an EmlContent from message text. When a library road loads the text, the parsed message
 * supplies the formatted headers, text bodies, inline text parts and attachment names. Otherwise
 * the tolerant parser supplies the headers, body HTML and attachment names.
 */
#include "emlconv/eml_reading.h"

#include "emlconv/header_texts.h"
#include "emlconv/mime_content.h"
#include "emlconv/tolerant_reader.h"

namespace quillfen {

bool ReadEmlText(std::string_view text, EmlContent& content) {
  if (text.empty()) return false;
  // Resets every field, so nothing from an earlier call survives whichever road follows.
  content = EmlContent();
  MimeMessage message;
  if (LoadEmlText(text, message, content.libraryError, content.road)) {
    content.from = FormatMailboxList(message.Mailboxes(AddressField::kFrom));
    content.to = FormatMailboxList(message.Mailboxes(AddressField::kTo));
    content.cc = FormatMailboxList(message.Mailboxes(AddressField::kCc));
    content.subject = GetSubjectText(message);
    content.date = FormatEmlDate(message);
    MimeTextBodies bodies;
    CollectTextBodies(message, bodies);
    content.plain = std::move(bodies.plain);
    content.html = std::move(bodies.html);
    content.moreText = std::move(bodies.more);
    content.attachmentNames = ListAttachmentNames(message);
    return true;
  }
  // libraryError and road keep what LoadEmlText set: the failure reason and kTolerant.
  TolerantMessage tolerant;
  TolerantParse(text, tolerant);
  content.from = std::move(tolerant.from);
  content.to = std::move(tolerant.to);
  content.cc = std::move(tolerant.cc);
  content.subject = std::move(tolerant.subject);
  content.date = std::move(tolerant.date);
  content.html = std::move(tolerant.bodyHtml);
  content.attachmentNames = std::move(tolerant.attachmentNames);
  return true;
}

}  // namespace quillfen
