#include "services/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "services/log_line.h"

namespace services {
namespace fs = std::filesystem;
namespace {

bool WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

bool NeedsRotation(std::uintmax_t fileSize) { return fileSize > kLogRotationThreshold; }

fs::path RotatedLogPath(const fs::path& logPath) {
  fs::path rotated = logPath;
  rotated += kLogRotationSuffix;
  return rotated;
}

void RotateLogIfLarge(const fs::path& logPath) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(logPath, error);
  if (error || !NeedsRotation(size)) return;
  fs::rename(logPath, RotatedLogPath(logPath), error);
}

bool AppendToLogFile(const char* logPath, const char* bytes, std::size_t size) {
  const int fd = ::open(logPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  struct stat info{};
  bool ok = true;
  if (::fstat(fd, &info) == 0 && info.st_size == 0) ok = WriteAll(fd, kUtf8Bom, kUtf8BomSize);
  ok = ok && WriteAll(fd, bytes, size);
  ::close(fd);
  return ok;
}

}  // namespace services
