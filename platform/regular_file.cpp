/*
 * Opens a path read-only and non-blocking, then uses fstat on the open descriptor and returns the
 * descriptor with its size only when it is a regular file.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

std::optional<RegularFile> OpenRegularFile(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat status {};
  if (!fd.IsOpen() || ::fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return RegularFile{std::move(fd), static_cast<std::uint64_t>(status.st_size)};
}

}  // namespace platform
