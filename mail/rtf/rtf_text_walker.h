// Walks an RTF document and collects the text a reader of one kind sees: the HTML or plain
// text encapsulated in it, or the document's own text. Destinations that hold no body text
// (font and colour tables, style sheets, pictures, field instructions, unknown \* groups)
// are passed over; code pages come from \ansicpg and the font table's \fcharset.
#pragma once

#include <string>
#include <string_view>

namespace brantic {

enum class RtfTextMode {
  kEncapsulatedHtml,  // \*\htmltag groups and the text outside \htmlrtf
  kEncapsulatedText,  // the text outside \htmlrtf
  kDocument,          // every text, with paragraphs, tabs and table cells as plain text
};

// The text as UTF-8, paragraph marks as CRLF.
std::string CollectRtfText(std::string_view rtf, RtfTextMode mode);

}  // namespace brantic
