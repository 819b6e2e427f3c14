// Where the node database reads its bytes: an open file or a buffer in memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace ndb {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t Size() const = 0;
  // Fills `out` from `offset`; false when the range is not wholly inside the source.
  virtual bool ReadAt(uint64_t offset, std::span<uint8_t> out) const = 0;
};

// Null with `error` set when the file cannot be opened.
std::unique_ptr<ByteSource> OpenFileSource(const std::filesystem::path& path, std::string& error);
// Reads from `bytes`, which must outlive the source.
std::unique_ptr<ByteSource> MemorySource(std::span<const uint8_t> bytes);

}  // namespace ndb
