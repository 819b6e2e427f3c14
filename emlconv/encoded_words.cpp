/*
 * Turns header text that holds encoded words into UTF-8. DecodeEncodedWords finds each complete
 * "=?charset?B or Q?text?=" word and feeds it, with the plain text around it, to a WordRun.
 * WordRun decodes adjacent words of one charset into a single byte run before converting it, drops
 * white space that only separates words, and passes plain text through Utf8OrCp1252.
 * DecodeHeaderWords also handles 'P' words, whose text is percent-escaped, and leaves the rest to
 * DecodeEncodedWords.
 */
#include "emlconv/encoded_words.h"

#include "emlconv/byte_text.h"
#include "emlconv/charsets.h"
#include "emlconv/transfer_decoders.h"

namespace quillfen {
namespace {

constexpr std::size_t kMaxCharsetLength = 64;

struct EncodedWord {
  std::string_view charset;  // without a language suffix
  char encoding = 0;         // 'B' or 'Q'
  std::string_view encodedText;
  std::size_t end = 0;       // position after "?="
};

bool IsCharsetByte(char c) {
  return IsAsciiAlnum(c) || c == '-' || c == '_' || c == '.' || c == ':' || c == '*' || c == '+';
}

// Reads the word that starts with "=?" at pos; false when none is complete there. lastClose
// is the position of the text's last "?=" (npos without one), which keeps a text full of
// unclosed words linear.
bool ReadEncodedWord(std::string_view text, std::size_t pos, std::size_t lastClose, EncodedWord& word) {
  std::size_t q = pos + 2;
  while (q < text.size() && q - pos - 2 <= kMaxCharsetLength && IsCharsetByte(text[q])) ++q;
  if (q == pos + 2 || q + 2 >= text.size() || text[q] != '?' || text[q + 2] != '?') return false;
  // Clearing bit 0x20 upper-cases an ASCII letter, so 'b' and 'q' are accepted as well.
  const char letter = static_cast<char>(text[q + 1] & ~0x20);
  if (letter != 'B' && letter != 'Q') return false;
  const std::size_t textStart = q + 3;
  // When the text's last "?=" lies before this word's text, no close can follow, so the search is
  // skipped. Without this check, each unclosed "=?" would scan to the end of the text.
  if (lastClose == std::string_view::npos || lastClose < textStart) return false;
  const std::size_t close = FindBytes(text, "?=", textStart);
  if (close == std::string_view::npos) return false;
  word.charset = text.substr(pos + 2, q - pos - 2);
  // A suffix after '*' is cut: "utf-8*en" is read as "utf-8".
  word.charset = word.charset.substr(0, word.charset.find('*'));
  word.encoding = letter;
  word.encodedText = text.substr(textStart, close - textStart);
  word.end = close + 2;
  return true;
}

std::string DecodeWordBytes(const EncodedWord& word) {
  if (word.encoding == 'B') return Base64Decode(word.encodedText);
  std::string text(word.encodedText);
  for (char& c : text) {
    // Underscores become spaces before unescaping, so "=5F" still yields an underscore.
    if (c == '_') c = ' ';
  }
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An '=' not followed by two hex digits stays a literal byte; for example, "=4" at the end is
    // copied as it stands.
    if (text[i] == '=' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 && HexDigitValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// A Q word whose text holds raw 8-bit bytes: its escaped bytes are read in the word's
// charset, its raw bytes as they stand when they are UTF-8 (already text), else in the
// charset too, so that nothing is decoded twice.
std::string DecodeRawEightBitWord(const EncodedWord& word) {
  std::string out;
  std::string escaped;
  const std::string_view text = word.encodedText;
  std::size_t i = 0;
  while (i < text.size()) {
    // ASCII bytes are decoded one at a time, or three at a time for an escape, and gathered in
    // escaped. A run of raw 8-bit bytes first flushes escaped through the charset, which keeps the
    // output order.
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      const std::size_t next = std::min(text.size(), i + 1);
      std::size_t end = next;
      if (text[i] == '=' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 && HexDigitValue(text[i + 2]) >= 0) {
        end = i + 3;
      }
      escaped += DecodeWordBytes({word.charset, 'Q', text.substr(i, end - i), 0});
      i = end;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80) ++end;
    const std::string_view raw = text.substr(i, end - i);
    out += CharsetToUtf8(escaped, word.charset);
    escaped.clear();
    out += IsValidUtf8(raw) ? std::string(raw) : CharsetToUtf8(raw, word.charset);
    i = end;
  }
  return out + CharsetToUtf8(escaped, word.charset);
}

bool IsAllSpace(std::string_view text) {
  for (const char c : text) {
    if (!IsSpaceByte(c)) return false;
  }
  return true;
}

// Collects the bytes of adjacent words of one charset and converts them together.
class WordRun {
 public:
  explicit WordRun(std::string& out) : out_(out) {}
  void Add(const EncodedWord& word) {
    // A Q word carrying raw 8-bit bytes cannot join a run: the pending run is flushed first and
    // the word is converted on its own.
    if (word.encoding == 'Q' && !IsAscii(word.encodedText)) {
      Flush();
      out_ += DecodeRawEightBitWord(word);
      afterWord_ = true;
      return;
    }
    afterWord_ = true;
    // Adjacent words whose charsets match case-insensitively share one conversion, so a multibyte
    // character split across two base64 words still decodes.
    if (active_ && !SameCharset(word.charset)) Flush();
    charset_ = word.charset;
    active_ = true;
    bytes_ += DecodeWordBytes(word);
  }
  void Flush() {
    if (active_) out_ += CharsetToUtf8(bytes_, charset_);
    bytes_.clear();
    active_ = false;
  }
  // True while only white space has followed the last word.
  bool afterWord() const { return afterWord_; }
  void AddText(std::string_view text) {
    Flush();
    out_ += Utf8OrCp1252(text);
    afterWord_ = false;
  }

 private:
  bool SameCharset(std::string_view charset) const { return ToLowerAscii(charset) == ToLowerAscii(charset_); }

  std::string& out_;
  std::string bytes_;
  std::string_view charset_;
  bool active_ = false;
  bool afterWord_ = false;
};

}  // namespace

bool HasEncodedWord(std::string_view text) { return text.find("=?") != std::string_view::npos; }

std::string DecodeEncodedWords(std::string_view text) {
  if (!HasEncodedWord(text)) return Utf8OrCp1252(text);
  std::string out;
  WordRun run(out);
  std::size_t plainStart = 0;  // start of text not yet copied
  const std::size_t lastClose = text.rfind("?=");
  std::size_t pos = 0;
  while ((pos = FindBytes(text, "=?", pos)) != std::string_view::npos) {
    EncodedWord word;
    if (!ReadEncodedWord(text, pos, lastClose, word)) {
      // An incomplete "=?" is passed over two bytes at a time and stays in the plain text copied
      // later.
      pos += 2;
      continue;
    }
    const std::string_view between = text.substr(plainStart, pos - plainStart);
    // White space between two words is dropped; any other text, or space before the first word, is
    // copied. Example: "=?utf-8?Q?x?= =?utf-8?Q?y?=" gives "xy", while "x =?utf-8?Q?y?=" keeps its
    // blank.
    if (!(run.afterWord() && IsAllSpace(between))) run.AddText(between);
    run.Add(word);
    plainStart = pos = word.end;
  }
  // The tail after the last word always goes through AddText, which also flushes the pending run.
  run.AddText(text.substr(plainStart));
  return out;
}

std::string DecodeHeaderWords(std::string_view value) {
  // The value is made UTF-8 first, so the segments and P-word charset names are cut from that
  // converted text.
  const std::string converted = Utf8OrCp1252(value);
  const std::string_view text = converted;
  std::string collected;
  std::size_t segmentStart = 0;
  bool sawPercentWord = false;
  std::size_t pos = 0;
  while ((pos = FindBytes(text, "=?", pos)) != std::string_view::npos) {
    const std::size_t charsetEnd = text.find('?', pos + 2);
    // Fewer than three bytes after the charset's '?' leave no room for a letter, a '?' and a
    // close, so no later word can be complete.
    if (charsetEnd == std::string_view::npos || text.size() - (charsetEnd + 1) < 3) break;
    const char letter = text[charsetEnd + 1];
    const std::size_t close = FindBytes(text, "?=", charsetEnd + 3);
    if (close == std::string_view::npos) break;  // no later word can be complete either
    if (text[charsetEnd + 2] != '?') {
      pos += 2;
      continue;
    }
    // Only 'P' words are decoded here. B and Q words stay in the segment for DecodeEncodedWords,
    // and pos skips past their close.
    if (letter == 'P' || letter == 'p') {
      std::string encoded(text.substr(charsetEnd + 3, close - charsetEnd - 3));
      for (char& c : encoded) {
        if (c == '_') c = ' ';
      }
      collected += DecodeEncodedWords(text.substr(segmentStart, pos - segmentStart));
      // The text before the P word is decoded first and the percent-decoded bytes are converted in
      // the word's charset after it, which keeps the output order.
      collected += CharsetToUtf8(PercentDecode(encoded), text.substr(pos + 2, charsetEnd - pos - 2));
      segmentStart = close + 2;
      sawPercentWord = true;
    }
    pos = close + 2;
  }
  if (sawPercentWord && !collected.empty()) return collected + DecodeEncodedWords(text.substr(segmentStart));
  return DecodeEncodedWords(text);
}

}  // namespace quillfen
