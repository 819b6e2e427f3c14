#include "emlconv/html_rewrite.h"

#include <algorithm>
#include <cstring>
#include <vector>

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
  // An id made of id bytes alone is the whole run after "cid:" and is found by one look-up.
  // Others (rare) are tried in the map's order, which puts a shorter id before a longer one
  // it starts.
  std::vector<ContentIdLinks::const_iterator> otherIds;
  for (auto entry = links.begin(); entry != links.end(); ++entry) {
    if (!std::all_of(entry->first.begin(), entry->first.end(), ContinuesContentId)) otherIds.push_back(entry);
  }
  constexpr std::string_view kScheme = "cid:";
  std::string text;
  text.reserve(html.size());
  std::size_t done = 0;
  for (std::size_t at = html.find(kScheme); at != std::string_view::npos; at = html.find(kScheme, at)) {
    const std::size_t idStart = at + kScheme.size();
    std::size_t idEnd = idStart;
    while (idEnd < html.size() && ContinuesContentId(html[idEnd])) ++idEnd;
    auto match = links.find(std::string(html.substr(idStart, idEnd - idStart)));
    for (std::size_t i = 0; match == links.end() && i < otherIds.size(); ++i) {
      const std::string& id = otherIds[i]->first;
      const std::size_t end = idStart + id.size();
      if (html.substr(idStart).starts_with(id) && (end >= html.size() || !ContinuesContentId(html[end]))) {
        match = otherIds[i];
      }
    }
    if (match == links.end()) {
      at = idStart;
      continue;
    }
    text.append(html.substr(done, at - done));
    text.append(match->second);
    done = at = idStart + match->first.size();
  }
  text.append(html.substr(done));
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
