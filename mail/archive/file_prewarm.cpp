/*
 * Reads the whole file once through a single 1 MiB buffer and reports the time this took in
 * milliseconds.
 */
#include "mail/archive/file_prewarm.h"

#include <fcntl.h>

#include <chrono>
#include <memory>
#include <new>

#include "platform/unique_fd.h"
#include "services/raw_syscalls.h"

namespace {

constexpr std::size_t kPrewarmBlockSize = 1048576;

}  // namespace

uint64_t PrewarmFile(const std::filesystem::path& path) {
  const auto start = std::chrono::steady_clock::now();
  const platform::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.IsOpen()) return 0;
  ::posix_fadvise(file.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kPrewarmBlockSize]);
  if (buffer) {
    // The bytes read are thrown away; a read error ends the loop just as the end of the file does.
    while (services::raw::Read(file.Get(), buffer.get(), kPrewarmBlockSize) > 0) {
    }
  }
  const auto elapsed = std::chrono::steady_clock::now() - start;
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}
