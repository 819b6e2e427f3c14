// A readable plain-text copy of an HTML page: hidden elements left out, block elements and
// table rows as line breaks, cells apart, entities decoded, white space as a browser
// collapses it. Both the mailbox and the EML conversions write their text output with it.
#pragma once

#include <string>
#include <string_view>

// The page's text. A cell of class "lbl" (the letter's header labels) ends with ": ", other
// cells of a row are separated by a tab; "pre" elements keep their white space.
std::string HtmlToReadableText(std::string_view html);

// The HTML without head, style, script and title elements and their contents, in any case;
// a head without its end tag ends where the body starts.
std::string DropHiddenElements(std::string_view html);

// The text with character references decoded: numeric ones and the common named ones; an
// unknown or malformed reference stays as written.
std::string DecodeHtmlEntities(std::string_view text);
