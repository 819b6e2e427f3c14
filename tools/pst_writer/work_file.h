// A nameless scratch file beside the output for what a run keeps until its end: appended in
// order, read back anywhere, and gone with the process on every path.
#pragma once

#include <cstdint>
#include <filesystem>

#include "tools/pst_writer/byte_buffer.h"

namespace pstwriter {

class WorkFile {
 public:
  // A new scratch file in `folder`; throws PstWriteError.
  explicit WorkFile(const std::filesystem::path& folder);
  ~WorkFile();
  WorkFile(const WorkFile&) = delete;
  WorkFile& operator=(const WorkFile&) = delete;

  // Appends the bytes and returns where they start.
  uint64_t Append(ByteView data);
  uint64_t Size() const { return flushed_ + pending_.size(); }
  // Fills `out` from `offset`; the range must have been appended.
  void Read(uint64_t offset, uint8_t* out, size_t size);

 private:
  void Flush();

  int fd_ = -1;
  uint64_t flushed_ = 0;
  Bytes pending_;
};

// Sequential reads of a WorkFile through a window, for records read back mostly in the order
// they were appended.
class WorkFileReader {
 public:
  WorkFileReader(WorkFile& file, size_t windowSize) : file_(file), windowSize_(windowSize) {}

  // The `size` bytes at `offset`, valid until the next call.
  ByteView Read(uint64_t offset, size_t size);

 private:
  WorkFile& file_;
  size_t windowSize_;
  uint64_t windowStart_ = 0;
  Bytes window_;
};

}  // namespace pstwriter
