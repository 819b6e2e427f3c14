#include "emlconv/eml_lines.h"

#include "emlconv/byte_text.h"
#include "emlconv/tolerant_headers.h"

namespace quillfen {
namespace {

bool IsContinuation(std::string_view line) { return !line.empty() && (line.front() == ' ' || line.front() == '\t'); }

}  // namespace

std::vector<EmlLine> SplitLines(std::string_view text) {
  std::vector<EmlLine> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t lf = text.find('\n', pos);
    if (lf == std::string_view::npos) {
      lines.push_back({text.substr(pos), std::string_view()});
      break;
    }
    const bool crlf = lf > pos && text[lf - 1] == '\r';
    const std::size_t textEnd = crlf ? lf - 1 : lf;
    lines.push_back({text.substr(pos, textEnd - pos), text.substr(textEnd, lf + 1 - textEnd)});
    pos = lf + 1;
  }
  return lines;
}

bool ReadHeaderField(const std::vector<EmlLine>& lines, std::size_t index, HeaderField& field) {
  if (index >= lines.size()) return false;
  const std::string_view line = lines[index].text;
  if (line.empty() || IsContinuation(line)) return false;
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return false;
  field.name = TrimSpaces(line.substr(0, colon));
  field.value = TrimSpaces(line.substr(colon + 1));
  field.lineCount = 1;
  while (index + field.lineCount < lines.size() && IsContinuation(lines[index + field.lineCount].text)) {
    const std::string_view more = TrimSpacesView(lines[index + field.lineCount].text);
    if (!more.empty() && field.value.size() < kMaxHeaderValueBytes) field.value.append(" ").append(more);
    ++field.lineCount;
  }
  return true;
}

}  // namespace quillfen

namespace quillfen {

bool EndHeaderAtBlankLine(std::string_view text, std::string& ended) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty()) return false;
    // A line of blanks followed by a continuation line is obsolete folding inside a field.
    const bool folded = end + 1 < text.size() && (text[end + 1] == ' ' || text[end + 1] == '\t');
    if (!folded && line.find_first_not_of(" \t") == std::string_view::npos) {
      ended.assign(text.substr(0, start));
      ended.append(text.substr(start + line.size()));
      return true;
    }
    start = end + 1;
  }
  return false;
}

}  // namespace quillfen
