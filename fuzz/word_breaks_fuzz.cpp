// libFuzzer target for the break opportunities put into a page's long words: the page keeps
// every byte it had, gains only "<wbr>", and once broken has no word left to break.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mail/helpers/word_breaks.h"

namespace {

std::string WithoutBreaks(std::string_view html) {
  std::string out;
  for (std::size_t at = 0; at < html.size();) {
    if (html.compare(at, 5, "<wbr>") == 0) {
      at += 5;
    } else {
      out += html[at++];
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view html(reinterpret_cast<const char*>(data), size);
  std::string broken;
  if (!BreakLongWords(html, broken)) return 0;
  if (WithoutBreaks(broken) != WithoutBreaks(html)) __builtin_trap();
  std::string again;
  if (BreakLongWords(broken, again)) __builtin_trap();
  return 0;
}
