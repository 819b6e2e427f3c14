/*
 * Keeps one contiguous buffer of pending bytes that starts at file offset bufferStart_, because
 * most writes move forward through the file. Writes that extend the buffer are appended, with
 * small gaps zero-filled. Writes inside the buffer overwrite it in place, and anything else forces
 * a flush. Bytes reach the disk only through WriteThrough's pwrite loop. Finish must be the last
 * call: it flushes, sizes, syncs and closes the descriptor. ThrowSystemError turns an errno into a
 * PstWriteError.
 */
#include "tools/pst_writer/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/pst_writer/write_error.h"

namespace pstwriter {
namespace {

constexpr size_t kFlushSize = 8u << 20;
// Gaps of up to 1 MiB past the buffer's end are zero-filled in memory rather than forcing a flush.
constexpr uint64_t kLargestFilledGap = 1u << 20;

}  // namespace

void ThrowSystemError(const std::string& what, int error) {
  // These errno values are flagged as transient in the thrown error, and their message gets an
  // "IOException: " prefix.
  bool transient = error == EAGAIN || error == EINTR || error == EBUSY || error == ETXTBSY ||
                   error == ENOLCK;
  throw PstWriteError((transient ? "IOException: " : "") + what + ": " + std::strerror(error),
                      transient, error);
}

OutputFile::OutputFile(const std::filesystem::path& path) : path_(path) {
  // O_EXCL makes creation fail if the path already exists.
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd_ < 0) ThrowSystemError("cannot create " + path.string(), errno);
  buffer_.reserve(kFlushSize + 16384);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

void OutputFile::Write(uint64_t offset, ByteView data) {
  uint64_t end = bufferStart_ + buffer_.size();
  // For example, with a buffer covering 0 to 100: a write at 150 zero-fills 100 to 150 and
  // appends, and 20 bytes at 40 overwrite in place. A write that starts inside the buffer but runs
  // past its end falls through to a flush. After that flush its offset lies below the new
  // bufferStart_, so it goes straight to disk.
  if (offset >= end && offset - end <= kLargestFilledGap) {
    buffer_.resize(offset - bufferStart_, 0);
    AppendBytes(buffer_, data);
  } else if (offset >= bufferStart_ && offset + data.size() <= end) {
    std::memcpy(buffer_.data() + (offset - bufferStart_), data.data(), data.size());
  } else {
    Flush();
    if (offset >= bufferStart_) {
      bufferStart_ = offset;
      AppendBytes(buffer_, data);
    } else {
      WriteThrough(offset, data);
    }
  }
  if (buffer_.size() >= kFlushSize) Flush();
}

void OutputFile::Flush() {
  // bufferStart_ advances by the flushed length, so the next append continues exactly where the
  // disk write ended.
  WriteThrough(bufferStart_, buffer_);
  bufferStart_ += buffer_.size();
  buffer_.clear();
}

void OutputFile::WriteThrough(uint64_t offset, ByteView data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t written = ::pwrite(fd_, data.data() + done, data.size() - done,
                               static_cast<off_t>(offset + done));
    // pwrite may write only part of the data, so the loop resumes at done. EINTR is retried, and a
    // zero-byte write is reported as EIO so the loop cannot spin forever.
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) ThrowSystemError("cannot write " + path_.string(), errno);
    if (written == 0) ThrowSystemError("cannot write " + path_.string(), EIO);
    done += static_cast<size_t>(written);
  }
}

void OutputFile::Finish(uint64_t size) {
  Flush();
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
    ThrowSystemError("cannot size " + path_.string(), errno);
  if (::fsync(fd_) != 0) ThrowSystemError("cannot sync " + path_.string(), errno);
  // fd_ is cleared before close, so the destructor will not close the descriptor a second time
  // even if this close throws.
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) ThrowSystemError("cannot close " + path_.string(), errno);
}

}  // namespace pstwriter
