// A readable plain-text copy of an HTML page: hidden elements left out, block elements and
// table rows as line breaks, cells apart, entities decoded, white space as a browser
// collapses it.
#pragma once

#include <string>
#include <string_view>

namespace quillfen {

// The page's text. A cell of class "lbl" (the letter's header labels) ends with ": ", other
// cells of a row are separated by a tab; "pre" elements keep their white space.
std::string HtmlToReadableText(std::string_view html);

// The text with character references decoded: numeric ones and the common named ones; an
// unknown or malformed reference stays as written.
std::string DecodeHtmlEntities(std::string_view text);

}  // namespace quillfen
