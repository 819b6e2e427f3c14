#include "mail/helpers/word_breaks.h"

#include <array>

namespace {

constexpr std::string_view kBreak = "<wbr>";
constexpr std::size_t kLongestReference = 32;
// Elements whose text is not parsed as markup: a break there would show as text.
constexpr std::array<std::string_view, 5> kTextElements = {"script", "style", "title", "textarea", "xmp"};

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAlnum(char c) { return IsLetter(c) || (c >= '0' && c <= '9'); }
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithIgnoringCase(std::string_view text, std::size_t at, std::string_view prefix) {
  if (text.size() - at < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (LowerAscii(text[at + i]) != prefix[i]) return false;
  }
  return true;
}

// The end of the markup that starts with '<' at `at`: past its '>', or past "-->" for a
// comment; the page's end when it is cut short. `at` itself when the '<' is text.
std::size_t MarkupEnd(std::string_view html, std::size_t at) {
  if (at + 1 >= html.size()) return at;
  const char next = html[at + 1];
  if (html.compare(at, 4, "<!--") == 0) {
    const std::size_t close = html.find("-->", at + 4);
    return close == std::string_view::npos ? html.size() : close + 3;
  }
  if (!IsLetter(next) && next != '/' && next != '!' && next != '?') return at;
  char quote = 0;
  for (std::size_t i = at + 1; i < html.size(); ++i) {
    if (quote != 0) {
      if (html[i] == quote) quote = 0;
    } else if (html[i] == '"' || html[i] == '\'') {
      quote = html[i];
    } else if (html[i] == '>') {
      return i + 1;
    }
  }
  return html.size();
}

// After the start tag [at, end): past the element's end tag when its text is not markup,
// else `end`.
std::size_t SkipTextElement(std::string_view html, std::size_t at, std::size_t end) {
  for (const std::string_view name : kTextElements) {
    const std::size_t after = at + 1 + name.size();
    if (!StartsWithIgnoringCase(html, at + 1, name) || after >= html.size() || IsAlnum(html[after])) continue;
    for (std::size_t close = html.find("</", end); close != std::string_view::npos; close = html.find("</", close + 2)) {
      if (StartsWithIgnoringCase(html, close + 2, name)) return MarkupEnd(html, close);
    }
    return html.size();
  }
  return end;
}

// The length of the character reference at `at` ("&amp;", "&#x41;"), or 1 for a lone '&'.
std::size_t ReferenceLength(std::string_view html, std::size_t at) {
  std::size_t i = at + 1;
  while (i < html.size() && i - at < kLongestReference && (IsAlnum(html[i]) || html[i] == '#')) ++i;
  return i < html.size() && html[i] == ';' && i > at + 1 ? i - at + 1 : 1;
}

// The length of the character at `at`: a character reference, or a UTF-8 sequence whole.
std::size_t CharacterLength(std::string_view html, std::size_t at) {
  std::size_t length = html[at] == '&' ? ReferenceLength(html, at) : 1;
  while (at + length < html.size() && IsContinuationByte(html[at + length])) ++length;
  return length;
}

// The end of the word starting at `at` (at a blank or a tag), and its length in characters.
std::size_t WordEnd(std::string_view html, std::size_t at, std::size_t& characters) {
  characters = 0;
  while (at < html.size() && !IsBlank(html[at]) && html[at] != '<') {
    at += CharacterLength(html, at);
    ++characters;
  }
  return at;
}

// Copies html into out with the breaks, or only finds whether any is needed (out null).
bool Break(std::string_view html, std::string* out) {
  bool needed = false;
  std::size_t done = 0;
  for (std::size_t at = 0; at < html.size();) {
    const char c = html[at];
    if (c == '<') {
      const std::size_t end = MarkupEnd(html, at);
      at = end == at ? at + 1 : html[at + 1] == '/' || html[at + 1] == '!' ? end : SkipTextElement(html, at, end);
      continue;
    }
    if (IsBlank(c)) {
      ++at;
      continue;
    }
    std::size_t characters = 0;
    const std::size_t end = WordEnd(html, at, characters);
    if (characters <= kLongWord) {
      at = end;
      continue;
    }
    needed = true;
    if (out == nullptr) return true;
    for (std::size_t counted = 0; at < end; ++counted) {
      if (counted != 0 && counted % kWordBreakInterval == 0) {
        out->append(html.substr(done, at - done)).append(kBreak);
        done = at;
      }
      at += CharacterLength(html, at);
    }
  }
  if (out != nullptr) out->append(html.substr(done));
  return needed;
}

}  // namespace

bool BreakLongWords(std::string_view html, std::string& broken) {
  if (!Break(html, nullptr)) return false;
  std::string out;
  out.reserve(html.size() + html.size() / 4);
  Break(html, &out);
  broken = std::move(out);
  return true;
}
