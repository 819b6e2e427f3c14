#include "platform/locked_file_update.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform {
namespace fs = std::filesystem;
namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

fs::path FolderOf(const fs::path& file) {
  return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

// Closes its descriptor when it goes away.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now and reports a failing close.
  std::error_code Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? std::error_code() : LastError();
  }

 private:
  int fd_;
};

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

std::error_code WriteAll(int fd, const std::string& content) {
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t count = ::write(fd, content.data() + done, content.size() - done);
    if (count < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    done += static_cast<std::size_t>(count);
  }
  return {};
}

std::error_code LockExclusively(int fd) {
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return LastError();
  }
  return {};
}

// Opens and locks the file that the path names now. Another writer may have renamed a new
// file into place while this one waited for the lock; then the lock is taken again on it.
std::error_code OpenLocked(const fs::path& file, FileDescriptor& locked) {
  while (true) {
    FileDescriptor fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!fd.valid()) return LastError();
    if (const auto error = LockExclusively(fd.get())) return error;
    struct stat opened{};
    struct stat current{};
    if (::fstat(fd.get(), &opened) != 0) return LastError();
    if (::stat(file.c_str(), &current) == 0 && current.st_dev == opened.st_dev &&
        current.st_ino == opened.st_ino) {
      locked = std::move(fd);
      return {};
    }
  }
}

// Writes content to a new file beside target, flushes it and renames it over target.
std::error_code ReplaceFile(const fs::path& target, const std::string& content) {
  std::string temporary = (FolderOf(target) / ("." + target.filename().string() + ".XXXXXX")).string();
  FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!fd.valid()) return LastError();
  std::error_code error = WriteAll(fd.get(), content);
  if (!error && ::fsync(fd.get()) != 0) error = LastError();
  if (const auto closeError = fd.Close(); !error) error = closeError;
  if (!error && ::rename(temporary.c_str(), target.c_str()) != 0) error = LastError();
  if (error) {
    ::unlink(temporary.c_str());
    return error;
  }
  FileDescriptor folder(::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.valid()) ::fsync(folder.get());
  return {};
}

}  // namespace

std::error_code ReadWholeFile(const fs::path& file, std::string& content) {
  content.clear();
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return errno == ENOENT ? std::error_code() : LastError();
  return ReadAll(fd.get(), content);
}

std::error_code UpdateFileLocked(const fs::path& file,
                                 const std::function<std::optional<std::string>(const std::string&)>& change) {
  std::error_code error;
  fs::create_directories(FolderOf(file), error);
  if (error) return error;
  FileDescriptor locked;
  if ((error = OpenLocked(file, locked))) return error;
  std::string content;
  if ((error = ReadAll(locked.get(), content))) return error;
  const std::optional<std::string> replacement = change(content);
  if (!replacement) return {};
  return ReplaceFile(file, *replacement);
}

}  // namespace platform
