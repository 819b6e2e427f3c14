/*
 * Keeps a run's scratch bytes in a file with no name. Appends collect in pending_ and are written
 * with pwrite at flushed_ once enough build up. Read flushes first when its range reaches bytes
 * not yet written, then uses pread. WorkFileReader serves reads from a cached window and reloads
 * it only on a miss.
 */
#include "tools/pst_writer/work_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/aside_file.h"
#include "tools/pst_writer/write_error.h"

namespace pstwriter {
namespace {

// Pending bytes are written once they reach 64 KiB (65536).
constexpr size_t kAppendBuffer = 64u << 10;

// An unnamed file where the file system has them; else a hidden name removed at once.
int OpenScratchFile(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // These errnos mean unnamed files are unavailable here, so a named file is tried; any other
  // failure is thrown.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    ThrowSystemError("cannot create a work file in " + folder.string(), errno);
  }
  std::filesystem::path named = folder / platform::AsideName("pst-writer", ".work");
  fd = ::open(named.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) ThrowSystemError("cannot create " + named.string(), errno);
  ::unlink(named.c_str());
  return fd;
}

}  // namespace

WorkFile::WorkFile(const std::filesystem::path& folder)
    : fd_(OpenScratchFile(folder.empty() ? std::filesystem::path(".") : folder)) {}

WorkFile::~WorkFile() { ::close(fd_); }

uint64_t WorkFile::Append(ByteView data) {
  // Size counts pending bytes, so the returned offset is valid before any flush.
  uint64_t at = Size();
  AppendBytes(pending_, data);
  if (pending_.size() >= kAppendBuffer) Flush();
  return at;
}

void WorkFile::Flush() {
  size_t done = 0;
  while (done < pending_.size()) {
    ssize_t written = ::pwrite(fd_, pending_.data() + done, pending_.size() - done,
                               static_cast<off_t>(flushed_ + done));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) ThrowSystemError("cannot write the work file", written < 0 ? errno : ENOSPC);
    done += static_cast<size_t>(written);
  }
  flushed_ += pending_.size();
  pending_.clear();
}

void WorkFile::Read(uint64_t offset, uint8_t* out, size_t size) {
  if (offset + size > Size()) throw PstWriteError("internal error: work file read past its end");
  // Bytes still in pending_ are not in the file yet.
  if (offset + size > flushed_) Flush();
  size_t done = 0;
  while (done < size) {
    ssize_t got = ::pread(fd_, out + done, size - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) ThrowSystemError("cannot read the work file", got < 0 ? errno : EIO);
    done += static_cast<size_t>(got);
  }
}

ByteView WorkFileReader::Read(uint64_t offset, size_t size) {
  if (offset + size > file_.Size()) throw PstWriteError("internal error: work file read past its end");
  if (offset < windowStart_ || offset + size > windowStart_ + window_.size()) {
    // With windowSize_ 1024, size 10 and 100 bytes left before the end, the window holds 100
    // bytes.
    window_.resize(std::min<uint64_t>(std::max(size, windowSize_), file_.Size() - offset));
    windowStart_ = offset;
    file_.Read(offset, window_.data(), window_.size());
  }
  return ByteView(window_).subspan(offset - windowStart_, size);
}

}  // namespace pstwriter
