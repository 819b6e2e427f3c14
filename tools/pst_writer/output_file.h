// The PST file being written: a buffered writer for mostly ascending offsets.
#pragma once

#include <cstdint>
#include <filesystem>

#include "tools/pst_writer/byte_buffer.h"

namespace pstwriter {

class OutputFile {
 public:
  // Creates the file anew (it must not exist); throws PstWriteError.
  explicit OutputFile(const std::filesystem::path& path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(uint64_t offset, ByteView data);
  // Flushes, sets the file's size, syncs and closes.
  void Finish(uint64_t size);

 private:
  void Flush();
  void WriteThrough(uint64_t offset, ByteView data);

  std::filesystem::path path_;
  int fd_ = -1;
  uint64_t bufferStart_ = 0;
  Bytes buffer_;
};

}  // namespace pstwriter
