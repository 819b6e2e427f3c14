/*
 * Builds the preview's guards: the page with the content policy in front, file URLs for local
 * pages, and the three-way choice for each navigation. Schemes and doctypes are compared byte by
 * byte in ASCII lower case.
 */
#include "shell/window/preview_page_guard.h"

#include <cctype>
#include <system_error>

// Everything starts at 'none'; the only things let in are images, media and fonts from data:
// (images also from cid:) and inline or data: styles.
const char kPreviewContentPolicy[] =
    "default-src 'none'; script-src 'none'; object-src 'none'; frame-src 'none'; "
    "child-src 'none'; worker-src 'none'; connect-src 'none'; form-action 'none'; "
    "base-uri 'none'; img-src data: cid:; media-src data:; font-src data:; "
    "style-src 'unsafe-inline' data:";

namespace {

// lowerPrefix is given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view lowerPrefix) {
  if (text.size() < lowerPrefix.size()) return false;
  for (std::size_t i = 0; i < lowerPrefix.size(); ++i) {
    // Only the text's bytes are lowered, so a prefix with upper case in it never matches.
    if (std::tolower(static_cast<unsigned char>(text[i])) != lowerPrefix[i]) return false;
  }
  return true;
}

bool HasScheme(std::string_view url, std::string_view scheme) {
  return url.size() > scheme.size() && url[scheme.size()] == ':' && StartsWithNoCase(url, scheme);
}

bool IsUnreservedPathByte(unsigned char byte) {
  // '/' is kept as it is, so the path's separators stay literal in the URL.
  return std::isalnum(byte) || byte == '-' || byte == '.' || byte == '_' || byte == '~' ||
         byte == '/';
}

}  // namespace

std::string GuardPreviewPage(std::string_view page) {
  // A leading doctype stays first, so that the page keeps its standards mode.
  std::size_t cut = 0;
  const std::size_t start = page.find_first_not_of(" \t\r\n");
  // For "  <!DOCTYPE html><p>" the '>' is at 16, so cut is 17 and the meta goes right after it;
  // with no doctype, or one that never closes, cut stays 0.
  if (start != std::string_view::npos && StartsWithNoCase(page.substr(start), "<!doctype")) {
    const std::size_t end = page.find('>', start);
    if (end != std::string_view::npos) cut = end + 1;
  }
  std::string guarded(page.substr(0, cut));
  guarded += "<meta http-equiv=\"Content-Security-Policy\" content=\"";
  guarded += kPreviewContentPolicy;
  guarded += "\">";
  guarded += page.substr(cut);
  return guarded;
}

std::optional<std::string> PathToFileUrl(const std::filesystem::path& path) {
  if (path.empty()) return std::nullopt;
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(path, error).lexically_normal();
  if (error || !std::filesystem::exists(full, error)) return std::nullopt;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (const char c : full.string()) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsUnreservedPathByte(byte)) {
      url += c;
    } else {
      url += '%';
      url += kHex[byte >> 4];
      url += kHex[byte & 0x0F];
    }
  }
  return url;
}

bool IsOutsideLink(std::string_view url) {
  return HasScheme(url, "http") || HasScheme(url, "https") || HasScheme(url, "mailto");
}

PreviewNavigation DecidePreviewNavigation(std::string_view url, std::string_view expectedUrl,
                                          bool userClick) {
  // An empty expected URL matches nothing, so no navigation is allowed while no page is being
  // shown.
  if (!expectedUrl.empty() && url == expectedUrl) return PreviewNavigation::kAllow;
  if (userClick && IsOutsideLink(url)) return PreviewNavigation::kOpenOutside;
  return PreviewNavigation::kRefuse;
}
