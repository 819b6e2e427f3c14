#include "mail/helpers/work_folder.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string>
#include <system_error>

#include "mail/helpers/folder_helpers.h"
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
pid_t OwnerOf(const std::string& name) {
  pid_t pid = 0;
  const char* end = name.data() + name.size();
  const auto [stop, error] = std::from_chars(name.data(), end, pid);
  return error == std::errc() && stop == end && pid > 0 ? pid : 0;
}

bool ProcessIsGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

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
  const fs::path root = WorkFoldersRoot();
  if (root.empty()) return 0;
  std::error_code error;
  std::size_t removed = 0;
  for (fs::directory_iterator entry(root, error), end; !error && entry != end; entry.increment(error)) {
    const pid_t owner = OwnerOf(entry->path().filename().string());
    if (owner == 0 || owner == ::getpid() || !ProcessIsGone(owner)) continue;
    std::error_code typeError;
    if (entry->symlink_status(typeError).type() != fs::file_type::directory) continue;
    DeleteDirectoryTree(entry->path());
    ++removed;
  }
  return removed;
}

fs::path GetModuleFolder() { return platform::ExecutableFolder(); }
