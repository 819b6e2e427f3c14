// The text of an RTF document that encapsulates nothing, as plain text.
#pragma once

#include <string>
#include <string_view>

namespace brantic {

// The document's text as UTF-8: paragraphs and rows end with CRLF, tabs and table cells become
// tabs, field results stay and field instructions go; blanks at the end are dropped.
std::string RtfToPlainText(std::string_view rtf);

}  // namespace brantic
