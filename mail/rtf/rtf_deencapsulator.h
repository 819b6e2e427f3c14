// Recovers the HTML or plain text that a mail program encapsulated in RTF (\fromhtml1 or
// \fromtext in the document's header).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brantic {

enum class RtfEncapsulation { kNone, kHtml, kText };

// What the header declares: \fromhtml1 or \fromtext among the control words that open the
// document, before its first group or text.
RtfEncapsulation FindRtfEncapsulation(std::string_view rtf);

// The encapsulated HTML or text as UTF-8; nullopt when the document encapsulates neither.
std::optional<std::string> DeencapsulateRtf(std::string_view rtf, RtfEncapsulation& kind);

}  // namespace brantic
