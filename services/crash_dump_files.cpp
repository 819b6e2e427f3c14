/*
 * Names, creates, lists and deletes crash dump files named "crash-YYYYMMDD-hhmmss[-N].dmp" in the
 * dump folder, which is the log folder unless OverriddenFolder holds a test's folder. Code in
 * normal context (listing, deletion, MakeCrashDumpPath) looks up the folder on every call. The
 * crash path reads only the fixed PreparedDumpTarget, which PrepareCrashDumpFiles fills and
 * OverrideCrashDumpFolder refreshes, so CreateCrashDumpFile fails until PrepareCrashDumpFiles has
 * run. Listing and deletion share DumpFileEntries, which filters the folder by name and skips
 * directories.
 */
#include "services/crash_dump_files.h"

#include <fcntl.h>
#include <linux/limits.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <system_error>

#include "platform/never_destroyed.h"
#include "services/diagnostic_log.h"
#include "services/log_line.h"
#include "services/raw_syscalls.h"
#include "services/signal_safe_text.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDumpPrefix = "crash-";
constexpr std::string_view kDumpExtension = ".dmp";
// Same-second dumps are numbered "-2" up to this before giving up.
constexpr unsigned kMaxSameSecondDumps = 99;

// Fixed storage for the crash path, filled in normal context; never destroyed.
struct PreparedDumpTarget {
  // The trailing '/' lets CreateCrashDumpFile append the stem directly; folder[0] == '\0' is the
  // "not prepared" mark that makes CreateCrashDumpFile return -1.
  char folder[PATH_MAX] = {};  // with a trailing '/'; empty when there is none
  // Cached so the crash path can turn CLOCK_REALTIME into local time without a timezone lookup.
  long utcOffsetSeconds = 0;
};
// constinit zero-fills this at load time, so a signal handler that runs before preparation still
// finds an empty folder.
constinit PreparedDumpTarget prepared;

// The test's folder; empty means the log folder.
fs::path& OverriddenFolder() {
  static platform::NeverDestroyed<fs::path> folder;
  return *folder;
}

// "crash-YYYYMMDD-hhmmss" for a local time.
void AppendDumpStem(services::SignalSafeText<PATH_MAX>& text, const services::LogTime& time) {
  text.Append(kDumpPrefix);
  text.AppendDecimal(time.year, 4).AppendDecimal(time.month, 2);
  text.AppendDecimal(time.day, 2).Append("-");
  text.AppendDecimal(time.hour, 2).AppendDecimal(time.minute, 2);
  text.AppendDecimal(time.second, 2);
}

bool IsDumpFileName(const std::string& name) {
  return name.size() >= kDumpPrefix.size() + kDumpExtension.size() &&
         name.starts_with(kDumpPrefix) && name.ends_with(kDumpExtension);
}

// The dump files (not folders) of the dump folder.
std::vector<fs::directory_entry> DumpFileEntries() {
  std::vector<fs::directory_entry> entries;
  const fs::path folder = GetCrashDumpFolder();
  if (folder.empty()) return entries;
  std::error_code error;
  // Iteration stops at the first error, including a folder that cannot be opened, and returns
  // whatever was gathered so far.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code typeError;
    // An entry whose type cannot be read is left out rather than guessed to be a file.
    if (IsDumpFileName(it->path().filename().string()) && !it->is_directory(typeError) &&
        !typeError) {
      entries.push_back(*it);
    }
  }
  return entries;
}

}  // namespace

fs::path GetCrashDumpFolder() {
  const fs::path& overridden = OverriddenFolder();
  return overridden.empty() ? GetLogFolder() : overridden;
}

fs::path MakeCrashDumpPath() {
  const fs::path folder = GetCrashDumpFolder();
  // Without a log folder there is nowhere to put a dump, and callers get an empty path.
  if (folder.empty()) return {};
  services::SignalSafeText<PATH_MAX> name;
  // Unlike CreateCrashDumpFile, this adds no "-N" suffix, so it can name a file that already
  // exists.
  AppendDumpStem(name, services::LocalLogTimeNow());
  name.Append(kDumpExtension);
  return folder / std::string(name.view());
}

std::vector<fs::path> ListCrashDumps() {
  struct Dated {
    fs::file_time_type time;
    fs::path path;
  };
  std::vector<Dated> dumps;
  for (const fs::directory_entry& entry : DumpFileEntries()) {
    std::error_code error;
    const fs::file_time_type time = entry.last_write_time(error);
    // A dump whose time cannot be read gets the earliest possible time and so sorts last.
    dumps.push_back({error ? fs::file_time_type::min() : time, entry.path()});
  }
  std::sort(dumps.begin(), dumps.end(), [](const Dated& a, const Dated& b) {
    // Equal times fall back to the path in descending order, so ties always come out in the same
    // order.
    return a.time != b.time ? a.time > b.time : a.path > b.path;
  });
  std::vector<fs::path> paths;
  for (Dated& dump : dumps) paths.push_back(std::move(dump.path));
  return paths;
}

fs::path NewestCrashDump() {
  std::vector<fs::path> dumps = ListCrashDumps();
  return dumps.empty() ? fs::path() : dumps.front();
}

bool HasCrashDump() { return !NewestCrashDump().empty(); }

void DeleteCrashDumps() {
  for (const fs::directory_entry& entry : DumpFileEntries()) {
    std::error_code ignored;
    // A file removed by someone else between listing and removal just fails here, and the loop
    // goes on.
    fs::remove(entry.path(), ignored);
  }
}

namespace services {

void OverrideCrashDumpFolder(const fs::path& folder) {
  OverriddenFolder() = folder;
  // Refreshes the prepared copy at once; otherwise the crash path would still write to the old
  // folder.
  PrepareCrashDumpFiles();
}

void PrepareCrashDumpFiles() {
  // Cleared first so that an unusable folder leaves no stale path from an earlier call.
  prepared.folder[0] = '\0';
  prepared.utcOffsetSeconds = LocalUtcOffsetSeconds();
  const std::string folder = GetCrashDumpFolder().string();
  // Room for the separator and the longest file name ("crash-...-99.dmp").
  if (folder.empty() || folder.size() + 1 + 32 >= sizeof prepared.folder) return;
  std::memcpy(prepared.folder, folder.data(), folder.size());
  std::size_t length = folder.size();
  // Example: "/tmp/logs" has length 9, so '/' goes to index 9 and the terminator to index 10.
  // length is at least 1 here, because empty folders returned above.
  if (prepared.folder[length - 1] != '/') prepared.folder[length++] = '/';
  prepared.folder[length] = '\0';
}

int CreateCrashDumpFile(char* path, std::size_t capacity) {
  if (prepared.folder[0] == '\0') return -1;
  timespec now{};
  // clock_gettime plus the cached offset avoids localtime, which is not async-signal-safe.
  clock_gettime(CLOCK_REALTIME, &now);
  const LogTime time =
      LogTimeFromEpochSeconds(static_cast<std::int64_t>(now.tv_sec) + prepared.utcOffsetSeconds);
  // Number 1 takes the plain name; 2 to 99 add "-2" to "-99". With O_EXCL, a name that is already
  // taken fails with EEXIST and the next number is tried.
  for (unsigned number = 1; number <= kMaxSameSecondDumps; ++number) {
    SignalSafeText<PATH_MAX> candidate;
    candidate.Append(prepared.folder);
    AppendDumpStem(candidate, time);
    if (number > 1) candidate.Append("-").AppendDecimal(number);
    candidate.Append(kDumpExtension);
    // The copy below includes the terminator, so the path needs size + 1 bytes of capacity.
    if (candidate.size() >= capacity) return -1;
    // 0600 leaves the dump readable and writable only by its owner.
    const int fd = raw::Open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) {
      std::memcpy(path, candidate.c_str(), candidate.size() + 1);
      return fd;
    }
    // Any error other than a taken name, such as a missing folder or lack of permission, would
    // repeat for every number, so the loop stops.
    if (errno != EEXIST) return -1;
  }
  return -1;
}

}  // namespace services
