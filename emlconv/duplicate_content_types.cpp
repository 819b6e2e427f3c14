/*
 * Finds second and later Content-Type fields by walking the parsed message tree and cuts them out
 * of the raw text. WalkObjects visits each header list, descending into multipart children,
 * embedded message parts and a message's body part up to kMaxMimeDepth. CollectLaterFields records
 * the source offset of every Content-Type field after the first in each list.
 * DropLaterContentTypes then copies the text while skipping each recorded field together with its
 * continuation lines.
 */
#include "emlconv/duplicate_content_types.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <vector>

#include "emlconv/byte_text.h"
#include "emlconv/strictness_gate.h"

namespace quillfen {
namespace {

// The offsets of the Content-Type fields after the first in one header list.
void CollectLaterFields(GMimeObject* object, std::vector<gint64>& offsets) {
  GMimeHeaderList* headers = g_mime_object_get_header_list(object);
  // An object with no header list contributes no offsets.
  const int count = headers != nullptr ? g_mime_header_list_get_count(headers) : 0;
  bool seen = false;
  for (int i = 0; i < count; ++i) {
    GMimeHeader* header = g_mime_header_list_get_header_at(headers, i);
    const char* name = g_mime_header_get_name(header);
    if (name == nullptr || g_ascii_strcasecmp(name, "Content-Type") != 0) continue;
    // Only the fields after the first in the same list are recorded, so each block keeps its first
    // Content-Type.
    if (seen) offsets.push_back(g_mime_header_get_offset(header));
    seen = true;
  }
}

void WalkObjects(GMimeObject* object, int depth, std::vector<gint64>& offsets) {
  if (object == nullptr || depth > kMaxMimeDepth) return;
  CollectLaterFields(object, offsets);
  if (GMIME_IS_MULTIPART(object)) {
    GMimeMultipart* multipart = GMIME_MULTIPART(object);
    const int count = g_mime_multipart_get_count(multipart);
    for (int i = 0; i < count; ++i) WalkObjects(g_mime_multipart_get_part(multipart, i), depth + 1, offsets);
  } else if (GMIME_IS_MESSAGE_PART(object)) {
    GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
    if (inner != nullptr) WalkObjects(GMIME_OBJECT(inner), depth + 1, offsets);
  } else if (GMIME_IS_MESSAGE(object)) {
    WalkObjects(g_mime_message_get_mime_part(GMIME_MESSAGE(object)), depth + 1, offsets);
  }
}

// The end of the field that starts at offset: after its last continuation line.
std::size_t FieldEnd(std::string_view text, std::size_t offset) {
  std::size_t pos = offset;
  while (pos < text.size()) {
    const std::size_t lf = text.find('\n', pos);
    if (lf == std::string_view::npos) return text.size();
    pos = lf + 1;
    // A line starting with a space or tab continues the field. For "Content-Type: a;\n b\nX: y"
    // the end is just after "b\n".
    if (pos >= text.size() || (text[pos] != ' ' && text[pos] != '\t')) return pos;
  }
  return text.size();
}

}  // namespace

bool DropLaterContentTypes(GMimeMessage* message, std::string_view text, std::string& single) {
  std::vector<gint64> offsets;
  WalkObjects(GMIME_OBJECT(message), 0, offsets);
  if (offsets.empty()) return false;
  std::sort(offsets.begin(), offsets.end());
  // Duplicate offsets are merged so the same field is not cut twice.
  offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
  std::string out;
  std::size_t copied = 0;
  for (const gint64 offset : offsets) {
    // Offsets that are negative, past the text, or inside a field already cut are skipped.
    if (offset < 0 || static_cast<std::size_t>(offset) < copied || static_cast<std::size_t>(offset) >= text.size()) continue;
    const std::size_t at = static_cast<std::size_t>(offset);
    // An offset is used only if the text there really starts with the field name, case ignored.
    if (!StartsWithNoCase(text.substr(at), "content-type")) continue;
    out.append(text.substr(copied, at - copied));
    copied = FieldEnd(text, at);
  }
  // Nothing was cut, so the caller keeps its text and single is left alone.
  if (copied == 0) return false;
  out.append(text.substr(copied));
  single = std::move(out);
  return true;
}

}  // namespace quillfen
