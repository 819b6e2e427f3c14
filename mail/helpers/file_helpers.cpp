/*
 * Reads and copies files through raw descriptors and writes through aside files, which replace the
 * target only on commit, so a failed copy or write leaves the old target. Errors from open and
 * read come back as errno in the generic category.
 */
#include "mail/helpers/file_helpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

#include "platform/aside_file.h"
#include "platform/unique_fd.h"
#include "services/raw_syscalls.h"

namespace fs = std::filesystem;
using platform::UniqueFd;

bool CopyFileReplace(const fs::path& source, const fs::path& target) { return !CopyFileAside(source, target); }

std::error_code CopyFileAside(const fs::path& source, const fs::path& target) {
  const UniqueFd input(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!input.IsOpen()) return std::error_code(errno, std::generic_category());
  std::error_code error;
  platform::AsideFile output = platform::AsideFile::Create(target, platform::Placement::kReplace, error);
  if (error) return error;
  std::string chunk(std::size_t{1} << 20, '\0');
  for (;;) {
    const ssize_t count = services::raw::Read(input.Get(), chunk.data(), chunk.size());
    // An early return never reaches Commit, so the target is not replaced.
    if (count < 0) return std::error_code(errno, std::generic_category());
    if (count == 0) break;
    if ((error = output.Write(std::string_view(chunk.data(), static_cast<std::size_t>(count))))) return error;
  }
  return output.Commit();
}

bool ReadFileBytes(const fs::path& path, std::string& output) {
  const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.IsOpen()) return false;
  std::string bytes;
  struct stat info{};
  // The size only sizes the reservation; the loop still reads to end of file, so a file that grows
  // or one that is not regular is read whole.
  if (::fstat(file.Get(), &info) == 0 && S_ISREG(info.st_mode)) {
    bytes.reserve(static_cast<std::size_t>(info.st_size));
  }
  char chunk[65536];
  for (;;) {
    const ssize_t count = services::raw::Read(file.Get(), chunk, sizeof chunk);
    if (count < 0) return false;
    if (count == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(count));
  }
  // Output is assigned only after a full read, so a failure leaves it unchanged.
  output = std::move(bytes);
  return true;
}

bool WriteFileBytes(const fs::path& path, std::string_view bytes) {
  return !platform::WriteFileAside(path, bytes);
}

bool CanReadFile(const fs::path& path) {
  // O_NONBLOCK keeps the open and the one-byte read from blocking on a FIFO or device; a folder
  // opens, but reading it fails.
  const UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!file.IsOpen()) return false;
  char byte;
  return services::raw::Read(file.Get(), &byte, 1) >= 0;
}

std::string CannotWriteText(const fs::path& path, const std::error_code& cause) {
  return "Cannot write " + path.string() + ": " + cause.message() + ".";
}

void RemoveQuietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}
