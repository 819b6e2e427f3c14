#include "platform/output_folder.h"

#include <system_error>

namespace platform {

std::string NotAFolderText(const std::filesystem::path& folder) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(folder, error);
  if (error || !std::filesystem::exists(status) || std::filesystem::is_directory(status)) return {};
  return folder.string() + " is not a folder.";
}

}  // namespace platform
