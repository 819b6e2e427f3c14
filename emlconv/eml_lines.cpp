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

bool IsHeaderNameByte(char c) { return c >= 0x21 && c <= 0x7E && c != ':'; }

namespace {

// True when the line is a field's first line: a name of visible bytes, then a colon.
bool IsFieldLine(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == 0 || colon == std::string_view::npos) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    if (!IsHeaderNameByte(line[i])) return false;
  }
  return true;
}

// The line from start without its line end, and where the next one starts.
std::string_view LineAt(std::string_view text, std::size_t start, std::size_t& next) {
  std::size_t end = text.find('\n', start);
  if (end == std::string_view::npos) end = text.size();
  next = end + 1;
  std::string_view line = text.substr(start, end - start);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

bool IsBlankLine(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

// True when the lines from start up to the next empty or blank line (or the end) are fields
// and their continuations, the first a field; next is where that run stops.
bool HeaderLinesFollow(std::string_view text, std::size_t start, std::size_t& next) {
  next = start;
  bool first = true;
  while (next < text.size()) {
    std::size_t after = 0;
    const std::string_view line = LineAt(text, next, after);
    if (IsBlankLine(line)) return !first;
    if (first ? !IsFieldLine(line) : !IsFieldLine(line) && !IsContinuation(line)) return false;
    first = false;
    next = after;
  }
  return !first;
}

}  // namespace

bool EndHeaderAtBlankLine(std::string_view text, std::string& ended) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t next = 0;
    const std::string_view line = LineAt(text, start, next);
    if (line.empty()) return false;
    if (IsBlankLine(line)) {
      // A line of blanks followed by a continuation line is obsolete folding inside a
      // field; one followed by more fields ends a fold, not the block.
      if (next < text.size() && (text[next] == ' ' || text[next] == '\t')) {
        start = next;
        continue;
      }
      std::size_t runEnd = 0;
      if (HeaderLinesFollow(text, next, runEnd)) {
        start = runEnd;
        continue;
      }
      ended.assign(text.substr(0, start));
      ended.append(text.substr(start + line.size()));
      return true;
    }
    start = next;
  }
  return false;
}

}  // namespace quillfen
