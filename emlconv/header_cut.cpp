/*
 * Shrinks over-long fields of the top header block and shortens header texts for display.
 * CutLongHeaderFields walks the block line by line, groups each field with its continuation lines,
 * and splices a CutField version of every field above kMaxParsedHeaderFieldBytes into a copy of
 * the text, leaving all other bytes as they were. ShownHeaderText cuts on its own, at
 * kMaxShownHeaderBytes, and adds a size note.
 */
#include "emlconv/header_cut.h"

#include "platform/text.h"

namespace quillfen {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The field's first bytes up to the limit, ended at the last blank before it.
std::string_view CutField(std::string_view field) {
  std::string_view kept = platform::CutUtf8ToBytes(field, kMaxParsedHeaderFieldBytes);
  const std::size_t colon = kept.find(':');
  // A blank at or before the colon would keep only part of the name, so the plain byte cut then
  // stands.
  const std::size_t blank = kept.find_last_of(" \t\r\n");
  if (blank != std::string_view::npos && colon != std::string_view::npos && blank > colon) kept = kept.substr(0, blank);
  while (!kept.empty() && IsBlank(kept.back())) kept.remove_suffix(1);
  return kept;
}

}  // namespace

bool CutLongHeaderFields(std::string_view text, std::string& cut, std::vector<CutHeaderField>& fields) {
  std::vector<CutHeaderField> found;
  std::string out;
  std::size_t copied = 0;  // bytes of text already in out
  std::size_t fieldStart = std::string_view::npos;
  // The field from fieldStart to fieldEnd, its last line end included.
  const auto endField = [&](std::size_t fieldEnd) {
    if (fieldStart == std::string_view::npos) return;
    const std::string_view field = text.substr(fieldStart, fieldEnd - fieldStart);
    fieldStart = std::string_view::npos;
    if (field.size() <= kMaxParsedHeaderFieldBytes) return;
    // The name is everything before the first colon, or the whole field when there is none, itself
    // cut to 200 bytes.
    found.push_back({std::string(platform::CutUtf8ToBytes(field.substr(0, field.find(':')), 200)), field.size()});
    const std::string_view lineEnd = field.ends_with("\r\n") ? "\r\n" : field.ends_with('\n') ? "\n" : "";
    // Copies the untouched bytes since the last cut field, then the cut field and its own line
    // end, so a 300,000-byte field becomes at most 262,144 bytes plus "\r\n".
    out.append(text.substr(copied, field.data() - text.data() - copied)).append(CutField(field)).append(lineEnd);
    copied = fieldEnd;
  };
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t lf = text.find('\n', pos);
    const std::size_t next = lf == std::string_view::npos ? text.size() : lf + 1;
    const std::string_view line = text.substr(pos, next - pos);
    if (line == "\n" || line == "\r\n") break;  // the empty line that ends the header block
    if (line.front() != ' ' && line.front() != '\t') {
      endField(pos);
      fieldStart = pos;
    } else if (fieldStart == std::string_view::npos) {
      // A continuation line before any field starts a field of its own, so its length is still
      // checked.
      fieldStart = pos;
    }
    pos = next;
  }
  endField(pos);
  if (found.empty()) return false;
  out.append(text.substr(copied));
  cut = std::move(out);
  fields = std::move(found);
  return true;
}

std::string ShownHeaderText(std::string_view text, std::size_t wholeBytes) {
  if (text.size() <= kMaxShownHeaderBytes && wholeBytes == 0) return std::string(text);
  std::string shown(platform::CutUtf8ToBytes(text, kMaxShownHeaderBytes));
  shown += " [\xE2\x80\xA6 cut for the page: " + std::to_string(wholeBytes != 0 ? wholeBytes : text.size()) + " bytes in all]";
  return shown;
}

}  // namespace quillfen
