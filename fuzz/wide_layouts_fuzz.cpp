// libFuzzer target for the fitting of a wide page's fixed widths before the PDF converter reads
// it: a fitted page fits, and only numbers and units change (and a height may become a min-height).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mail/helpers/wide_layouts.h"

namespace {

bool IsLengthByte(char c) { return (c >= '0' && c <= '9') || c == '.' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The text without its letters, digits, dots and hyphens: what fitting never changes.
std::string Frame(std::string_view text) {
  std::string frame;
  for (const char c : text) {
    if (!IsLengthByte(c) && c != '-') frame += c;
  }
  return frame;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view html(reinterpret_cast<const char*>(data), size);
  std::string fitted;
  if (!FitWideLayout(html, fitted)) return 0;
  std::string again;
  if (FitWideLayout(fitted, again)) __builtin_trap();
  if (Frame(fitted) != Frame(html)) __builtin_trap();
  return 0;
}
