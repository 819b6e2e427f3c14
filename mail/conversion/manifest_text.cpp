/*
 * Escapes text for JSON string values and removes image tags from HTML, both byte by byte without
 * decoding UTF-8.
 */
#include "mail/conversion/manifest_text.h"

#include <cstdio>

namespace brantic {
namespace {

bool IsImageTagAt(std::string_view html, std::size_t at) {
  // Needs the '<' plus three more bytes. The letters are lowered in ASCII only, so "<IMG" and
  // "<Img" both match.
  if (at + 3 >= html.size()) return false;
  const auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); };
  return lower(html[at + 1]) == 'i' && lower(html[at + 2]) == 'm' && lower(html[at + 3]) == 'g';
}

}  // namespace

std::string JsonEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (const char c : text) {
    switch (c) {
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::string StripImgTags(std::string_view html) {
  std::string out;
  out.reserve(html.size());
  std::size_t at = 0;
  while (at < html.size()) {
    if (html[at] == '<' && IsImageTagAt(html, at)) {
      const std::size_t close = html.find('>', at);
      if (close == std::string_view::npos) break;
      at = close + 1;
      continue;
    }
    out += html[at++];
  }
  return out;
}

}  // namespace brantic
