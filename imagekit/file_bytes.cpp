/*
 * Reads and writes whole files for the kit's readers and writers. OpenFileForSteps opens a regular
 * file as a stdio stream for readers that take it in pieces, refusing files over kMaxFileBytes.
 * ReadFileHead reads up to a byte limit from the start of a regular file, and ReadFileBytes
 * applies kMaxFileBytes as both a size check and that limit. WriteFileBytes writes through a
 * platform::AsideFile created with Placement::kReplace and then commits it. Failures come back as
 * text in `error`, with the strerror text when a system call failed.
 */
#include "imagekit/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/aside_file.h"
#include "platform/regular_file.h"
#include "platform/unique_fd.h"

namespace imagekit {
namespace {

// Opening a pipe would wait for a writer; a regular file reads the same without blocking.
constexpr int kReadOnlyWithoutWaiting = O_RDONLY | O_CLOEXEC | O_NONBLOCK;

std::string SystemError(const char* what, const std::filesystem::path& path) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

}  // namespace

// On failure the handle is null and `size` is left as it was; it is set only once the stream
// exists.
FileHandle OpenFileForSteps(const std::filesystem::path& path, std::uint64_t& size) {
  FileHandle file(nullptr, std::fclose);
  std::optional<platform::RegularFile> regular = platform::OpenRegularFile(path);
  if (!regular || regular->size > kMaxFileBytes) return file;
  file.reset(::fdopen(regular->fd.Get(), "rb"));
  if (file) {
    // fdopen hands the descriptor to the stream, which fclose closes, so the wrapper gives it up
    // rather than closing it as well.
    regular->fd.Release();
    size = regular->size;
  }
  return file;
}

bool ReadFileHead(const std::filesystem::path& path, std::uintmax_t maxBytes, std::vector<std::uint8_t>& bytes,
                  std::string& error) {
  platform::UniqueFd fd(::open(path.c_str(), kReadOnlyWithoutWaiting));
  if (!fd.IsOpen()) {
    error = SystemError("cannot open", path);
    return false;
  }
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    error = "not a regular file: " + path.string();
    return false;
  }
  // A file shorter than maxBytes is read whole; a longer one yields only its first maxBytes bytes.
  bytes.resize(static_cast<std::size_t>(std::min<std::uintmax_t>(info.st_size, maxBytes)));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::read(fd.Get(), bytes.data() + done, bytes.size() - done);
    // A read interrupted by a signal is retried rather than reported.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = SystemError("cannot read", path);
      return false;
    }
    // A file that shrank after fstat ends the loop early, and the resize below drops the unread
    // tail.
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  bytes.resize(done);
  return true;
}

bool ReadFileBytes(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes, std::string& error) {
  std::error_code status;
  const std::uintmax_t size = std::filesystem::file_size(path, status);
  // When file_size itself fails, no error is set here; ReadFileHead reports its own open or stat
  // failure.
  if (!status && size > kMaxFileBytes) {
    error = "file too large: " + path.string();
    return false;
  }
  return ReadFileHead(path, kMaxFileBytes, bytes, error);
}

bool WriteFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::string& error) {
  std::error_code status;
  platform::AsideFile file = platform::AsideFile::Create(path, platform::Placement::kReplace, status);
  if (status) {
    error = "cannot create " + path.string() + ": " + status.message();
    return false;
  }
  status = file.Write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  // Commit runs only after a successful write, and either failure is reported as "cannot write".
  if (!status) status = file.Commit();
  if (status) {
    error = "cannot write " + path.string() + ": " + status.message();
    return false;
  }
  return true;
}

}  // namespace imagekit
