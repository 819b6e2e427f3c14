/*
 * Decides whether a message that GMime has parsed must still be rejected. It walks the MIME tree
 * once, and WalkTree and CheckHeaders gather counts and header faults into a shared TreeFindings.
 * CheckStrictness then tests the rules in a fixed order against those findings, the parser's
 * warnings and the top-level headers. It returns the text of the first rule broken, so the order
 * of the checks decides which error the user sees.
 */
#include "emlconv/strictness_gate.h"

#include <gmime/gmime.h>

#include <string_view>

#include "emlconv/address_repair.h"
#include "emlconv/byte_text.h"
#include "platform/text.h"

namespace quillfen {
namespace {

// What a walk over the MIME tree found.
struct TreeFindings {
  // Objects visited so far; it grows only while the depth is within bounds.
  int parts = 0;
  // Set by too deep a nesting or too many parts; once set, no further parts are walked.
  bool tooDeep = false;
  bool tooManyFields = false;
  bool emptyHeaderName = false;
  // The first malformed Content-ID value, cut for display, or "(empty)" for a blank value.
  std::string badContentId;
};

// Trims the item and limits it to 80 bytes through platform::CutUtf8ToBytes for use in error
// texts.
std::string Shown(std::string_view item) {
  return std::string(platform::CutUtf8ToBytes(TrimSpacesView(item), 80));
}

void CheckHeaders(GMimeObject* object, TreeFindings& found) {
  GMimeHeaderList* headers = g_mime_object_get_header_list(object);
  // A missing header list counts as having no fields.
  const int count = headers != nullptr ? g_mime_header_list_get_count(headers) : 0;
  if (count > kMaxHeaderFieldsPerBlock) found.tooManyFields = true;
  for (int i = 0; i < count; ++i) {
    GMimeHeader* header = g_mime_header_list_get_header_at(headers, i);
    const char* name = g_mime_header_get_name(header);
    if (name == nullptr || *name == '\0') {
      found.emptyHeaderName = true;
      continue;
    }
    // Only the first bad Content-ID is kept; later ones are not examined.
    if (g_ascii_strcasecmp(name, "Content-Id") == 0 && found.badContentId.empty()) {
      const char* raw = g_mime_header_get_raw_value(header);
      const std::string_view value = raw != nullptr ? raw : "";
      if (!IsValidMsgIdList(value)) found.badContentId = Shown(value).empty() ? "(empty)" : Shown(value);
    }
  }
}

void WalkTree(GMimeObject* object, int depth, TreeFindings& found) {
  if (object == nullptr) return;
  // The depth is tested first, so the part count grows only for objects at an allowed depth. The
  // top part is depth 1, so a 65th level rejects, and so does the 10001st object.
  if (depth > kMaxMimeDepth || ++found.parts > kMaxMimeParts) {
    found.tooDeep = true;
    return;
  }
  CheckHeaders(object, found);
  if (GMIME_IS_MULTIPART(object)) {
    GMimeMultipart* multipart = GMIME_MULTIPART(object);
    const int count = g_mime_multipart_get_count(multipart);
    for (int i = 0; i < count && !found.tooDeep; ++i) WalkTree(g_mime_multipart_get_part(multipart, i), depth + 1, found);
  } else if (GMIME_IS_MESSAGE_PART(object)) {
    // For an attached message, its own header block is checked before its body is walked one level
    // deeper.
    GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
    if (inner != nullptr) {
      CheckHeaders(GMIME_OBJECT(inner), found);
      WalkTree(g_mime_message_get_mime_part(inner), depth + 1, found);
    }
  }
}

// The first warning with that code. The pointer refers into warnings and is valid only while that
// vector lives.
const ParserWarning* FindWarning(const std::vector<ParserWarning>& warnings, int code) {
  for (const ParserWarning& warning : warnings) {
    if (warning.code == code) return &warning;
  }
  return nullptr;
}

// Needs at least one mailbox, not a group, whose address has text on both sides of an '@'. "a@b"
// passes; "@b" and "a@" do not.
bool HasAuthorMailbox(GMimeMessage* message) {
  InternetAddressList* from = g_mime_message_get_from(message);
  const int count = from != nullptr ? internet_address_list_length(from) : 0;
  for (int i = 0; i < count; ++i) {
    InternetAddress* address = internet_address_list_get_address(from, i);
    if (!INTERNET_ADDRESS_IS_MAILBOX(address)) continue;
    const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address));
    const std::string_view text = addr != nullptr ? addr : "";
    const std::size_t at = text.find('@');
    if (at != std::string_view::npos && at > 0 && at + 1 < text.size()) return true;
  }
  return false;
}

// The first top-level identifier header whose value is not a list of "<id>" items.
std::string BadMessageIdHeader(GMimeMessage* message) {
  // Only the top-level header block is read, and the name is returned as written.
  GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(message));
  const int count = headers != nullptr ? g_mime_header_list_get_count(headers) : 0;
  for (int i = 0; i < count; ++i) {
    GMimeHeader* header = g_mime_header_list_get_header_at(headers, i);
    const char* name = g_mime_header_get_name(header);
    if (name == nullptr) continue;
    if (g_ascii_strcasecmp(name, "Message-Id") != 0 && g_ascii_strcasecmp(name, "In-Reply-To") != 0 &&
        g_ascii_strcasecmp(name, "References") != 0) {
      continue;
    }
    const char* raw = g_mime_header_get_raw_value(header);
    if (!IsValidMsgIdList(raw != nullptr ? raw : "")) return name;
  }
  return std::string();
}

}  // namespace

std::string CheckStrictness(GMimeMessage* message, const std::vector<ParserWarning>& warnings) {
  TreeFindings found;
  // The top-level header block is checked apart from the tree, whose walk starts at the body part
  // at depth 1.
  CheckHeaders(GMIME_OBJECT(message), found);
  WalkTree(g_mime_message_get_mime_part(message), 1, found);
  // The shape rejection comes first, and it also applies when the parser itself reported a nesting
  // overflow.
  if (found.tooDeep || FindWarning(warnings, GMIME_CRIT_NESTING_OVERFLOW) != nullptr) {
    return kTooDeepOrTooManyPartsText;
  }
  if (found.tooManyFields) return "A header block holds too many fields.";
  // The parser's report of an invalid name, which names the item, is preferred over the walk's
  // bare finding.
  if (const ParserWarning* w = FindWarning(warnings, GMIME_CRIT_INVALID_HEADER_NAME)) {
    return "Header line without a valid name: " + Shown(w->item);
  }
  if (found.emptyHeaderName) return "Header line without a name.";
  if (const ParserWarning* w = FindWarning(warnings, GMIME_WARN_UNENCODED_8BIT_HEADER)) {
    return "Unencoded 8-bit text in the " + Shown(w->item) + " header.";
  }
  if (FindWarning(warnings, GMIME_CRIT_MULTIPART_WITHOUT_BOUNDARY) != nullptr) return "Multipart without a boundary.";
  if (const ParserWarning* w = FindWarning(warnings, GMIME_WARN_INVALID_CONTENT_TYPE)) {
    return "Invalid content type: " + Shown(w->item);
  }
  if (const ParserWarning* w = FindWarning(warnings, GMIME_WARN_INVALID_PARAMETER)) {
    return "Invalid header parameter: " + Shown(w->item);
  }
  if (const ParserWarning* w = FindWarning(warnings, GMIME_WARN_INVALID_ADDRESS_LIST)) {
    return "Invalid address list: " + Shown(w->item);
  }
  if (!HasAuthorMailbox(message)) return "No author mailbox in From.";
  // An absent Date passes; only a Date that is present and unreadable fails.
  if (g_mime_object_get_header(GMIME_OBJECT(message), "Date") != nullptr && g_mime_message_get_date(message) == nullptr) {
    return "The Date header does not parse.";
  }
  const std::string badId = BadMessageIdHeader(message);
  if (!badId.empty()) return "Malformed message id in " + badId + ".";
  // Content-ID faults anywhere in the tree are reported only after the top-level message id
  // headers.
  if (!found.badContentId.empty()) return "Malformed message id in Content-ID: " + found.badContentId;
  return std::string();
}

}  // namespace quillfen
