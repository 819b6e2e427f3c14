// The markup of an HTML page as the converter's page rewrites scan it: where a tag or a
// comment ends, and where an element whose text is not markup ends.
#pragma once

#include <array>
#include <string_view>

namespace html_markup {

// Elements whose text is not parsed as markup.
constexpr std::array<std::string_view, 5> kTextElements = {"script", "style", "title", "textarea", "xmp"};

bool IsBlank(char c);
bool IsLetter(char c);
bool IsAlnum(char c);
bool StartsWithIgnoringCase(std::string_view text, std::size_t at, std::string_view prefix);

// The end of the markup that starts with '<' at `at`: past its '>', or past "-->" for a
// comment; the page's end when it is cut short. `at` itself when the '<' is text.
std::size_t MarkupEnd(std::string_view html, std::size_t at);

// Whether the start tag at `at` (its '<') is of the element of that lower-case name.
bool IsStartTagOf(std::string_view html, std::size_t at, std::string_view name);

// The name of the element of kTextElements whose start tag is at `at`, else empty.
std::string_view TextElementAt(std::string_view html, std::size_t at);

// Where the end tag of the element of that lower-case name starts, from `from` on; npos
// when the page has none (its text then runs to the page's end).
std::size_t EndTagStart(std::string_view html, std::string_view name, std::size_t from);

}  // namespace html_markup
