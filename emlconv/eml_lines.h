// A message text as lines with their own line ends, and header fields read across
// continuation lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillfen {

// The bytes of one line without its end, and the end: "\r\n", "\n", or empty for a last line
// without LF. A CR elsewhere belongs to the line.
struct EmlLine {
  std::string_view text;
  std::string_view end;
};

// Views into text, which must outlive them. A text ending with LF has no empty last line.
std::vector<EmlLine> SplitLines(std::string_view text);

// A byte of a field name: visible ASCII but the colon.
bool IsHeaderNameByte(char c);

struct HeaderField {
  std::string name;   // trimmed
  std::string value;  // trimmed, continuation lines joined with one blank
  std::size_t lineCount = 0;
};

// Reads the field that starts at lines[index]: false when that line is empty, begins with a
// blank or tab, or has no colon. A value stops growing at kMaxHeaderValueBytes; the lines
// of its continuation are counted all the same.
bool ReadHeaderField(const std::vector<EmlLine>& lines, std::size_t index, HeaderField& field);

}  // namespace quillfen

namespace quillfen {

// When the message's header block ends at a line of only blanks and tabs instead of an
// empty line, the text with that line emptied (its line end kept); false otherwise. Such a
// line followed by a line that starts with a blank or tab folds a field, and one followed by
// more fields (up to the next empty or blank line) ends a fold: neither ends the block.
bool EndHeaderAtBlankLine(std::string_view text, std::string& ended);

}  // namespace quillfen
