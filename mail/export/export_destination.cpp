/*
 * Keeps an export's writes inside one destination folder. The constructor makes and opens the root
 * once and records why it cannot be used. OpenFolder walks a relative folder one component at a
 * time, using mkdirat and a no-follow openat from the parent's descriptor, and keeps the last
 * folder open. CreateFile picks a free name there, renaming clashes through a per-folder record of
 * given names and next numbers, and opens an AsideFile. WriteFile and ReplaceFile add the bytes
 * and the commit, and stale aside files are cleared the first time a folder is opened.
 */
#include "mail/export/export_destination.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "mail/export/unique_output_path.h"
#include "platform/last_error.h"

namespace fs = std::filesystem;
using platform::AsideFile;
using platform::LastError;
using platform::Placement;
using platform::UniqueFd;

namespace {

// The permissions asked for new folders; the process umask narrows them.
constexpr mode_t kFolderMode = 0777;

// O_NOFOLLOW fails when `name` is a symbolic link, so a link never redirects the walk; O_DIRECTORY
// fails on anything that is not a folder.
int OpenFolderNoFollow(int parentFd, const char* name) {
  return ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

ExportDestination::ExportDestination(fs::path root, std::string reservedName)
    : root_(std::move(root)), reservedName_(std::move(reservedName)) {
  // When the root cannot be made, the fault is kept for RootErrorText's wording and rootFd_ stays
  // closed, so every later open reports rootError_.
  rootFault_ = platform::MakeFolder(root_);
  if (rootFault_) {
    rootError_ = rootFault_.cause;
    return;
  }
  rootFd_.Reset(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Checks write and search access through the opened descriptor, so a read-only root is reported
  // here rather than at the first file.
  if (!rootFd_.IsOpen() || ::faccessat(rootFd_.Get(), ".", W_OK | X_OK, 0) != 0) {
    rootError_ = LastError();
    return;
  }
  platform::RemoveStaleAsideFiles(rootFd_.Get());
  cleanedFolders_.insert(std::string());
}

std::string ExportDestination::RootErrorText() const {
  if (rootFault_) return platform::FolderFaultText(rootFault_);
  if (!rootError_) return {};
  return "Cannot write to the destination folder " + root_.string() + ": " + rootError_.message() + ".";
}

int ExportDestination::OpenFolder(const fs::path& relative) {
  refusedFolder_.clear();
  if (relative.empty()) {
    // Sets errno so that the caller's LastError reads the root's failure, not a stale value.
    if (!rootFd_.IsOpen()) errno = rootError_.value();
    return rootFd_.Get();
  }
  // Consecutive files of the same folder reuse one descriptor without walking again.
  if (openFolder_.IsOpen() && relative == openRelative_) return openFolder_.Get();
  // The cached descriptor is closed before the walk, so a failed walk leaves no stale cache
  // behind.
  openFolder_.Reset();
  if (!rootFd_.IsOpen()) {
    errno = rootError_.value();
    return -1;
  }
  // A duplicate, so the walk can replace `current` at each step without closing rootFd_.
  UniqueFd current(::dup(rootFd_.Get()));
  fs::path reached = root_;
  for (const fs::path& component : relative) {
    // A failed no-follow open of the previous component (a link or a non-folder) ends the walk;
    // errno still holds that openat's error.
    if (!current.IsOpen()) return -1;
    const char* name = component.c_str();
    reached /= component;
    // An existing entry is accepted here; whether it really is a folder is decided by the
    // no-follow open below.
    if (::mkdirat(current.Get(), name, kFolderMode) != 0 && errno != EEXIST) {
      // errno is saved because assigning the path may allocate and change it.
      const int error = errno;
      refusedFolder_ = reached;
      errno = error;
      return -1;
    }
    current = UniqueFd(OpenFolderNoFollow(current.Get(), name));
  }
  if (!current.IsOpen()) return -1;
  openRelative_ = relative;
  openFolder_ = std::move(current);
  // insert(...).second is true only the first time this export reaches the folder, so its stale
  // aside files are removed once.
  if (cleanedFolders_.insert(relative.native()).second) platform::RemoveStaleAsideFiles(openFolder_.Get());
  return openFolder_.Get();
}

bool ExportDestination::CanTake(int folderFd, const FolderNames& names, const std::string& name,
                                bool overwrite) {
  // A name this export already handed out in this folder is never reused, even with overwrite.
  if (names.given.count(name) != 0) return false;
  struct stat info{};
  // A name that cannot be asked about counts as free; creating the file then tells why.
  if (::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return true;
  // An existing entry counts as free only under overwrite, and only when it is a regular file; a
  // link, a folder or a device counts as taken.
  return overwrite && S_ISREG(info.st_mode);
}

std::string ExportDestination::NextFreeName(int folderFd, FolderNames& names, const std::string& name,
                                            bool overwrite) {
  // A reference into the map, so the advance persists. For a name whose number 1 is taken and 2 is
  // free, this returns the form with 2 and stores 3 for the next clash.
  uint64_t& next = names.nextNumbers.try_emplace(name, 1).first->second;
  // Each number is tried once: a folder holds finitely many names, so a free one comes.
  for (;; ++next) {
    std::string candidate = NumberedName(name, next);
    if (CanTake(folderFd, names, candidate, overwrite)) {
      ++next;
      return candidate;
    }
  }
}

ExportDestination::CreatedFile ExportDestination::CreateFile(const fs::path& relative,
                                                             const std::string& name,
                                                             bool overwrite, fs::path& path) {
  const fs::path folder = relative.empty() ? root_ : root_ / relative;
  path = folder / name;
  CreatedFile created;
  const int folderFd = OpenFolder(relative);
  if (folderFd < 0) {
    created.error = LastError();
    created.failedFolder = refusedFolder_;
    return created;
  }
  FolderNames& names = folderNames_[relative.native()];
  std::string chosen = name;
  // The reserved name in the root is always renamed, so no attachment lands on that path.
  const bool reserved = relative.empty() && name == reservedName_;
  const bool givenBefore = names.given.count(name) != 0;
  const bool renamed = reserved || !CanTake(folderFd, names, name, overwrite);
  // Under overwrite, a clash that is neither the reserved name nor an earlier name of this export
  // means the entry is not a regular file; the file then fails instead of being renamed.
  if (renamed && overwrite && !reserved && !givenBefore) {
    // Overwrite replaces files only: a link or a folder of that name fails the file.
    created.error = std::make_error_code(std::errc::file_exists);
    return created;
  }
  if (renamed) {
    chosen = NextFreeName(folderFd, names, name, overwrite);
    path = folder / chosen;
  }
  // The final name is not touched yet: the data goes under an aside name, and the placement
  // applies at commit.
  created.file = AsideFile::Create(folderFd, chosen, overwrite ? Placement::kReplace : Placement::kKeepExisting,
                                   created.error);
  if (created.error) return created;
  // Recorded only after the create succeeds, so a failed create does not use up the name.
  names.given.insert(std::move(chosen));
  created.result = renamed ? WriteResult::kRenamed : WriteResult::kWritten;
  return created;
}

ExportDestination::WriteResult ExportDestination::WriteFile(const fs::path& relative,
                                                            const std::string& name,
                                                            bool overwrite, std::string_view bytes,
                                                            fs::path& path, std::error_code* error) {
  CreatedFile created = CreateFile(relative, name, overwrite, path);
  std::error_code status = created.error;
  // Each step runs only after the previous one succeeded, so the first error is the one reported.
  if (!status) status = created.file.Write(bytes);
  if (!status) status = created.file.Commit();
  if (error != nullptr) *error = status;
  return status ? WriteResult::kFailed : created.result;
}

AsideFile ExportDestination::CreateReplacing(const std::string& name, std::error_code& error) {
  if (!rootFd_.IsOpen()) {
    error = rootError_;
    return {};
  }
  // Bypasses CreateFile's naming, so neither the given-names record nor reservedName_ applies
  // here.
  return AsideFile::Create(rootFd_.Get(), name, Placement::kReplace, error);
}

std::error_code ExportDestination::ReplaceFile(const std::string& name, std::string_view bytes) {
  std::error_code error;
  AsideFile file = CreateReplacing(name, error);
  if (!error) error = file.Write(bytes);
  if (!error) error = file.Commit();
  return error;
}
