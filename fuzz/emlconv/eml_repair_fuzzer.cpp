// Fuzzes the repair and strip rebuilds and the library road behind them.
#include <cstdint>
#include <string>
#include <string_view>

#include "emlconv/eml_reading.h"
#include "emlconv/eml_rebuild.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string repaired;
  std::string stripped;
  quillfen::RepairEml(text, repaired);
  quillfen::StripEml(text, stripped);
  quillfen::EmlContent content;
  if (quillfen::ReadEmlText(text, content) == text.empty()) __builtin_trap();
  return 0;
}
