/*
 * Keeps the log file on disk. RotateLogIfLarge moves an oversized file to its .1 name.
 * AppendToLogFile opens, writes and closes the file on each call, so no descriptor is held between
 * lines.
 */
#include "services/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <system_error>

#include "platform/unique_fd.h"
#include "services/log_line.h"
#include "services/raw_syscalls.h"

namespace services {
namespace fs = std::filesystem;

bool NeedsRotation(std::uintmax_t fileSize) { return fileSize > kLogRotationThreshold; }

fs::path RotatedLogPath(const fs::path& logPath) {
  fs::path rotated = logPath;
  rotated += kLogRotationSuffix;
  return rotated;
}

void RotateLogIfLarge(const fs::path& logPath) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(logPath, error);
  // A missing file makes file_size fail, and it is left alone. A file of exactly 1048576 bytes is
  // not rotated.
  if (error || !NeedsRotation(size)) return;
  fs::rename(logPath, RotatedLogPath(logPath), error);
}

bool AppendToLogFile(const char* logPath, const char* bytes, std::size_t size) {
  const platform::UniqueFd fd(::open(logPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
  if (!fd.IsOpen()) return false;
  struct stat info{};
  if (::fstat(fd.Get(), &info) == 0 && info.st_size == 0 &&
      !raw::WriteAll(fd.Get(), kUtf8Bom, kUtf8BomSize)) {
    return false;
  }
  return raw::WriteAll(fd.Get(), bytes, size);
}

}  // namespace services
