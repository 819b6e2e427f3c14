/*
 * Writes a file so that it appears whole or not at all: the picture is encoded to bytes, written
 * to a new hidden file beside the target and renamed over it. The temporary name carries a random
 * suffix and is opened with O_EXCL, and it is retried only when that name exists already. On any
 * failure the temporary file is unlinked and the first error message is kept.
 */
#include "picture/picture_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>
#include <vector>

#include "picture/image_type.h"
#include "picture/webp_codec.h"
#include "platform/unique_fd.h"

namespace picture {
namespace {

// New names are tried only after EEXIST, up to this many times.
constexpr int kNameAttempts = 16;

std::string SystemError(const char* what, const std::filesystem::path& path) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

std::string RandomSuffix() {
  std::uint64_t value = 0;
  // A failed or short getrandom falls back to mixing the process id with a stack address.
  if (::getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
    value = static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ull ^ reinterpret_cast<std::uintptr_t>(&value);
  }
  // Sixteen hex digits and the terminating zero.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// Opens a new, hidden file beside the target; O_EXCL never reuses an existing name.
platform::UniqueFd CreateTemporaryBeside(const std::filesystem::path& target, std::filesystem::path& temporary,
                                         std::string& error) {
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    // For example, photo.jpg becomes .photo.jpg.<16 hex digits>.part in the same folder, which
    // keeps the rename within one file system.
    temporary = folder / ("." + target.filename().string() + "." + RandomSuffix() + ".part");
    platform::UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    // Any error other than an existing name stops the attempts at once.
    if (fd.IsOpen() || errno != EEXIST) {
      if (!fd.IsOpen()) error = SystemError("cannot create", target);
      return fd;
    }
  }
  error = "cannot create " + target.string() + ": no free temporary name";
  return platform::UniqueFd();
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    // An interrupted write is retried; a write of 0 bytes fails rather than looping forever.
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace

bool WriteWholeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::string& error) {
  std::filesystem::path temporary;
  platform::UniqueFd fd = CreateTemporaryBeside(path, temporary, error);
  if (!fd.IsOpen()) return false;
  bool written = WriteAll(fd.Get(), bytes);
  if (!written) error = SystemError("cannot write", path);
  // Release hands the descriptor over so that it is closed once; a failed close counts as a failed
  // write and does not overwrite an earlier message.
  if (::close(fd.Release()) != 0 && written) {
    written = false;
    error = SystemError("cannot write", path);
  }
  // The rename happens only after every byte is written and closed, and it replaces the target in
  // one step.
  if (written && ::rename(temporary.c_str(), path.c_str()) != 0) {
    written = false;
    error = SystemError("cannot write", path);
  }
  if (!written) ::unlink(temporary.c_str());
  return written;
}

bool SavePictureFile(CxImage& image, const std::filesystem::path& path, ImageFormat format, std::string& error) {
  std::vector<std::uint8_t> bytes;
  // WebP is encoded outside the kit; every other format goes through the kit's Encode.
  if (format == kFormatWebp) {
    if (!EncodeWebpBytes(image, bytes, error)) return false;
  } else if (!image.Encode(bytes, format)) {
    error = image.GetLastError();
    return false;
  }
  return WriteWholeFile(path, bytes, error);
}

}  // namespace picture
