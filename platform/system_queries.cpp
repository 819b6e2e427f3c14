#include "platform/system_queries.h"

#include <sched.h>
#include <unistd.h>

#include "platform/regular_file.h"

namespace platform {

std::uint64_t GetFileSizeOfPath(const std::filesystem::path& path) {
  const std::optional<RegularFile> file = OpenRegularFile(path);
  return file ? file->size : 0;
}

unsigned GetProcessorCount() {
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1;
}

unsigned GetUsableProcessorCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return GetProcessorCount();
  const int count = CPU_COUNT(&set);
  return count > 0 ? static_cast<unsigned>(count) : 1;
}

}  // namespace platform
