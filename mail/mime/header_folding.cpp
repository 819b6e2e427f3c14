#include "mail/mime/header_folding.h"

#include <algorithm>

#include "mail/mime/byte_text.h"

namespace brantic {
namespace {

constexpr std::string_view kFold = "\r\n ";

bool LooksLikeEncodedWord(std::string_view word) {
  return word.size() >= 5 && word.starts_with("=?") && word.ends_with("?=");
}

void Fold(std::string& line, std::size_t& column) {
  line += kFold;
  column = 1;
}

// The length of the UTF-8 sequence at text[at]; 1 for a byte that starts no whole sequence
// (a stray continuation byte, a lead byte without its continuation bytes, a cut-off end).
std::size_t SequenceLength(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 1;
  if ((lead & 0xE0) == 0xC0) length = 2;
  if ((lead & 0xF0) == 0xE0) length = 3;
  if ((lead & 0xF8) == 0xF0) length = 4;
  if (at + length > text.size()) return 1;
  for (std::size_t k = 1; k < length; ++k) {
    if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 1;
  }
  return length;
}

}  // namespace

std::size_t Utf8PrefixEnd(std::string_view text, std::size_t start, std::size_t budget) {
  std::size_t i = start;
  while (i < text.size()) {
    const std::size_t n = SequenceLength(text, i);
    if (i + n - start > budget) break;
    i += n;
  }
  return i;
}

std::vector<std::pair<std::string_view, std::string_view>> SplitWords(std::string_view text) {
  std::vector<std::pair<std::string_view, std::string_view>> words;
  std::size_t pos = 0;
  while (true) {
    const std::size_t wordStart = std::min(text.find_first_not_of(" \t", pos), text.size());
    const std::size_t wordEnd = std::min(text.find_first_of(" \t", wordStart), text.size());
    if (wordEnd == wordStart) break;
    words.emplace_back(text.substr(pos, wordStart - pos), text.substr(wordStart, wordEnd - wordStart));
    pos = wordEnd;
  }
  return words;
}

void AppendFoldedToken(std::string& line, std::size_t& column, std::string_view word) {
  if (column + word.size() <= kMaxHeaderLineBytes) {
    line += word;
    column += word.size();
    return;
  }
  // An encoded word goes whole onto a fresh line; one too long even for that is cut like
  // any other word, so that no line passes the limit.
  if (LooksLikeEncodedWord(word) && 1 + word.size() <= kMaxHeaderLineBytes) {
    Fold(line, column);
    line += word;
    column += word.size();
    return;
  }
  std::size_t pos = 0;
  while (pos < word.size()) {
    const std::size_t room = column + 1 < kMaxHeaderLineBytes ? kMaxHeaderLineBytes - 1 - column : 0;
    if (room == 0) {
      Fold(line, column);
      continue;
    }
    std::size_t end = Utf8PrefixEnd(word, pos, room);
    if (end == pos) {
      if (column > 1) {
        Fold(line, column);
        continue;
      }
      end = pos + 1;  // a fresh line always takes something, so the loop advances
    }
    line.append(word.substr(pos, end - pos));
    column += end - pos;
    pos = end;
    if (pos < word.size()) Fold(line, column);
  }
}

std::string FormatHeader(std::string_view name, std::string_view value) {
  std::string line = TrimWhitespace(CrLfToSpace(name)) + ":";
  std::size_t column = line.size();
  const std::string flatValue = CrLfToSpace(value);
  bool first = true;
  for (const auto& [separator, word] : SplitWords(flatValue)) {
    const std::string_view space = separator.empty() ? std::string_view(" ") : separator;
    const bool tooLong = column + space.size() + word.size() > kFoldColumn;
    if (tooLong && (!first || word.size() + 1 <= kFoldColumn) && column > 1) {
      Fold(line, column);
    } else {
      line += space;
      column += space.size();
    }
    AppendFoldedToken(line, column, word);
    first = false;
  }
  return line;
}

}  // namespace brantic
