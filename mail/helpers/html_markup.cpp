/*
 * Scans HTML bytes without building a tree. MarkupEnd finds where a tag, comment or declaration
 * ends, and it reads a tag's attributes through NextAttribute so that a '>' inside a quoted value
 * stays in that value. VisitStartTags walks the page from one '<' to the next using MarkupEnd. The
 * elements of kTextElements are jumped over to their end tag, which EndTagStart finds, so
 * markup-like text inside a script or style is never reported as a tag.
 */
#include "mail/helpers/html_markup.h"

#include <algorithm>

#include "platform/text.h"

namespace html_markup {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAlnum(char c) { return IsLetter(c) || (c >= '0' && c <= '9'); }
bool IsCssNameByte(char c) { return IsAlnum(c) || c == '-' || c == '_'; }

// Only the text is lowered, so prefix must already be lower-case; an `at` past the end, or too
// little text left, gives false.
bool StartsWithIgnoringCase(std::string_view text, std::size_t at, std::string_view prefix) {
  if (at > text.size() || text.size() - at < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (platform::AsciiLower(text[at + i]) != prefix[i]) return false;
  }
  return true;
}

std::size_t SkipBlanks(std::string_view text, std::size_t at, std::size_t to) {
  while (at < to && IsBlank(text[at])) ++at;
  return at;
}

std::size_t MarkupEnd(std::string_view html, std::size_t at) {
  // A '<' as the last byte is text.
  if (at + 1 >= html.size()) return at;
  const char next = html[at + 1];
  if (html.compare(at, 4, "<!--") == 0) {
    const std::size_t close = html.find("-->", at + 4);
    return close == std::string_view::npos ? html.size() : close + 3;
  }
  if (!IsLetter(next) && next != '/' && next != '!' && next != '?') return at;
  if (next == '!' || next == '?') {
    const std::size_t close = html.find('>', at + 2);
    return close == std::string_view::npos ? html.size() : close + 1;
  }
  // A tag: its attributes read as NextAttribute reads them, so that a quote opens a value
  // only right after its '=', as in a browser.
  Attribute attribute;
  std::size_t from = TagNameEnd(html, at);
  // NextAttribute returns npos at the '>' or at the end, and the min clamps the end + 1 it returns
  // after an unclosed quote. Example: in <a href="x>y"> the value spans x>y, the loop stops at the
  // last '>' (index 13), and 14 is returned.
  for (std::size_t next = from; next != std::string_view::npos;) {
    from = std::min(next, html.size());
    next = NextAttribute(html, from, html.size(), attribute);
  }
  while (from < html.size() && (IsBlank(html[from]) || html[from] == '/')) ++from;
  return from < html.size() ? from + 1 : html.size();
}

bool IsStartTagOf(std::string_view html, std::size_t at, std::string_view name) {
  const std::size_t after = at + 1 + name.size();
  // The byte after the name must exist and must not be a letter or digit, so <styles> is not a
  // style tag, and a name cut off by the page's end does not count.
  return StartsWithIgnoringCase(html, at + 1, name) && after < html.size() && !IsAlnum(html[after]);
}

std::size_t TagNameEnd(std::string_view html, std::size_t at) {
  std::size_t i = at + 1;
  while (i < html.size() && !IsBlank(html[i]) && html[i] != '/' && html[i] != '>') ++i;
  return i;
}

std::size_t NextAttribute(std::string_view html, std::size_t from, std::size_t end, Attribute& attribute) {
  std::size_t i = from;
  while (i < end && (IsBlank(html[i]) || html[i] == '/')) ++i;
  if (i >= end || html[i] == '>') return std::string_view::npos;
  // The first byte joins the name whatever it is, so a stray '=' starts a name instead of ending
  // an empty one.
  const std::size_t nameBegin = i++;
  while (i < end && !IsBlank(html[i]) && html[i] != '/' && html[i] != '>' && html[i] != '=') ++i;
  attribute.name = html.substr(nameBegin, i - nameBegin);
  attribute.valueBegin = attribute.valueEnd = i;
  std::size_t next = i;
  while (next < end && IsBlank(html[next])) ++next;
  if (next >= end || html[next] != '=') return i;
  ++next;
  while (next < end && IsBlank(html[next])) ++next;
  if (next < end && (html[next] == '"' || html[next] == '\'')) {
    const std::size_t close = html.find(html[next], next + 1);
    attribute.valueBegin = next + 1;
    // A missing closing quote, or one past the tag's end, ends the value at `end`; the returned
    // place is one past the quote.
    attribute.valueEnd = close == std::string_view::npos || close > end ? end : close;
    return attribute.valueEnd + 1;
  }
  attribute.valueBegin = next;
  while (next < end && !IsBlank(html[next]) && html[next] != '>') ++next;
  attribute.valueEnd = next;
  return next;
}

std::string_view TextElementAt(std::string_view html, std::size_t at) {
  for (const std::string_view name : kTextElements) {
    if (IsStartTagOf(html, at, name)) return name;
  }
  return {};
}

std::size_t EndTagStart(std::string_view html, std::string_view name, std::size_t from) {
  for (std::size_t close = html.find("</", from); close != std::string_view::npos; close = html.find("</", close + 2)) {
    if (StartsWithIgnoringCase(html, close + 2, name)) return close;
  }
  return std::string_view::npos;
}

void VisitStartTags(std::string_view html, const SpanVisitor& startTag, const SpanVisitor& styleSheet) {
  for (std::size_t at = html.find('<'); at != std::string_view::npos;) {
    const std::size_t end = MarkupEnd(html, at);
    // end == at marks a '<' that is text: it gets next '\0', and the search resumes one byte on.
    const char next = end == at ? '\0' : html[at + 1];
    if (next == '\0' || next == '/' || next == '!' || next == '?') {
      at = html.find('<', end == at ? at + 1 : end);
      continue;
    }
    startTag(at, end);
    if (IsStartTagOf(html, at, "plaintext")) return;
    std::size_t textEnd = end;
    const std::string_view textElement = TextElementAt(html, at);
    if (!textElement.empty()) {
      const std::size_t close = EndTagStart(html, textElement, end);
      if (textElement == "style") styleSheet(end, close == std::string_view::npos ? html.size() : close);
      // The next search starts past the element's end tag; when the page has none, it starts at
      // the page's end and finds nothing.
      textEnd = close == std::string_view::npos ? html.size() : MarkupEnd(html, close);
    }
    at = html.find('<', textEnd);
  }
}

}  // namespace html_markup
