/*
 * Names files in the private runtime folder; an empty path means that folder is unavailable.
 */
#include "shell/app/runtime_files.h"

#include "platform/user_folders.h"

std::filesystem::path RuntimeFile(const char* name) {
  std::error_code error;
  const std::filesystem::path folder = platform::PrivateTempFolder(error);
  return folder.empty() ? std::filesystem::path() : folder / name;
}
