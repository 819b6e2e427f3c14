#include "mail/helpers/work_folder.h"

#include <string>
#include <string_view>
#include <system_error>

#include "platform/process_liveness.h"
#include "platform/user_folders.h"

namespace fs = std::filesystem;

namespace {

// "<private temporary folder>/Quillfen"; empty, with `error` set, when there is no usable
// private folder.
fs::path WorkFoldersRoot(std::error_code& error) {
  const fs::path privateFolder = platform::PrivateTempFolder(error);
  return privateFolder.empty() ? fs::path() : privateFolder / "Quillfen";
}

// The owner a work folder's name gives, "<pid>-<start time>" or the older "<pid>"; pid 0 for
// any other name.
platform::ProcessOwner OwnerOf(std::string_view name) { return platform::OwnerOfTag(name); }

}  // namespace

fs::path GetWorkTempFolder(platform::FolderFault& fault) {
  std::error_code error;
  const fs::path root = WorkFoldersRoot(error);
  if (root.empty()) {
    fault = {platform::PrivateTempFolderPath(), error ? error : std::make_error_code(std::errc::permission_denied)};
    return {};
  }
  fs::path folder = root / platform::OwnProcessTag() / "";
  fault = platform::MakeFolder(folder);
  return fault ? fs::path() : folder;
}

fs::path MakeWorkFolder(const fs::path& name, platform::FolderFault& fault) {
  const fs::path work = GetWorkTempFolder(fault);
  if (fault) return {};
  fs::path folder = work / name;
  fault = platform::MakeFolder(folder);
  return fault ? fs::path() : folder;
}

std::size_t RemoveWorkFoldersOfEndedProcesses() {
  std::error_code ignored;
  return platform::RemoveFoldersOfEndedProcesses(WorkFoldersRoot(ignored), OwnerOf);
}

fs::path GetModuleFolder() { return platform::ExecutableFolder(); }
