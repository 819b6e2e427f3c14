#include "emlconv/html_rewrite.h"

#include <cstring>

#include "emlconv/byte_text.h"

namespace quillfen {
namespace {

// Bytes a Content-ID may hold (the atext of a message id, its dots and its "@").
bool ContinuesContentId(char c) {
  return IsAsciiAlnum(c) || (c != '\0' && std::strchr("!#$%*+-/=?^_`{|}~.@", c) != nullptr) ||
         static_cast<unsigned char>(c) >= 0x80;
}

}  // namespace

std::string AssetExtensionForSubtype(std::string_view subtype) {
  if (subtype == "jpeg" || subtype == "jpg") return ".jpg";
  if (subtype == "png") return ".png";
  if (subtype == "gif") return ".gif";
  if (subtype == "webp") return ".webp";
  if (subtype == "bmp") return ".bmp";
  return ".bin";
}

std::string RewriteCidLinks(std::string_view html, const ContentIdLinks& links) {
  std::string text(html);
  for (const auto& [contentId, link] : links) {
    const std::string needle = "cid:" + contentId;
    std::size_t at = text.find(needle);
    while (at != std::string::npos) {
      const std::size_t end = at + needle.size();
      if (end < text.size() && ContinuesContentId(text[end])) {
        at = text.find(needle, at + 1);
        continue;
      }
      text.replace(at, needle.size(), link);
      at = text.find(needle, at + link.size());
    }
  }
  return text;
}

std::string StripImgTags(std::string_view html) {
  std::string text;
  text.reserve(html.size());
  for (std::size_t i = 0; i < html.size(); ++i) {
    if (html[i] == '<' && i + 3 < html.size() && StartsWithNoCase(html.substr(i + 1, 3), "img")) {
      const std::size_t close = html.find('>', i);
      if (close == std::string_view::npos) break;
      i = close;
      continue;
    }
    text.push_back(html[i]);
  }
  return text;
}

}  // namespace quillfen
