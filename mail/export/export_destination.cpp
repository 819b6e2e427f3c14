#include "mail/export/export_destination.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "mail/export/unique_output_path.h"
#include "mail/helpers/folder_helpers.h"
#include "services/raw_syscalls.h"

namespace fs = std::filesystem;
using platform::UniqueFd;

namespace {

constexpr int kNewFileFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
constexpr mode_t kFileMode = 0666;
constexpr mode_t kFolderMode = 0777;

int OpenFolderNoFollow(int parentFd, const char* name) {
  return ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Writes all bytes into the new or truncated file and closes it.
bool WriteAndClose(UniqueFd file, std::string_view bytes) {
  const bool written = services::raw::WriteAll(file.Get(), bytes.data(), bytes.size());
  return ::close(file.Release()) == 0 && written;
}

// Opens an existing regular file of that name for replacing; an invalid descriptor when the
// name is free, or holds a link, a folder or anything else but a regular file.
UniqueFd OpenRegularForReplace(int folderFd, const char* name) {
  UniqueFd file(::openat(folderFd, name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info{};
  if (!file.IsOpen() || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      ::ftruncate(file.Get(), 0) != 0) {
    return UniqueFd();
  }
  return file;
}

}  // namespace

ExportDestination::ExportDestination(fs::path root, std::string reservedName)
    : root_(std::move(root)), reservedName_(std::move(reservedName)) {
  EnsureDirectory(root_);
  rootFd_.Reset(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

int ExportDestination::OpenFolder(const fs::path& relative) {
  if (relative.empty()) return rootFd_.Get();
  if (openFolder_.IsOpen() && relative == openRelative_) return openFolder_.Get();
  openFolder_.Reset();
  if (!rootFd_.IsOpen()) return -1;
  UniqueFd current(::dup(rootFd_.Get()));
  for (const fs::path& component : relative) {
    if (!current.IsOpen()) return -1;
    const char* name = component.c_str();
    if (::mkdirat(current.Get(), name, kFolderMode) != 0 && errno != EEXIST) return -1;
    current = UniqueFd(OpenFolderNoFollow(current.Get(), name));
  }
  if (!current.IsOpen()) return -1;
  openRelative_ = relative;
  openFolder_ = std::move(current);
  return openFolder_.Get();
}

ExportDestination::WriteResult ExportDestination::WriteFile(const fs::path& relative,
                                                            const std::string& name,
                                                            bool overwrite, std::string_view bytes,
                                                            fs::path& path) {
  CreatedFile created = CreateFile(relative, name, overwrite, path);
  if (created.result == WriteResult::kFailed) return WriteResult::kFailed;
  return WriteAndClose(std::move(created.file), bytes) ? created.result : WriteResult::kFailed;
}

ExportDestination::CreatedFile ExportDestination::CreateFile(const fs::path& relative,
                                                             const std::string& name,
                                                             bool overwrite, fs::path& path) {
  const fs::path folder = relative.empty() ? root_ : root_ / relative;
  path = folder / name;
  const int folderFd = OpenFolder(relative);
  if (folderFd < 0) return {};
  if (!(relative.empty() && name == reservedName_)) {
    UniqueFd file(::openat(folderFd, name.c_str(), kNewFileFlags, kFileMode));
    if (!file.IsOpen() && errno == EEXIST && overwrite) {
      // Only a regular file is written over; a link, folder or other entry fails the write.
      file = OpenRegularForReplace(folderFd, name.c_str());
      if (!file.IsOpen()) return {};
    }
    if (file.IsOpen()) return {std::move(file), WriteResult::kWritten};
    if (errno != EEXIST) return {};
  }
  return CreateRenamed(folderFd, relative, name, path);
}

ExportDestination::CreatedFile ExportDestination::CreateRenamed(int folderFd,
                                                                const fs::path& relative,
                                                                const std::string& name,
                                                                fs::path& path) {
  std::string key = relative.native();
  key += '\0';
  key += name;
  uint64_t& next = nextNumbers_.try_emplace(std::move(key), 1).first->second;
  const fs::path folder = path.parent_path();
  // Each number is tried once: a folder holds finitely many names, so a free one comes.
  for (;; ++next) {
    const std::string candidate = NumberedName(name, next);
    path = folder / candidate;
    UniqueFd file(::openat(folderFd, candidate.c_str(), kNewFileFlags, kFileMode));
    if (file.IsOpen()) {
      ++next;
      return {std::move(file), WriteResult::kRenamed};
    }
    if (errno != EEXIST) return {};
  }
}

bool ExportDestination::ReplaceFile(const std::string& name, std::string_view bytes) {
  if (!rootFd_.IsOpen()) return false;
  const std::string temporary = "." + name + "." + std::to_string(::getpid()) + ".tmp";
  ::unlinkat(rootFd_.Get(), temporary.c_str(), 0);  // a leftover, or a link planted there
  UniqueFd file(::openat(rootFd_.Get(), temporary.c_str(), kNewFileFlags, kFileMode));
  if (!file.IsOpen()) return false;
  if (!WriteAndClose(std::move(file), bytes) ||
      ::renameat(rootFd_.Get(), temporary.c_str(), rootFd_.Get(), name.c_str()) != 0) {
    ::unlinkat(rootFd_.Get(), temporary.c_str(), 0);
    return false;
  }
  return true;
}
