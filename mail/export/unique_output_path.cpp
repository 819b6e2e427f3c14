#include "mail/export/unique_output_path.h"

#include "mail/export/export_names.h"
#include "platform/text.h"

namespace {

// Where the extension starts for renaming: the last dot, except for "." and "..", names
// whose only dot is the first character, and names without a dot.
std::size_t ExtensionStart(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name == "..") return name.size();
  return dot;
}

}  // namespace

std::string NumberedName(std::string_view name, uint64_t number) {
  const std::size_t extensionStart = ExtensionStart(name);
  const std::string_view extension = name.substr(extensionStart);
  const std::string suffix = "_" + std::to_string(number);
  std::string_view stem = name.substr(0, extensionStart);
  const std::size_t room = suffix.size() + extension.size();
  if (stem.size() + room > kMaxFileNameBytes && room < kMaxFileNameBytes)
    stem = platform::CutUtf8ToBytes(stem, kMaxFileNameBytes - room);
  std::string numbered(stem);
  numbered += suffix;
  numbered += extension;
  return numbered;
}
