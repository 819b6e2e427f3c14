/*
 * Base64 encoding and decoding. AppendGroup packs up to three bytes into 24 bits and emits four
 * symbols, with '=' standing for each missing byte. Encode walks the input three bytes at a time
 * and can break lines. The decoder cuts off the padding and checks it, then gathers 6-bit values
 * and emits a byte whenever 8 bits are pending.
 */
#include "mail/mime/base64.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace brantic {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t kLineLength = 76;

// Appends the four characters of one group of up to three bytes.
void AppendGroup(const unsigned char* group, std::size_t count, std::string& output) {
  // Example: "M" (0x4D, count 1) gives 0x4D0000, whose top two 6-bit fields, 19 and 16, map to
  // "TQ", followed by "==".
  const std::uint32_t bits = (std::uint32_t{group[0]} << 16) |
                             (count > 1 ? std::uint32_t{group[1]} << 8 : 0) |
                             (count > 2 ? std::uint32_t{group[2]} : 0);
  output += kAlphabet[(bits >> 18) & 0x3F];
  output += kAlphabet[(bits >> 12) & 0x3F];
  output += count > 1 ? kAlphabet[(bits >> 6) & 0x3F] : '=';
  output += count > 2 ? kAlphabet[bits & 0x3F] : '=';
}

// Appends the groups of the bytes; after every `lineLength` characters (0: never) a CRLF.
void Encode(std::string_view bytes, std::size_t lineLength, std::string& output) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t column = 0;
  for (std::size_t pos = 0; pos < bytes.size(); pos += 3) {
    AppendGroup(data + pos, std::min<std::size_t>(3, bytes.size() - pos), output);
    column += 4;
    // Equality works because 76 is a multiple of 4, so one line holds exactly 19 groups.
    if (lineLength != 0 && column == lineLength) {
      output += "\r\n";
      column = 0;
    }
  }
  if (lineLength != 0 && column != 0) output += "\r\n";
}

int SymbolValue(char c) {
  const std::size_t index = kAlphabet.find(c);
  return index == std::string_view::npos ? -1 : static_cast<int>(index);
}

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string output;
  output.reserve((bytes.size() + 2) / 3 * 4);
  Encode(bytes, 0, output);
  return output;
}

void EncodeBase64Lines(std::string_view bytes, std::string& output) {
  const std::size_t characters = (bytes.size() + 2) / 3 * 4;
  output.reserve(output.size() + characters + (characters / kLineLength + 1) * 2);
  Encode(bytes, kLineLength, output);
}

bool Base64Decode(std::string_view text, std::string& output) {
  const std::size_t padding = text.find('=');
  const std::string_view symbols = text.substr(0, padding);
  if (padding != std::string_view::npos) {
    const std::string_view tail = text.substr(padding);
    if (tail.size() > 2 || tail.find_first_not_of('=') != std::string_view::npos) return false;
  }
  // One leftover symbol carries only 6 bits, which is too few for a byte.
  if (symbols.size() % 4 == 1) return false;
  std::string decoded;
  decoded.reserve(symbols.size() / 4 * 3 + 2);
  std::uint32_t bits = 0;
  int bitCount = 0;
  for (const char c : symbols) {
    const int value = SymbolValue(c);
    if (value < 0) return false;
    // Older bits shift out of the 32-bit value without harm, since at most 12 bits are pending.
    // For "TQ": 19, then 19<<6|16 = 1232, which is 12 bits, so 1232>>4 = 77, the byte "M".
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    bitCount += 6;
    if (bitCount >= 8) {
      bitCount -= 8;
      decoded += static_cast<char>((bits >> bitCount) & 0xFF);
    }
  }
  output = std::move(decoded);
  return true;
}

}  // namespace brantic
