/*
 * Prepares header text for 7-bit transport. NeedsEncodedWord decides whether encoding is needed.
 * EncodeHeaderText then cuts the text, with CR and LF flattened to blanks, into UTF-8-safe chunks
 * and base64-encodes each as a UTF-8 encoded word. FormatMimeParameter chooses between a quoted
 * value and RFC 2231 percent-encoding, depending on whether the value has control or 8-bit bytes.
 */
#include "mail/mime/header_encoding.h"

#include <algorithm>

#include "mail/mime/base64.h"
#include "mail/mime/byte_text.h"
#include "mail/mime/header_folding.h"
#include "platform/text.h"

namespace brantic {
namespace {

bool IsControlOrEightBit(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // TAB is byte 9, so it counts as a control byte and makes text need encoding.
  return byte < 32 || byte >= 127;
}

bool IsAttrChar(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')) {
    return true;
  }
  return std::string_view("!#$&+-.^_`|~").find(c) != std::string_view::npos;
}

}  // namespace

bool NeedsEncodedWord(std::string_view text) {
  return std::any_of(text.begin(), text.end(), IsControlOrEightBit) ||
         text.find("=?") != std::string_view::npos || text.find("?=") != std::string_view::npos;
}

std::string EncodeHeaderText(std::string_view text) {
  if (text.empty()) return {};
  std::string flat = CrLfToSpace(text);
  if (!NeedsEncodedWord(flat)) return flat;
  std::string encoded;
  std::size_t pos = 0;
  while (pos < flat.size()) {
    std::size_t end = Utf8PrefixEnd(flat, pos, kEncodedWordTextBytes);
    // Progress guard: if no whole sequence fits, up to kEncodedWordTextBytes bytes are taken as
    // they are, so the loop always advances.
    if (end == pos) end = std::min(pos + kEncodedWordTextBytes, flat.size());
    if (!encoded.empty()) encoded += ' ';
    // Each word costs 10 bytes of prefix, 48 base64 bytes for 36 text bytes, and 2 for "?=": 60
    // bytes.
    encoded += "=?UTF-8?B?";
    encoded += Base64Encode(std::string_view(flat).substr(pos, end - pos));
    encoded += "?=";
    pos = end;
  }
  return encoded;
}

std::string FormatMimeParameter(std::string_view name, std::string_view value) {
  const std::string flatName = TrimWhitespace(CrLfToSpace(name));
  const std::string flatValue = CrLfToSpace(value);
  if (std::any_of(flatValue.begin(), flatValue.end(), IsControlOrEightBit)) {
    return flatName + "*=UTF-8''" + PercentEncodeAttr(flatValue);
  }
  return flatName + "=" + QuoteString(flatValue);
}

std::string PercentEncodeAttr(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(bytes.size() * 3);
  for (const char c : bytes) {
    if (IsAttrChar(c)) {
      encoded += c;
      continue;
    }
    const auto byte = static_cast<unsigned char>(c);
    encoded += '%';
    encoded += kHex[byte >> 4];
    encoded += kHex[byte & 0x0F];
  }
  return encoded;
}

std::string QuoteString(std::string_view text) { return platform::QuoteWithBackslashes(text); }

}  // namespace brantic
