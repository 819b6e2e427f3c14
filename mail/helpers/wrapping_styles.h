// Lets the text of an HTML page wrap that its styles keep on one line (a pre element, a
// white-space:nowrap style, a nowrap table cell), so that the PDF converter wraps it instead
// of cutting it at the page's edge. Only the copy of the page that the converter reads gets
// this; the page itself is left as it is.
#pragma once

#include <string>
#include <string_view>

// The style sheet put in front of a page that holds an element wrapping only at line breaks
// or not at all by default: pre, xmp, listing and plaintext keep their blanks and line
// breaks and wrap long lines; nobr and nowrap table cells wrap as other text does. An author
// sheet outranks it, and its "white-space" values are made wrapping too.
constexpr std::string_view kWrappingSheet =
    "<style>pre,xmp,listing,plaintext{white-space:pre-wrap}"
    "nobr,td[nowrap],th[nowrap]{white-space:normal}</style>";

// The page with every "white-space: nowrap" made "normal" and every "white-space: pre" made
// "pre-wrap" (any case, in style attributes and style elements; the page's text, comments and
// other attributes are left alone), and with kWrappingSheet after its byte-order mark, leading comments and
// doctype when it holds an element that the sheet is for. False, with `wrapped` untouched,
// when there is nothing to change.
bool AllowWrapping(std::string_view html, std::string& wrapped);
