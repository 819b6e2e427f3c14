// libFuzzer target for the copy of a page without remote references that the PDF converter
// reads: once made, the copy has none left to replace.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mail/helpers/remote_references.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view html(reinterpret_cast<const char*>(data), size);
  std::string offline;
  if (!RemoveRemoteReferences(html, offline)) return 0;
  std::string again;
  if (RemoveRemoteReferences(offline, again)) __builtin_trap();
  return 0;
}
