// libFuzzer target for the MIME header builders: header folding, encoded words, MIME
// parameters and quoted strings. Every folded header keeps its lines within 998 bytes and
// breaks them only as "CRLF blank"; encoded and parameter texts are 7-bit without CR or LF.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "mail/mime/header_encoding.h"
#include "mail/mime/header_folding.h"

namespace {

void CheckFolded(const std::string& header) {
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (header[i] == '\n') __builtin_trap();
    if (header[i] == '\r') {
      if (i + 2 >= header.size() || header[i + 1] != '\n' || header[i + 2] != ' ') __builtin_trap();
      lineStart = i + 2;
      ++i;
      continue;
    }
    if (i + 1 - lineStart > brantic::kMaxHeaderLineBytes) __builtin_trap();
  }
}

void CheckSevenBitLine(const std::string& text) {
  for (const char c : text) {
    if (c == '\r' || c == '\n' || static_cast<unsigned char>(c) >= 0x80) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  std::string name = input.ConsumeRandomLengthString(80);
  for (char& c : name) c = static_cast<char>(0x20 + static_cast<unsigned char>(c) % 0x5F);  // callers pass ASCII names
  const std::string value = input.ConsumeRandomLengthString(4000);
  const std::size_t column = input.ConsumeIntegralInRange<std::size_t>(0, 1100);
  const std::string rest = input.ConsumeRemainingBytesAsString();

  CheckFolded(brantic::FormatHeader(name, value));
  const std::string encoded = brantic::EncodeHeaderText(value);
  CheckSevenBitLine(encoded);
  CheckFolded(brantic::FormatHeader(name, encoded));
  CheckSevenBitLine(brantic::FormatMimeParameter(name, value));
  brantic::QuoteString(rest);

  std::string line(column, 'x');
  std::size_t at = column;
  brantic::AppendFoldedToken(line, at, rest);
  if (column < brantic::kMaxHeaderLineBytes && at > brantic::kMaxHeaderLineBytes) __builtin_trap();
  return 0;
}
