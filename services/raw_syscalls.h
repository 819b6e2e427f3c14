// Thin wrappers over system calls for the crash path: no libc buffering, no interceptors,
// no errno-dependent retries beyond EINTR. Async-signal-safe.
#pragma once

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace services::raw {

inline int Open(const char* path, int flags, mode_t mode = 0) {
  long result;
  do {
    result = ::syscall(SYS_openat, AT_FDCWD, path, flags | O_CLOEXEC, mode);
  } while (result < 0 && errno == EINTR);
  return static_cast<int>(result);
}

inline ssize_t Read(int fd, void* buffer, std::size_t size) {
  long result;
  do {
    result = ::syscall(SYS_read, fd, buffer, size);
  } while (result < 0 && errno == EINTR);
  return result;
}

// Writes all bytes; false on any failure (including unreadable source memory).
inline bool WriteAll(int fd, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const long written = ::syscall(SYS_write, fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Writes all bytes at a file offset; false on any failure.
inline bool WriteAllAt(int fd, const void* data, std::size_t size, off_t offset) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const long written = ::syscall(SYS_pwrite64, fd, bytes, size, offset);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
    offset += written;
  }
  return true;
}

inline void Close(int fd) { ::syscall(SYS_close, fd); }
inline void Unlink(const char* path) { ::syscall(SYS_unlinkat, AT_FDCWD, path, 0); }
inline pid_t ThreadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }
inline pid_t ProcessId() { return static_cast<pid_t>(::syscall(SYS_getpid)); }

// Directory entries in the kernel's linux_dirent64 form.
inline long ReadDirectoryEntries(int fd, void* buffer, std::size_t size) {
  return ::syscall(SYS_getdents64, fd, buffer, size);
}

}  // namespace services::raw
