// The message preview page: a header block (From, Date, To, Subject) and the message body
// as one standalone UTF-8 HTML page.
#pragma once

#include <string>
#include <string_view>

#include "mail/archive/pst_message_info.h"
#include "mail/helpers/html_text.h"

// The document with the text right after its "<body ...>" tag, or, without a complete body
// tag, the text followed by the document.
std::string InsertAfterBodyTag(std::string_view document, std::string_view text);

// The header block from the row's sender, date, recipients and subject: a <div> that ends
// with a rule.
std::string BuildPreviewHeader(const brantic::PstMessageInfo& row);

// A body that is a whole document gets the header inserted after its body tag; a fragment or
// plain text is wrapped into a new page with the header. The body's bytes are not converted.
std::string BuildPreviewHtml(const brantic::PstMessageInfo& row, std::string_view body);
