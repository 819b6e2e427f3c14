// The message preview page: a header block (From, Date, To, Subject) and the message body
// as one standalone UTF-8 HTML page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The fields of a message row that the header block shows; texts in UTF-8.
struct PreviewHeaderFields {
  std::string_view subject;
  std::string_view senderName;
  std::string_view senderAddress;
  std::string_view displayTo;
  std::uint64_t deliveryTime = 0;  // FILETIME; 0 when absent
};

// "&", "<", ">" and the double quote as entities; every other byte copied.
std::string HtmlEscape(std::string_view text);

// The document with the text right after its "<body ...>" tag, or, without a complete body
// tag, the text followed by the document.
std::string InsertAfterBodyTag(std::string_view document, std::string_view text);

// The header block, a <div> that ends with a rule.
std::string BuildPreviewHeader(const PreviewHeaderFields& row);

// A body that is a whole document gets the header inserted after its body tag; a fragment or
// plain text is wrapped into a new page with the header. The body's bytes are not converted.
std::string BuildPreviewHtml(const PreviewHeaderFields& row, std::string_view body);
