// Fuzzes the transfer decoders, the encoded-word decoders and the charset conversion; the
// first line of the input is the charset label.
#include <cstdint>
#include <string_view>

#include "emlconv/byte_text.h"
#include "emlconv/charsets.h"
#include "emlconv/encoded_words.h"
#include "emlconv/transfer_decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t lf = input.find('\n');
  // Without a line feed, the label is empty and the whole input is the text.
  const std::string_view label = lf == std::string_view::npos ? std::string_view() : input.substr(0, lf);
  const std::string_view text = lf == std::string_view::npos ? input : input.substr(lf + 1);
  // Encoding then decoding must give the input back exactly.
  if (quillfen::Base64Decode(quillfen::Base64Encode(text)) != text) __builtin_trap();
  // Run only to catch crashes; the result is not checked.
  quillfen::QuotedPrintableDecode(text);
  quillfen::PercentDecode(text);
  if (!quillfen::IsValidUtf8(quillfen::CharsetToUtf8(text, label))) __builtin_trap();
  // The label serves as both the encoding name and the charset.
  if (!quillfen::IsValidUtf8(quillfen::DecodeTransferBody(text, label, label))) __builtin_trap();
  if (!quillfen::IsValidUtf8(quillfen::DecodeEncodedWords(text))) __builtin_trap();
  if (!quillfen::IsValidUtf8(quillfen::DecodeHeaderWords(text))) __builtin_trap();
  return 0;
}
