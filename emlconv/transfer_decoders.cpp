/*
 * Decodes transfer encodings without failing. DecodeTransferBytes picks base64 or quoted-printable
 * by the trimmed, lower-cased encoding name, and DecodeTransferBody then converts the result to
 * UTF-8 with the charset label. Quoted-printable and percent decoding share DecodeHexEscapes and
 * differ only in the escape byte and soft-break handling. Base64Encode produces the padded form
 * that Base64Decode reads back.
 */
#include "emlconv/transfer_decoders.h"

#include "emlconv/byte_text.h"
#include "emlconv/charsets.h"

namespace quillfen {
namespace {

// Index order matches Base64Value, so a 6-bit value indexes its own character.
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  // '=', whitespace and every other byte give -1, which the decoder skips.
  return -1;
}

// Decodes the "%XX" (escape '%') or "=XX" (escape '=') pairs of the text; with soft breaks,
// "=" before CR or LF also drops the line end.
std::string DecodeHexEscapes(std::string_view text, char escape, bool softBreaks) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != escape) {
      out += text[i];
      continue;
    }
    // For example, "a=\r\nb" gives "ab": CRLF drops both bytes, and a lone LF or CR drops one.
    if (softBreaks && i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n')) {
      i += (text[i + 1] == '\r' && i + 2 < text.size() && text[i + 2] == '\n') ? 2 : 1;
      continue;
    }
    // An escape needs two more bytes, so a trailing "=4" is kept as it is.
    if (i + 2 < text.size()) {
      const int high = HexDigitValue(text[i + 1]);
      const int low = HexDigitValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    // An invalid escape keeps the escape byte, and the bytes after it are read normally.
    out += text[i];
  }
  return out;
}

}  // namespace

std::string Base64Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 3 / 4 + 3);
  unsigned group = 0;
  int count = 0;
  for (const char c : text) {
    // Anything after the first padding character is ignored.
    if (c == '=') break;
    const int value = Base64Value(c);
    if (value < 0) continue;
    // Four 6-bit values fill 24 bits; the char casts below keep the low 8 bits of each shift.
    group = (group << 6) | static_cast<unsigned>(value);
    if (++count == 4) {
      out += static_cast<char>(group >> 16);
      out += static_cast<char>(group >> 8);
      out += static_cast<char>(group);
      group = 0;
      count = 0;
    }
  }
  // Two leftovers hold 12 bits: "QQ" gives 16 << 6 | 16 = 1040, and 1040 >> 4 = 65. One leftover
  // is under a byte and gives nothing.
  if (count == 2) {
    out += static_cast<char>(group >> 4);
  } else if (count == 3) {
    out += static_cast<char>(group >> 10);
    out += static_cast<char>(group >> 2);
  }
  return out;
}

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned group = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
    out += kBase64Alphabet[group >> 18];
    out += kBase64Alphabet[(group >> 12) & 63];
    out += kBase64Alphabet[(group >> 6) & 63];
    out += kBase64Alphabet[group & 63];
  }
  // One trailing byte gives two characters and "=="; two give three and "=". For example, a single
  // 65 gives "QQ==".
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    unsigned group = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kBase64Alphabet[group >> 18];
    out += kBase64Alphabet[(group >> 12) & 63];
    out += rest == 2 ? kBase64Alphabet[(group >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string EncodeWordUtf8B(std::string_view utf8) { return "=?UTF-8?B?" + Base64Encode(utf8) + "?="; }

std::string QuotedPrintableDecode(std::string_view text) { return DecodeHexEscapes(text, '=', true); }

std::string PercentDecode(std::string_view text) { return DecodeHexEscapes(text, '%', false); }

std::string DecodeTransferBytes(std::string_view body, std::string_view encoding) {
  // For example, " Base64 " matches; 7bit, 8bit, binary and unknown names keep the body as it is.
  const std::string name = ToLowerAscii(TrimSpacesView(encoding));
  if (name == "base64") return Base64Decode(body);
  if (name == "quoted-printable") return QuotedPrintableDecode(body);
  return std::string(body);
}

std::string DecodeTransferBody(std::string_view body, std::string_view encoding, std::string_view charset) {
  return CharsetToUtf8(DecodeTransferBytes(body, encoding), charset);
}

}  // namespace quillfen
