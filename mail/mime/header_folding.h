// Header lines folded at 78 columns at white space, never longer than 998 bytes, with
// over-long words cut on UTF-8 character boundaries. Lines come without their final CRLF.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brantic {

inline constexpr std::size_t kFoldColumn = 78;
inline constexpr std::size_t kMaxHeaderLineBytes = 998;

// "Name: value" folded: CR and LF in name and value become blanks; words stay whole at fold
// points (a first word too long for a fresh line stays on the name's line), the white space
// at a fold becomes CRLF and one blank, elsewhere it is copied unchanged.
std::string FormatHeader(std::string_view name, std::string_view value);

// Appends one word to the line at `column`, cutting it with CRLF and one blank wherever it
// would pass 998 bytes. An encoded word that fits is never cut.
void AppendFoldedToken(std::string& line, std::size_t& column, std::string_view word);

// (separator, word) pairs: each word with the blanks and TABs before it; trailing white
// space is dropped.
std::vector<std::pair<std::string_view, std::string_view>> SplitWords(std::string_view text);

// The end of the longest run of whole UTF-8 sequences from `start` that fits in `budget`
// bytes. Bytes that start no whole sequence (a cut-off one at the end of the text included)
// count alone.
std::size_t Utf8PrefixEnd(std::string_view text, std::size_t start, std::size_t budget);

}  // namespace brantic
