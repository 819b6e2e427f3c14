/*
 * Answers its questions from the file system, sysconf, the affinity mask and /proc, returning 0 or
 * 1 when a query fails.
 */
#include "platform/system_queries.h"

#include <sched.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/regular_file.h"

namespace platform {

std::uint64_t GetFileSizeOfPath(const std::filesystem::path& path) {
  const std::optional<RegularFile> file = OpenRegularFile(path);
  // A missing, unreadable or non-regular file gives 0.
  return file ? file->size : 0;
}

unsigned GetProcessorCount() {
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1;
}

unsigned GetUsableProcessorCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // If the affinity cannot be read, the count of online processors is used.
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return GetProcessorCount();
  const int count = CPU_COUNT(&set);
  return count > 0 ? static_cast<unsigned>(count) : 1;
}

std::uint64_t GetResidentBytes(pid_t pid) {
  // statm: total and resident pages, first.
  std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
  std::uint64_t total = 0;
  std::uint64_t resident = 0;
  if (!(statm >> total >> resident)) return 0;
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  // statm counts pages, so resident is multiplied by the page size, with 4096 used when sysconf
  // gives none.
  return resident * static_cast<std::uint64_t>(pageSize > 0 ? pageSize : 4096);
}

}  // namespace platform
