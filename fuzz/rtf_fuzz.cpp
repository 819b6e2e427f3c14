// libFuzzer target for the RTF body reader: the input as a compressed RTF property, as the
// contents of one with a matching CRC (so that the expansion itself is reached), and as RTF
// read by every text mode.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mail/rtf/rtf_body.h"
#include "mail/rtf/rtf_decompressor.h"
#include "mail/rtf/rtf_deencapsulator.h"
#include "mail/rtf/rtf_plain_text.h"
#include "mail/rtf/rtf_text_walker.h"

namespace {

void AppendLittleEndian32(std::string& bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A compressed property whose contents are the input, with a raw size that lets it expand.
std::string AsCompressedContents(std::string_view input) {
  std::string property;
  AppendLittleEndian32(property, static_cast<std::uint32_t>(input.size() + 12));
  AppendLittleEndian32(property, static_cast<std::uint32_t>(input.size() * 9));
  AppendLittleEndian32(property, 0x75465A4C);
  AppendLittleEndian32(property, brantic::CompressedRtfCrc(input));
  property += input;
  return property;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  brantic::BodyFromCompressedRtf(input);
  brantic::BodyFromCompressedRtf(AsCompressedContents(input));
  brantic::RtfEncapsulation kind = brantic::RtfEncapsulation::kNone;
  brantic::DeencapsulateRtf(input, kind);
  brantic::CollectRtfText(input, brantic::RtfTextMode::kEncapsulatedHtml);
  brantic::CollectRtfText(input, brantic::RtfTextMode::kEncapsulatedText);
  brantic::RtfToPlainText(input);
  return 0;
}
