#include "mail/archive/html_body_charset.h"

#include <vector>

#include "mail/mime/code_pages.h"
#include "platform/text.h"

namespace {

constexpr unsigned kWindowsLatin1CodePage = 1252;

// Where one charset value stands in the document.
struct CharsetValue {
  std::size_t start = 0;
  std::size_t length = 0;
};

bool EndsCharsetValue(char c) {
  return c == '"' || c == '\'' || c == ';' || c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\r' ||
         c == '\n';
}

// The charset values of every meta tag, in document order. `lower` is the document in lower case.
std::vector<CharsetValue> FindCharsetValues(std::string_view lower) {
  std::vector<CharsetValue> values;
  for (std::size_t meta = lower.find("<meta"); meta != std::string_view::npos; meta = lower.find("<meta", meta + 5)) {
    const std::size_t tagEnd = lower.find('>', meta);
    const std::string_view tag = lower.substr(meta, tagEnd == std::string_view::npos ? lower.size() - meta : tagEnd - meta);
    const std::size_t name = tag.find("charset");
    if (name == std::string_view::npos) continue;
    std::size_t at = name + 7;
    while (at < tag.size() && (tag[at] == ' ' || tag[at] == '\t')) ++at;
    if (at >= tag.size() || tag[at] != '=') continue;
    ++at;
    while (at < tag.size() && (tag[at] == ' ' || tag[at] == '\t' || tag[at] == '"' || tag[at] == '\'')) ++at;
    std::size_t end = at;
    while (end < tag.size() && !EndsCharsetValue(tag[end])) ++end;
    if (end > at) values.push_back({meta + at, end - at});
  }
  return values;
}

bool IsWellFormedUtf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    if (platform::DecodeUtf8(text, pos) == U'\uFFFD' && pos - start == 1) return false;
  }
  return true;
}

unsigned SourceCodePage(std::string_view html, std::string_view lower, const std::vector<CharsetValue>& declared,
                        unsigned codePage) {
  // A stored UTF-8 code page holds only for bytes that are UTF-8.
  if (codePage == kUtf8CodePage && IsWellFormedUtf8(html)) return kUtf8CodePage;
  for (const CharsetValue& value : declared) {
    const unsigned named = brantic::CodePageForCharset(lower.substr(value.start, value.length));
    if (named != 0) return named;
  }
  if (codePage != 0 && codePage != kUtf8CodePage) return codePage;
  return IsWellFormedUtf8(html) ? kUtf8CodePage : kWindowsLatin1CodePage;
}

// The position right after the first html or head start tag, or npos.
std::size_t AfterDocumentTag(std::string_view lower) {
  for (std::string_view name : {std::string_view("<head"), std::string_view("<html")}) {
    for (std::size_t at = lower.find(name); at != std::string_view::npos; at = lower.find(name, at + 1)) {
      const std::size_t next = at + name.size();
      if (next < lower.size() && (lower[next] == '>' || lower[next] == ' ' || lower[next] == '\t' ||
                                  lower[next] == '\r' || lower[next] == '\n')) {
        const std::size_t end = lower.find('>', at);
        return end == std::string_view::npos ? end : end + 1;
      }
    }
  }
  return std::string_view::npos;
}

// Where a declaration goes in a document without one: after its first html or head tag, or
// after the doctype it starts with; npos for a fragment.
std::size_t AfterDocumentStart(std::string_view lower) {
  if (const std::size_t after = AfterDocumentTag(lower); after != std::string_view::npos) return after;
  const std::size_t start = lower.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos || lower.substr(start, 9) != "<!doctype") return std::string_view::npos;
  const std::size_t end = lower.find('>', start);
  return end == std::string_view::npos ? end : end + 1;
}

}  // namespace

std::string HtmlBodyAsUtf8(std::string_view html, unsigned codePage) {
  const std::string lower = platform::AsciiLower(html);
  const unsigned source = SourceCodePage(html, lower, FindCharsetValues(lower), codePage);
  std::string text;
  if (source == kUtf8CodePage || !brantic::CodePageToUtf8(source, html, text)) text.assign(html);
  // Meta tags are ASCII in every charset read here, so they are found again in the UTF-8 text.
  const std::string converted = platform::AsciiLower(text);
  const std::vector<CharsetValue> values = FindCharsetValues(converted);
  if (values.empty()) {
    const std::size_t after = AfterDocumentStart(converted);
    if (after != std::string::npos) text.insert(after, "<meta charset=\"utf-8\">");
    return text;
  }
  std::string declared;
  declared.reserve(text.size());
  std::size_t done = 0;
  for (const CharsetValue& value : values) {
    declared.append(text, done, value.start - done).append("utf-8");
    done = value.start + value.length;
  }
  declared.append(text, done, std::string::npos);
  return declared;
}
