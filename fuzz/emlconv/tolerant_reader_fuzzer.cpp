// Fuzzes the tolerant reader: it must accept every non-empty text and store only UTF-8.
#include <cstdint>
#include <string_view>

#include "emlconv/byte_text.h"
#include "emlconv/tolerant_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  quillfen::TolerantMessage message;
  // True exactly for non-empty input.
  if (quillfen::TolerantParse(text, message) != !text.empty()) __builtin_trap();
  // From, subject, date and bodyHtml of the top message are checked, then each attachment name.
  for (const std::string_view field : {std::string_view(message.from), std::string_view(message.subject),
                                       std::string_view(message.date), std::string_view(message.bodyHtml)}) {
    if (!quillfen::IsValidUtf8(field)) __builtin_trap();
  }
  for (const auto& name : message.attachmentNames) {
    if (!quillfen::IsValidUtf8(name)) __builtin_trap();
  }
  return 0;
}
