/*
 * Normalises subject and body text into the strings that identity keys are built from, and hashes
 * them with FNV-1a 64 through Fnv1a64. NormalizeSubject runs TrimSpace, then StripReplyPrefix
 * again and again while it succeeds, then CollapseSpaceLower. HashBodyText picks the plain body,
 * or the HTML with its tags blanked, collapses it and hashes it through HashIdentityKey. The
 * helpers keep no state and work byte by byte, so bytes outside ASCII pass through unchanged.
 */
#include "mail/collection/identity_text.h"

#include "mail/export/fnv1a64.h"

namespace brantic {
namespace {

bool IsTrimmedByte(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsBlankOrTab(unsigned char c) { return c == ' ' || c == '\t'; }
// Blank plus tab through CR, so vertical tab and form feed count as well; this is wider than
// IsTrimmedByte.
bool IsWhiteSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
char ToLowerAscii(unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); }

// The HTML with every tag dropped and every ">" made a blank.
std::string HtmlTagsToBlanks(std::string_view html) {
  std::string text;
  text.reserve(html.size());
  // A '<' drops everything up to the next '>'. A '>' always gives a blank, even with no tag open,
  // so "a>b" becomes "a b". Text after an unclosed '<' is lost.
  bool inTag = false;
  for (const char c : html) {
    if (c == '<') {
      inTag = true;
    } else if (c == '>') {
      inTag = false;
      text.push_back(' ');
    } else if (!inTag) {
      text.push_back(c);
    }
  }
  return text;
}

}  // namespace

std::string TrimSpace(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsTrimmedByte(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && IsTrimmedByte(static_cast<unsigned char>(text[end - 1]))) --end;
  // Empty or all-blank input leaves begin equal to end and gives an empty string.
  return std::string(text.substr(begin, end - begin));
}

bool StripReplyPrefix(std::string& text) {
  const auto at = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  std::size_t p = 0;
  while (p < text.size() && IsBlankOrTab(at(p))) ++p;
  std::string word;
  while (p < text.size() && word.size() < 4 && IsAsciiLetter(at(p))) word.push_back(ToLowerAscii(at(p++)));
  if (word != "re" && word != "fw" && word != "fwd") return false;
  // With no ']' right after the digits, p stays at '[' and the colon test fails, so "Re[x]:" is
  // kept. "Re[]:" is stripped, because no digits are needed.
  if (p < text.size() && text[p] == '[') {
    std::size_t q = p + 1;
    while (q < text.size() && IsDigit(at(q))) ++q;
    if (q < text.size() && text[q] == ']') p = q + 1;
  }
  while (p < text.size() && IsBlankOrTab(at(p))) ++p;
  if (p >= text.size() || text[p] != ':') return false;
  // Erases only through the colon. Blanks after it stay, and the next call's leading skip or the
  // final collapse removes them.
  text.erase(0, p + 1);
  return true;
}

std::string CollapseSpaceLower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pendingSpace = false;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsWhiteSpace(byte)) {
      pendingSpace = true;
      continue;
    }
    // A pending blank is written only before a later non-space byte and only when text is already
    // out, so leading and trailing runs vanish: "  A\t\tB " gives "a b".
    if (pendingSpace && !out.empty()) out.push_back(' ');
    out.push_back(ToLowerAscii(byte));
    pendingSpace = false;
  }
  return out;
}

std::string NormalizeSubject(std::string_view subject, bool stripReplyPrefixes) {
  std::string text = TrimSpace(subject);
  if (stripReplyPrefixes) {
    // Repeats until no marker is left. "Re: Fwd: RE[3]: Hi" becomes " Hi", then "hi" after
    // collapsing; the last try reads "hi" and stops.
    while (StripReplyPrefix(text)) {
    }
  }
  return CollapseSpaceLower(text);
}

std::uint64_t HashBodyText(std::string_view htmlBody, std::string_view plainBody) {
  // Only an empty plain body switches to the HTML. Plain text made only of white space is used and
  // collapses to an empty string.
  const std::string text = plainBody.empty() ? HtmlTagsToBlanks(htmlBody) : std::string(plainBody);
  return HashIdentityKey(CollapseSpaceLower(text));
}

std::uint64_t HashIdentityKey(std::string_view key) { return Fnv1a64(key); }

}  // namespace brantic
