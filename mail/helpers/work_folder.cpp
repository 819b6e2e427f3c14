#include "mail/helpers/work_folder.h"

#include <unistd.h>

#include <string>
#include <system_error>

#include "platform/user_folders.h"

namespace fs = std::filesystem;

fs::path GetWorkTempFolder() {
  std::error_code error;
  const fs::path privateFolder = platform::PrivateTempFolder(error);
  if (privateFolder.empty()) return {};
  fs::path folder = privateFolder / "Quillfen" / std::to_string(::getpid()) / "";
  fs::create_directories(folder, error);
  return folder;
}

fs::path GetModuleFolder() { return platform::ExecutableFolder(); }
