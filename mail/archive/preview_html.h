// The message preview page: a header block (From, Date, To, Subject) and the message body
// as one standalone UTF-8 HTML page.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "mail/archive/pst_message_info.h"
#include "mail/helpers/html_text.h"

// The document with the text right after its "<body ...>" tag, or, without a complete body
// tag, the text followed by the document.
std::string InsertAfterBodyTag(std::string_view document, std::string_view text);

// The header block from the row's sender, date, recipients and subject: a <div> that ends
// with a rule. The sender's name and each name of the To list are shown as the mail letters
// show them (brantic::ShownDisplayName), so no name reads as an address or as more names;
// the subject, here and in the page's title, loses its bidirectional controls.
std::string BuildPreviewHeader(const brantic::PstMessageInfo& row);

// The property a message body was read from.
enum class PreviewBodyKind { kHtml, kPlainText };

// The page of a UTF-8 body, its NUL bytes dropped. An HTML body that is a whole document gets
// the header inserted after its body tag, an HTML fragment is wrapped into a new page with the
// header; plain text is always escaped into a new page that keeps its line breaks, whatever
// it holds.
std::string BuildPreviewHtml(const brantic::PstMessageInfo& row, std::string_view body, PreviewBodyKind kind);

// The page of a message without a body: its header block and the names of its attachments.
std::string BuildBodilessPreviewHtml(const brantic::PstMessageInfo& row,
                                     const std::vector<std::string>& attachmentNames);
