// Text helpers of the conversion manifest: JSON string escaping and leaving out image tags.
#pragma once

#include <string>
#include <string_view>

namespace brantic {

// Backspace, tab, LF, FF and CR as \b \t \n \f \r; the double quote and the backslash behind a
// backslash; other bytes below 0x20 as \u00XX; every other byte unchanged.
std::string JsonEscape(std::string_view text);
// The HTML without its "<img" tags (any case): from the "<" through the next ">", or to the
// end when no ">" follows.
std::string StripImgTags(std::string_view html);

}  // namespace brantic
