// Header fields too long to read or show whole: cut before the MIME library parses them
// (its reading of a long field grows faster than the field), and cut for the page with a note.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillfen {

constexpr std::size_t kMaxParsedHeaderFieldBytes = 256 * 1024;
constexpr std::size_t kMaxShownHeaderBytes = 64 * 1024;

// A field of the top header block that was cut: its name as written and its whole size.
struct CutHeaderField {
  std::string name;
  std::size_t bytes = 0;
};

// When a field of the top header block (continuation lines included) is longer than
// kMaxParsedHeaderFieldBytes: cut holds the text with each such field ended at the last blank
// before that size (at that size on a UTF-8 character boundary when there is none), and
// fields names them; false (cut and fields untouched) when no field is that long.
bool CutLongHeaderFields(std::string_view text, std::string& cut, std::vector<CutHeaderField>& fields);

// A header text as a page shows it: whole when it is at most kMaxShownHeaderBytes and
// wholeBytes is 0, else its first kMaxShownHeaderBytes (never splitting a UTF-8 character)
// and a note with the whole size (wholeBytes, or the text's own size when that is 0).
std::string ShownHeaderText(std::string_view text, std::size_t wholeBytes = 0);

}  // namespace quillfen
