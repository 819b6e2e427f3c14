/*
 * Tells whether the process that owns a work folder still runs, using kill and /proc/<pid>/stat.
 * ProcStatFields reads the stat line once and feeds both ProcessRuns (the state letter) and
 * ProcessStartTime (field 22). OwnProcessTag writes a "<pid>-<start>" tag and OwnerOfTag reads one
 * back. OwnerRuns uses the start time to tell a reused pid from the owner.
 * RemoveFoldersOfEndedProcesses sweeps a root folder with these checks.
 */
#include "platform/process_liveness.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <system_error>

#include "platform/unique_fd.h"

namespace platform {
namespace {

// The fields of /proc/<pid>/stat after the command name, from the state letter (field 3)
// on; empty when it cannot be read. The name is in parentheses and may itself hold ")" and
// blanks.
std::string ProcStatFields(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.IsOpen()) return {};
  char buffer[1024];
  ssize_t got = 0;
  do {
    got = ::read(fd.Get(), buffer, sizeof buffer);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return {};
  const std::string_view stat(buffer, static_cast<std::size_t>(got));
  // The last ")" ends the name, so a name like "a) b" cannot cut the line short; +2 steps over ")
  // " to the state letter. For "12 (a) b) S 1" the result starts at "S".
  const std::size_t close = stat.rfind(')');
  return close != std::string_view::npos && close + 2 < stat.size() ? std::string(stat.substr(close + 2)) : std::string();
}

// The decimal number that all of `text` is, with no sign; false for anything else.
template <typename Number>
bool ParseWhole(std::string_view text, Number& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // Requiring stop == end rejects "12x", and the front check rejects "-5", which a signed pid_t
  // would otherwise accept.
  return !text.empty() && text.front() != '-' && error == std::errc() && stop == end;
}

}  // namespace

bool ProcessRuns(pid_t pid) {
  // Only ESRCH means no such process; EPERM for another user's process still counts as existing.
  if (::kill(pid, 0) != 0 && errno == ESRCH) return false;
  const std::string fields = ProcStatFields(pid);
  // Unreadable stat fields give state 0, so the process counts as running.
  const char state = fields.empty() ? 0 : fields.front();
  return state != 'Z' && state != 'X';
}

std::uint64_t ProcessStartTime(pid_t pid) {
  // The fields start at field 3, so stepping past 19 blanks lands on field 22.
  constexpr std::size_t kStartTimeField = 22 - 3;  // counted from the state letter's field
  const std::string fields = ProcStatFields(pid);
  std::size_t start = 0;
  for (std::size_t field = 0; field < kStartTimeField && start != std::string::npos; ++field) {
    start = fields.find(' ', start);
    if (start != std::string::npos) ++start;
  }
  if (start == std::string::npos) return 0;
  std::uint64_t ticks = 0;
  // When no blank follows, the substr length exceeds the rest and is clamped to the end.
  return ParseWhole(std::string_view(fields).substr(start, fields.find(' ', start) - start), ticks) ? ticks : 0;
}

std::string OwnProcessTag() {
  const pid_t self = ::getpid();
  const std::uint64_t started = ProcessStartTime(self);
  // Pid 4242 started at tick 987654 gives "4242-987654"; with no start time it gives "4242".
  return std::to_string(self) + (started != 0 ? "-" + std::to_string(started) : std::string());
}

ProcessOwner OwnerOfTag(std::string_view tag) {
  const std::size_t dash = tag.find('-');
  ProcessOwner owner;
  // "4242-" fails because the part after the dash is empty; "-5" fails because the pid part is
  // empty.
  const bool pidRead = ParseWhole(tag.substr(0, dash), owner.pid) && owner.pid > 0;
  const bool startRead = dash == std::string_view::npos ||
                         (ParseWhole(tag.substr(dash + 1), owner.startTime) && owner.startTime > 0);
  return pidRead && startRead ? owner : ProcessOwner{};
}

bool OwnerRuns(const ProcessOwner& owner) {
  if (!ProcessRuns(owner.pid)) return false;
  if (owner.startTime == 0) return true;
  const std::uint64_t started = ProcessStartTime(owner.pid);
  // A start time that cannot be read now keeps the owner counted as running, so its folder stays.
  return started == 0 || started == owner.startTime;
}

std::size_t RemoveFoldersOfEndedProcesses(const std::filesystem::path& root,
                                          ProcessOwner (*ownerOf)(std::string_view name)) {
  if (root.empty()) return 0;
  std::error_code error;
  std::size_t removed = 0;
  // An error opening root or stepping to the next entry ends the sweep with the count so far.
  for (std::filesystem::directory_iterator entry(root, error), end; !error && entry != end; entry.increment(error)) {
    const ProcessOwner owner = ownerOf(entry->path().filename().native());
    if (owner.pid == 0 || OwnerRuns(owner)) continue;
    std::error_code typeError;
    // symlink_status does not follow links, so a link to a folder is skipped, as is an entry whose
    // type cannot be read.
    if (entry->symlink_status(typeError).type() != std::filesystem::file_type::directory) continue;
    std::error_code removeError;
    if (std::filesystem::remove_all(entry->path(), removeError) > 0) ++removed;
  }
  return removed;
}

}  // namespace platform
