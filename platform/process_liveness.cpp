#include "platform/process_liveness.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "platform/unique_fd.h"

namespace platform {
namespace {

// The state letter of /proc/<pid>/stat ("R", "S", "Z", ...); 0 when it cannot be read. The
// letter follows the command name in parentheses, which may itself hold ")" and blanks.
char ProcStateLetter(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.IsOpen()) return 0;
  char buffer[512];
  ssize_t got = 0;
  do {
    got = ::read(fd.Get(), buffer, sizeof buffer);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return 0;
  const std::string_view stat(buffer, static_cast<std::size_t>(got));
  const std::size_t close = stat.rfind(')');
  return close != std::string_view::npos && close + 2 < stat.size() ? stat[close + 2] : 0;
}

}  // namespace

bool ProcessRuns(pid_t pid) {
  if (::kill(pid, 0) != 0 && errno == ESRCH) return false;
  const char state = ProcStateLetter(pid);
  return state != 'Z' && state != 'X';
}

std::size_t RemoveFoldersOfEndedProcesses(const std::filesystem::path& root, pid_t (*ownerOf)(std::string_view name)) {
  if (root.empty()) return 0;
  std::error_code error;
  std::size_t removed = 0;
  for (std::filesystem::directory_iterator entry(root, error), end; !error && entry != end; entry.increment(error)) {
    const pid_t owner = ownerOf(entry->path().filename().native());
    if (owner == 0 || owner == ::getpid() || ProcessRuns(owner)) continue;
    std::error_code typeError;
    if (entry->symlink_status(typeError).type() != std::filesystem::file_type::directory) continue;
    std::error_code removeError;
    if (std::filesystem::remove_all(entry->path(), removeError) > 0) ++removed;
  }
  return removed;
}

}  // namespace platform
