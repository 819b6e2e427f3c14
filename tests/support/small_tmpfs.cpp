/*
 * Mounts a size-capped tmpfs that only the test process can see. The constructor forks a holder
 * process, which gets a mount namespace of its own, mounts the tmpfs there and reports back over
 * the report pipe. The holder then blocks on the release pipe until that pipe's write end closes.
 * The caller reaches the mount through the holder's /proc root. The destructor closes the release
 * end and then reaps the holder, so the mount lasts exactly as long as the object.
 */
#include "tests/support/small_tmpfs.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace testsupport {
namespace {

// In the holder: a mount namespace of its own (inside a user namespace when the plain one is
// not allowed), private mounts, and the tmpfs. An empty text when it is mounted.
std::string MountPrivately(const std::filesystem::path& mountPoint, std::size_t bytes, bool readOnly) {
  // A plain mount namespace needs CAP_SYS_ADMIN. When that is refused, a new user namespace grants
  // the capability inside itself, so unprivileged runs still get a namespace.
  if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
    return std::string("no mount namespace: ") + std::strerror(errno);
  // Marking every mount private keeps the tmpfs from propagating into the parent's namespace
  // through shared mounts.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("cannot make mounts private: ") + std::strerror(errno);
  // mode=1777 lets any user create files in the root of the file system, and size caps it at
  // `bytes`.
  const std::string options = "size=" + std::to_string(bytes) + ",mode=1777";
  // The read-only flag is applied at mount time, so even an empty tmpfs refuses writes.
  if (::mount("tamblet-test", mountPoint.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, options.c_str()) != 0)
    return std::string("cannot mount a tmpfs: ") + std::strerror(errno);
  return {};
}

}  // namespace

SmallTmpfs::SmallTmpfs(const std::filesystem::path& mountPoint, std::size_t bytes, bool readOnly) {
  std::error_code ignored;
  // Errors are ignored here; a missing folder makes the mount fail, and its text ends up in
  // reason_.
  std::filesystem::create_directories(mountPoint, ignored);
  int report[2];
  int release[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    reason_ = "no pipe";
    return;
  }
  // The first pipe is closed on this path so that a failure leaks no descriptors.
  if (::pipe2(release, O_CLOEXEC) != 0) {
    ::close(report[0]);
    ::close(report[1]);
    reason_ = "no pipe";
    return;
  }
  // A failed fork leaves holder_ at -1; the read below is then skipped and reason_ says the helper
  // did not start.
  holder_ = ::fork();
  if (holder_ == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::close(report[0]);
    ::close(release[1]);
    const std::string failure = MountPrivately(mountPoint, bytes, readOnly);
    // Success is the single byte "+". Every failure text is longer, so the parent can tell them
    // apart by length alone.
    const std::string message = failure.empty() ? "+" : failure;
    if (::write(report[1], message.data(), message.size()) < 0) ::_exit(1);
    ::close(report[1]);
    char byte;
    // This read only returns 0 once every write end of the release pipe is closed, which happens
    // in the destructor or when the parent dies.
    while (::read(release[0], &byte, 1) > 0) {
    }
    ::_exit(0);
  }
  ::close(report[1]);
  ::close(release[0]);
  release_ = release[1];
  char message[512] = {};
  // One byte is kept back so the buffer stays NUL-ended.
  const ssize_t got = holder_ > 0 ? ::read(report[0], message, sizeof message - 1) : -1;
  ::close(report[0]);
  if (got == 1 && message[0] == '+') {
    // For example, holder 4242 and mount point /tmp/x/m give /proc/4242/root/tmp/x/m;
    // relative_path drops the leading "/" so the join does not discard the /proc prefix.
    path_ = std::filesystem::path("/proc/" + std::to_string(holder_) + "/root") / mountPoint.relative_path();
  } else {
    // got is 0 when the holder closed its end without writing anything.
    reason_ = got > 0 ? std::string(message, static_cast<std::size_t>(got)) : "the mount helper did not start";
  }
}

SmallTmpfs::~SmallTmpfs() {
  // This must come before waitpid, because the holder only exits once its read sees end of file.
  if (release_ >= 0) ::close(release_);
  if (holder_ > 0) ::waitpid(holder_, nullptr, 0);
}

}  // namespace testsupport
