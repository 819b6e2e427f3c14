#include "platform/locked_file_update.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/aside_file.h"
#include "platform/last_error.h"
#include "platform/unique_fd.h"

namespace platform {
namespace fs = std::filesystem;
namespace {


fs::path FolderOf(const fs::path& file) {
  return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

std::error_code ReadAll(int fd, std::string& content) {
  content.clear();
  char buffer[16384];
  while (true) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count == 0) return {};
    if (count < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    content.append(buffer, static_cast<std::size_t>(count));
  }
}

std::error_code LockExclusively(int fd) {
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return LastError();
  }
  return {};
}

// Opens and locks the file that the path names now. Another writer may have renamed a new
// file into place while this one waited for the lock; then the lock is taken again on it.
std::error_code OpenLocked(const fs::path& file, UniqueFd& locked) {
  while (true) {
    UniqueFd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!fd.IsOpen()) return LastError();
    if (const auto error = LockExclusively(fd.Get())) return error;
    struct stat opened{};
    struct stat current{};
    if (::fstat(fd.Get(), &opened) != 0) return LastError();
    if (::stat(file.c_str(), &current) == 0 && current.st_dev == opened.st_dev &&
        current.st_ino == opened.st_ino) {
      locked = std::move(fd);
      return {};
    }
  }
}

// Writes content to a new file beside target, flushes it and renames it over target.
std::error_code ReplaceFile(const fs::path& target, const std::string& content) {
  std::error_code error;
  AsideFile file = AsideFile::Create(target, Placement::kReplace, error, 0600);
  if (error) return error;
  if ((error = file.Write(content))) return error;
  file.SyncOnCommit();
  return file.Commit();
}

}  // namespace

std::error_code ReadWholeFile(const fs::path& file, std::string& content) {
  content.clear();
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.IsOpen()) return errno == ENOENT ? std::error_code() : LastError();
  return ReadAll(fd.Get(), content);
}

std::error_code UpdateFileLocked(const fs::path& file,
                                 const std::function<std::optional<std::string>(const std::string&)>& change) {
  std::error_code error;
  fs::create_directories(FolderOf(file), error);
  if (error) return error;
  UniqueFd locked;
  if ((error = OpenLocked(file, locked))) return error;
  std::string content;
  if ((error = ReadAll(locked.Get(), content))) return error;
  const std::optional<std::string> replacement = change(content);
  if (!replacement) return {};
  return ReplaceFile(file, *replacement);
}

}  // namespace platform
