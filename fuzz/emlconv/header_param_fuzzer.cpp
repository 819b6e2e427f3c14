// Fuzzes the header-parameter readers: the text before the first NUL is a header value, the
// rest a parameter name.
#include <cstdint>
#include <string_view>

#include "emlconv/byte_text.h"
#include "emlconv/content_header_repair.h"
#include "emlconv/tolerant_headers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string_view value = input.substr(0, nul);
  const std::string_view name = nul == std::string_view::npos ? std::string_view("filename") : input.substr(nul + 1);
  if (!quillfen::IsValidUtf8(quillfen::GetHeaderParam(value, name))) __builtin_trap();
  quillfen::MediaTypeOf(value);
  quillfen::RepairContentHeader("Content-Type", value, quillfen::RebuildMode::kRepair);
  quillfen::RepairContentHeader("Content-Disposition", value, quillfen::RebuildMode::kStrip);
  return 0;
}
