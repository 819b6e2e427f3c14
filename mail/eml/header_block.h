// A stored header block cut into its header lines, continuation lines kept with their header.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brantic {

struct HeaderLine {
  std::string name;  // trimmed, A-Z lowered
  std::string text;  // the whole stored line with its continuation lines, joined by CRLF
};

// The headers of a block in order. Line ends are normalised first; empty lines are skipped,
// continuation lines before the first header and lines without ":" are dropped.
std::vector<HeaderLine> ParseHeaderBlock(std::string_view block);

}  // namespace brantic
