/*
 * Rewrites multipart boundary values that hold quotes, backslashes, apostrophes, control or 8-bit
 * bytes, using two passes over the whole text. The first pass collects each distinct bad value
 * found after "boundary=" and records the byte span where it sits. The second pass adds the spans
 * of lines that begin with "--" and one of those values. All edits are then sorted by position and
 * applied in a single copy, each span replaced by a name built from the value's index and length.
 */
#include "emlconv/boundary_normaliser.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "emlconv/byte_text.h"

namespace quillfen {
namespace {

// One replacement: the span [position, position + length) of the original text, and the index of
// the bad value whose generated name goes there.
struct Edit {
  std::size_t position;
  std::size_t length;
  std::size_t boundaryIndex;
};

// Tab passes although it is below 0x20, and the three quote-like bytes fail although they are
// printable.
bool IsBadBoundaryByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  if (c == '"' || c == '\\' || c == '\'') return true;
  return c != '\t' && (b < 0x20 || b > 0x7E);
}

bool HasBadBoundaryByte(std::string_view value) { return std::any_of(value.begin(), value.end(), IsBadBoundaryByte); }

// The index alone keeps names distinct within one text; for example, value 2 of 9 bytes gives a
// name ending in "2_9".
std::string GeneratedName(std::size_t index, std::size_t length) {
  return "QuillfenBoundary" + std::to_string(index) + "_" + std::to_string(length);
}

std::string Unfolded(std::string_view value) {
  std::string unfolded;
  unfolded.reserve(value.size());
  for (const char c : value) {
    if (c != '\r' && c != '\n') unfolded += c;
  }
  return unfolded;
}

// Lists the bad values in order of appearance and records the parameter edits.
void FindBadParameters(std::string_view text, std::vector<std::string>& bad, std::vector<Edit>& edits) {
  // Key hits are searched in this lowered copy, and their positions are used directly in text.
  const std::string lowered = ToLowerAscii(text);
  constexpr std::string_view kKey = "boundary=";
  // Each search goes on after the value just read, so no byte is scanned twice.
  for (std::size_t hit = FindBytes(lowered, kKey); hit != std::string_view::npos;
       hit = FindBytes(lowered, kKey, hit)) {
    std::size_t start = hit + kKey.size();
    std::size_t length = 0;
    if (start < text.size() && text[start] == '"') {
      const std::size_t close = text.find('"', start + 1);
      // An unclosed quote ends the scan, so no later parameter is read.
      if (close == std::string_view::npos) break;
      ++start;
      length = close - start;
    } else {
      const std::size_t stop = std::min(text.find_first_of(";\r\n", start), text.size());
      const std::string_view raw = text.substr(start, stop - start);
      const std::string_view trimmed = TrimSpacesView(raw);
      // The trimmed view points into raw, so the pointer difference is the count of leading
      // blanks; "boundary= abc;" moves start by 1 and gives length 3.
      start += trimmed.empty() ? 0 : static_cast<std::size_t>(trimmed.data() - raw.data());
      length = trimmed.size();
    }
    // The next search resumes after the value, so a "boundary=" inside a quoted value is not read
    // as a parameter; the max still advances by the key size when the value is empty.
    hit = std::max(start + length, hit + kKey.size());
    // A value folded inside its quotes is the same value unfolded, which the delimiter
    // lines use and the header's unfolding gives.
    const std::string value = Unfolded(text.substr(start, length));
    if (value.empty() || !HasBadBoundaryByte(value)) continue;
    auto known = std::find(bad.begin(), bad.end(), value);
    if (known == bad.end()) {
      // Past the cap a new bad value stays as written and its parameter gets no edit; values
      // already listed are still edited.
      if (bad.size() == kMaxRenamedBoundaries) continue;
      bad.push_back(value);
      known = bad.end() - 1;
    }
    edits.push_back({start, length, static_cast<std::size_t>(known - bad.begin())});
  }
}

// Records an edit for each line that starts with "--" and a listed value (the longest).
void FindDelimiterLines(std::string_view text, const std::vector<std::string>& bad, std::vector<Edit>& edits) {
  for (std::size_t lineStart = 0; lineStart < text.size();) {
    if (text.compare(lineStart, 2, "--") == 0) {
      const std::string_view rest = text.substr(lineStart + 2);
      std::size_t best = bad.size();
      for (std::size_t k = 0; k < bad.size(); ++k) {
        // When two listed values both start the line, such as "a" and "a'b", the longer one wins,
        // so the whole delimiter is replaced.
        if (rest.starts_with(bad[k]) && (best == bad.size() || bad[k].size() > bad[best].size())) best = k;
      }
      if (best != bad.size()) edits.push_back({lineStart + 2, bad[best].size(), best});
    }
    const std::size_t lf = text.find('\n', lineStart);
    if (lf == std::string_view::npos) break;
    lineStart = lf + 1;
  }
}

}  // namespace

void NormaliseBoundaries(std::string& text) {
  std::vector<std::string> bad;
  std::vector<Edit> edits;
  FindBadParameters(text, bad, edits);
  if (bad.empty()) return;
  FindDelimiterLines(text, bad, edits);
  std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.position < b.position; });
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (const Edit& edit : edits) {
    if (edit.position < copied) continue;  // overlaps an earlier edit
    out.append(text, copied, edit.position - copied);
    out += GeneratedName(edit.boundaryIndex, bad[edit.boundaryIndex].size());
    copied = edit.position + edit.length;
  }
  out.append(text, copied, std::string::npos);
  text = std::move(out);
}

}  // namespace quillfen
