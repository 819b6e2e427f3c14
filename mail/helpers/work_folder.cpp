#include "mail/helpers/work_folder.h"

#include <unistd.h>

#include <charconv>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/process_liveness.h"
#include "platform/user_folders.h"

namespace fs = std::filesystem;

namespace {

// "<private temporary folder>/Quillfen"; empty when there is no usable private folder.
fs::path WorkFoldersRoot() {
  std::error_code error;
  const fs::path privateFolder = platform::PrivateTempFolder(error);
  return privateFolder.empty() ? fs::path() : privateFolder / "Quillfen";
}

// The process id a work folder's name gives; 0 for any other name.
pid_t OwnerOf(std::string_view name) {
  pid_t pid = 0;
  const char* end = name.data() + name.size();
  const auto [stop, error] = std::from_chars(name.data(), end, pid);
  return error == std::errc() && stop == end && pid > 0 ? pid : 0;
}

}  // namespace

fs::path GetWorkTempFolder() {
  const fs::path root = WorkFoldersRoot();
  if (root.empty()) return {};
  fs::path folder = root / std::to_string(::getpid()) / "";
  std::error_code error;
  fs::create_directories(folder, error);
  return folder;
}

std::size_t RemoveWorkFoldersOfEndedProcesses() {
  return platform::RemoveFoldersOfEndedProcesses(WorkFoldersRoot(), OwnerOf);
}

fs::path GetModuleFolder() { return platform::ExecutableFolder(); }
