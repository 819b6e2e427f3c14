// libFuzzer target for the styles let wrap in a page before the PDF converter reads it: once
// rewritten, a page has no value left to rewrite, so a second pass at most puts the sheet in
// front of it once more.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mail/helpers/wrapping_styles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view html(reinterpret_cast<const char*>(data), size);
  std::string wrapped;
  if (!AllowWrapping(html, wrapped)) return 0;
  std::string again;
  if (!AllowWrapping(wrapped, again)) return 0;
  const std::size_t sheet = again.find(kWrappingSheet);
  if (sheet == std::string::npos || again.size() != wrapped.size() + kWrappingSheet.size()) __builtin_trap();
  if (again.erase(sheet, kWrappingSheet.size()) != wrapped) __builtin_trap();
  return 0;
}
