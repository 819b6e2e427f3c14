/*
 * Turns each "cid:" reference in an HTML body into a base64 data: URL made from the matching part,
 * so the page needs no other file. InlineContentIdImages scans for the scheme in any case and cuts
 * the reference at the first quote, bracket, white space or tag edge. It percent-decodes the
 * reference and looks it up among the parts that are not attached items. References that match no
 * part are copied through unchanged. HasContentIdReference is the cheap pre-check: it only says
 * whether the scheme appears anywhere.
 */
#include "mail/archive/preview_inline_images.h"

#include "mail/mime/base64.h"
#include "mail/mime/mime_types.h"
#include "platform/text.h"

namespace {

constexpr std::string_view kScheme = "cid:";

// Where a reference ends: at a quote, a bracket, white space or the end of a tag.
bool EndsReference(char c) {
  return c == '"' || c == '\'' || c == ')' || c == '>' || c == '<' || c == ' ' || c == '\t' ||
         c == '\r' || c == '\n';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A '%' followed by two hex digits becomes one byte, and any other '%' is kept. For example,
// "a%20b" gives 2*16+0 = 32, a space, so the result is "a b"; "a%2" and "a%zz" stay as they are.
std::string PercentDecoded(std::string_view text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() &&
        HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      decoded += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

std::string_view WithoutAngleBrackets(std::string_view id) {
  if (id.size() >= 2 && id.front() == '<' && id.back() == '>') return id.substr(1, id.size() - 2);
  return id;
}

// Two passes, so an exact match wins over a match that ignores case, even when the latter comes
// earlier in the list. Attached items are never matched, and among duplicate ids the first one
// wins.
const brantic::PwxAttachment* PartWithId(const std::vector<brantic::PwxAttachment>& parts,
                                         std::string_view id) {
  for (const auto& part : parts) {
    if (!part.isAttachedItem && WithoutAngleBrackets(part.contentId) == id) return &part;
  }
  for (const auto& part : parts) {
    if (!part.isAttachedItem && platform::EqualsIgnoreAsciiCase(WithoutAngleBrackets(part.contentId), id)) {
      return &part;
    }
  }
  return nullptr;
}

std::string DataUrl(const brantic::PwxAttachment& part) {
  // Without a declared type, the type is derived from the part's file name.
  std::string type = part.mimeType.empty() ? brantic::MimeTypeForName(part.fileName) : part.mimeType;
  // The type goes into the page as it stands: only a plain type/subtype is kept.
  for (char c : type) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '.' || c == '+' || c == '-';
    // Any character outside the set replaces the whole type. For example, "image/png; name=a"
    // holds ';' and a space, so it becomes application/octet-stream.
    if (!plain) {
      type = "application/octet-stream";
      break;
    }
  }
  return "data:" + type + ";base64," + brantic::Base64Encode(part.data);
}

}  // namespace

bool HasContentIdReference(std::string_view html) {
  // The bound keeps substr whole, so text shorter than the scheme returns false.
  for (std::size_t i = 0; i + kScheme.size() <= html.size(); ++i) {
    if (platform::EqualsIgnoreAsciiCase(html.substr(i, kScheme.size()), kScheme)) return true;
  }
  return false;
}

std::string InlineContentIdImages(std::string_view html,
                                  const std::vector<brantic::PwxAttachment>& parts) {
  std::string result;
  result.reserve(html.size());
  std::size_t i = 0;
  while (i < html.size()) {
    const bool atScheme = i + kScheme.size() <= html.size() &&
                          platform::EqualsIgnoreAsciiCase(html.substr(i, kScheme.size()), kScheme);
    if (!atScheme) {
      result += html[i++];
      continue;
    }
    // The reference runs from just past the scheme to the first ending character or the end of the
    // text.
    std::size_t end = i + kScheme.size();
    while (end < html.size() && !EndsReference(html[end])) ++end;
    const std::string id = PercentDecoded(html.substr(i + kScheme.size(), end - i - kScheme.size()));
    // An empty id, such as "cid:" followed at once by a quote, is never looked up and is copied
    // unchanged.
    const brantic::PwxAttachment* part = id.empty() ? nullptr : PartWithId(parts, id);
    result += part != nullptr ? DataUrl(*part) : std::string(html.substr(i, end - i));
    // Scanning resumes at the ending character, so that character itself is copied by the plain
    // branch.
    i = end;
  }
  return result;
}
