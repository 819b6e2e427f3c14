/*
 * Takes a non-blocking exclusive flock on a lock file, and the first instance keeps the file open
 * to hold it. A later instance finds the lock held, records kSecond and closes its descriptor.
 */
#include "shell/app/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "shell/app/runtime_files.h"

InstanceLock::InstanceLock(const std::filesystem::path& lockFile) {
  const std::filesystem::path path = lockFile.empty() ? RuntimeFile(kInstanceLockName) : lockFile;
  if (path.empty()) return;
  // O_NOFOLLOW refuses a symbolic link at the lock path, and 0600 limits a newly created file to
  // its owner.
  file_.Reset(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!file_.IsOpen()) return;
  int result;
  do {
    result = ::flock(file_.Get(), LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) {
    state_ = State::kFirst;
  } else if (errno == EWOULDBLOCK) {
    state_ = State::kSecond;
    file_.Reset();
  } else {
    file_.Reset();
  }
}
