// The markup of an HTML page as the converter's page rewrites scan it: where a tag or a
// comment ends, and where an element whose text is not markup ends.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string_view>

namespace html_markup {

// Elements whose text is not parsed as markup.
constexpr std::array<std::string_view, 5> kTextElements = {"script", "style", "title", "textarea", "xmp"};

bool IsBlank(char c);
bool IsLetter(char c);
bool IsAlnum(char c);
// Whether c may be part of a CSS property name or unit.
bool IsCssNameByte(char c);
bool StartsWithIgnoringCase(std::string_view text, std::size_t at, std::string_view prefix);
// The first place from `at` on, before `to`, that is not blank; `to` when none is.
std::size_t SkipBlanks(std::string_view text, std::size_t at, std::size_t to);

// The end of the markup that starts with '<' at `at`: past its '>', or past "-->" for a
// comment; the page's end when it is cut short. `at` itself when the '<' is text. As in a
// browser, a '>' ends a tag unless it is inside a quoted attribute value (a quote right after
// an '='), and a declaration at its first '>'.
std::size_t MarkupEnd(std::string_view html, std::size_t at);

// Whether the start tag at `at` (its '<') is of the element of that lower-case name.
bool IsStartTagOf(std::string_view html, std::size_t at, std::string_view name);

// The end of the element name of the start tag at `at` (its '<').
std::size_t TagNameEnd(std::string_view html, std::size_t at);

// One attribute of a start tag: its name as written and where its value lies, without quotes
// (empty at the name's end when it has none).
struct Attribute {
  std::string_view name;
  std::size_t valueBegin = 0;
  std::size_t valueEnd = 0;
};

// Reads the attribute after `from` in a start tag that ends at `end` (MarkupEnd) into
// attribute; where the next may start, or npos when the tag holds no more.
std::size_t NextAttribute(std::string_view html, std::size_t from, std::size_t end, Attribute& attribute);

// The name of the element of kTextElements whose start tag is at `at`, else empty.
std::string_view TextElementAt(std::string_view html, std::size_t at);

// Where the end tag of the element of that lower-case name starts, from `from` on; npos
// when the page has none (its text then runs to the page's end).
std::size_t EndTagStart(std::string_view html, std::string_view name, std::size_t from);

// A place in the page: [begin, end).
using SpanVisitor = std::function<void(std::size_t begin, std::size_t end)>;

// Calls startTag with each start tag of the page in order (its '<' and MarkupEnd), and
// styleSheet with the text of each style element after its start tag. Text, comments, end
// tags, declarations and the text of elements whose text is not markup are skipped; after a
// plaintext start tag the rest of the page is text.
void VisitStartTags(std::string_view html, const SpanVisitor& startTag, const SpanVisitor& styleSheet);

}  // namespace html_markup
