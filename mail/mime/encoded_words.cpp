/*
 * Decodes RFC 2047 encoded words in header text. ParseEncodedWord finds one word at a position,
 * and DecodeWordBytes turns its B or Q text into bytes. DecodeHeaderText maps the charset to a
 * code page and converts the bytes to UTF-8 with CodePageToUtf8. White space is held in a pending
 * buffer until the next token shows whether it sits between two decoded words, where it is
 * dropped.
 */
#include "mail/mime/encoded_words.h"

#include <optional>

#include "mail/mime/base64.h"
#include "mail/mime/code_pages.h"

namespace brantic {
namespace {

constexpr std::string_view kWhiteSpace = " \t\r\n";

bool IsWhiteSpace(char c) { return kWhiteSpace.find(c) != std::string_view::npos; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes of the word's text; nothing when a B text is not base64.
std::optional<std::string> DecodeWordBytes(const EncodedWord& word) {
  if (word.encoding == 'Q' || word.encoding == 'q') return DecodeQEncoding(word.text);
  std::string bytes;
  if (!Base64Decode(word.text, bytes)) return std::nullopt;
  return bytes;
}

}  // namespace

bool ParseEncodedWord(std::string_view text, std::size_t start, EncodedWord& word) {
  // The start is checked before `text.size() - start`, so the subtraction cannot wrap; four bytes
  // is the least that can hold "=?" and more.
  if (start > text.size() || text.size() - start < 4 || text[start] != '=' || text[start + 1] != '?') {
    return false;
  }
  const std::size_t q = text.find('?', start + 2);
  // `q == start + 2` rejects an empty charset, and `q + 2` must lie inside the text before text[q
  // + 2] is read. Example: "=?a?B?x?=" at 0 gives q = 3, encoding 'B', e = 7, charset "a", text
  // "x" and end 9.
  if (q == std::string_view::npos || q == start + 2 || q + 2 >= text.size() || text[q + 2] != '?') {
    return false;
  }
  const char encoding = text[q + 1];
  if (encoding != 'B' && encoding != 'b' && encoding != 'Q' && encoding != 'q') return false;
  // The search starts at q + 3, so the "?" that opens the text cannot also close the word; an
  // empty text gives e = q + 3.
  const std::size_t e = text.find("?=", q + 3);
  if (e == std::string_view::npos) return false;
  const std::string_view charset = text.substr(start + 2, q - start - 2);
  const std::string_view encoded = text.substr(q + 3, e - q - 3);
  if (charset.find_first_of(kWhiteSpace) != std::string_view::npos ||
      encoded.find_first_of(" \t\r\n?") != std::string_view::npos) {
    return false;
  }
  word.charset = std::string(charset);
  word.encoding = encoding;
  word.text = std::string(encoded);
  word.end = e + 2;
  return true;
}

std::string DecodeQEncoding(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '_') {
      bytes += ' ';
    } else if (text[i] == '=' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      // Example: "=3D" gives 3 * 16 + 13 = 61, the byte "=". An "=" without two hex digits after
      // it falls to the copy branch unchanged.
      bytes += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      bytes += text[i];
    }
  }
  return bytes;
}

std::string DecodeHeaderText(std::string_view text) {
  // Text with no "=?" cannot hold an encoded word and is returned as it is.
  if (text.find("=?") == std::string_view::npos) return std::string(text);
  std::string decoded;
  std::string pendingSpace;
  bool lastWasDecodedWord = false;
  std::size_t i = 0;
  while (i < text.size()) {
    EncodedWord word;
    if (text[i] == '=' && ParseEncodedWord(text, i, word)) {
      const std::optional<std::string> bytes = DecodeWordBytes(word);
      // One B word that is not base64 abandons the whole decode, not just that word.
      if (!bytes) return std::string(text);
      std::string utf8;
      const unsigned codePage = CodePageForCharset(word.charset);
      if (codePage != 0 && CodePageToUtf8(codePage, *bytes, utf8)) {
        // Space is dropped only between two successfully decoded words, so "=?cs?Q?x?= =?cs?Q?y?="
        // in a known charset cs gives "xy".
        if (!lastWasDecodedWord) decoded += pendingSpace;
        decoded += utf8;
        lastWasDecodedWord = true;
      } else {
        // An unknown charset or a failed conversion keeps the word's raw text with the space
        // before it, and resets the flag so the space before the next word is kept too.
        decoded += pendingSpace;
        decoded += text.substr(i, word.end - i);
        lastWasDecodedWord = false;
      }
      pendingSpace.clear();
      i = word.end;
      continue;
    }
    if (IsWhiteSpace(text[i])) {
      pendingSpace += text[i];
    } else {
      decoded += pendingSpace;
      decoded += text[i];
      pendingSpace.clear();
      lastWasDecodedWord = false;
    }
    ++i;
  }
  // Trailing white space after the last token is kept.
  decoded += pendingSpace;
  return decoded;
}

}  // namespace brantic
