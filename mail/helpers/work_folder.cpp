#include "mail/helpers/work_folder.h"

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

// The owner a work folder's name gives, "<pid>-<start time>" or the older "<pid>"; pid 0 for
// any other name.
platform::ProcessOwner OwnerOf(std::string_view name) { return platform::OwnerOfTag(name); }

}  // namespace

fs::path GetWorkTempFolder() {
  const fs::path root = WorkFoldersRoot();
  if (root.empty()) return {};
  fs::path folder = root / platform::OwnProcessTag() / "";
  std::error_code error;
  fs::create_directories(folder, error);
  return folder;
}

std::size_t RemoveWorkFoldersOfEndedProcesses() {
  return platform::RemoveFoldersOfEndedProcesses(WorkFoldersRoot(), OwnerOf);
}

fs::path GetModuleFolder() { return platform::ExecutableFolder(); }
