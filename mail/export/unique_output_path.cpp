#include "mail/export/unique_output_path.h"

#include <string>
#include <system_error>

#include "platform/text.h"

namespace fs = std::filesystem;

namespace {

bool IsTaken(const fs::path& candidate) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(candidate, error);
  return !error && fs::exists(status);
}

// Where the extension starts for renaming: the last dot, except for "." and "..", names
// whose only dot is the first character, and names without a dot.
std::size_t ExtensionStart(std::wstring_view name) {
  const std::size_t dot = name.rfind(L'.');
  if (dot == std::wstring_view::npos || dot == 0 || name == L"..") return name.size();
  return dot;
}

fs::path Join(const fs::path& folder, std::wstring_view name) {
  return folder / platform::WideToUtf8(name);
}

}  // namespace

std::optional<fs::path> MakeUniqueOutputPath(const fs::path& folder, std::wstring_view name,
                                             bool overwrite, bool& renamed, const fs::path& reserved) {
  renamed = false;
  fs::path candidate = Join(folder, name);
  if (candidate != reserved && (overwrite || !IsTaken(candidate))) return candidate;

  const std::size_t extensionStart = ExtensionStart(name);
  const std::wstring_view stem = name.substr(0, extensionStart);
  const std::wstring_view extension = name.substr(extensionStart);
  for (int number = 1; number <= kMaxRenameNumber; ++number) {
    candidate = Join(folder, std::wstring(stem) + L'_' + std::to_wstring(number) + std::wstring(extension));
    if (!IsTaken(candidate) && candidate != reserved) {
      renamed = true;
      return candidate;
    }
  }
  return std::nullopt;
}
