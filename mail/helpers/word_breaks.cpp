#include "mail/helpers/word_breaks.h"

#include "mail/helpers/html_markup.h"

namespace {

constexpr std::string_view kBreak = "<wbr>";
constexpr std::size_t kLongestReference = 32;

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// After the start tag [at, end): past the element's end tag when its text is not markup (a
// break there would show as text), else `end`.
std::size_t SkipTextElement(std::string_view html, std::size_t at, std::size_t end) {
  const std::string_view name = html_markup::TextElementAt(html, at);
  if (name.empty()) return end;
  const std::size_t close = html_markup::EndTagStart(html, name, end);
  return close == std::string_view::npos ? html.size() : html_markup::MarkupEnd(html, close);
}

// The length of the character reference at `at` ("&amp;", "&#x41;"), or 1 for a lone '&'.
std::size_t ReferenceLength(std::string_view html, std::size_t at) {
  std::size_t i = at + 1;
  while (i < html.size() && i - at < kLongestReference && (html_markup::IsAlnum(html[i]) || html[i] == '#')) ++i;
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
  while (at < html.size() && !html_markup::IsBlank(html[at]) && html[at] != '<') {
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
      const std::size_t end = html_markup::MarkupEnd(html, at);
      at = end == at ? at + 1 : html[at + 1] == '/' || html[at + 1] == '!' ? end : SkipTextElement(html, at, end);
      continue;
    }
    if (html_markup::IsBlank(c)) {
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
