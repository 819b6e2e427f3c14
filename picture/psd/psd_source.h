// The bytes a PSD reader reads: an open file or a buffer, with a reading position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

#include "platform/unique_fd.h"

namespace picture {

class PsdSource {
 public:
  // A source over a buffer that outlives it.
  explicit PsdSource(std::span<const std::uint8_t> bytes) : bytes_(bytes), size_(bytes.size()) {}
  // A source over a file; IsOpen() is false when it cannot be opened.
  explicit PsdSource(const std::filesystem::path& path);

  bool IsOpen() const { return fromFile_ ? fd_.IsOpen() : true; }
  std::uint64_t Size() const { return size_; }
  std::uint64_t Position() const { return position_; }

  // Reads up to count bytes at the position and moves past them; returns how many were read.
  std::size_t Read(void* target, std::size_t count);
  // True when all count bytes were read.
  bool ReadAll(void* target, std::size_t count) { return Read(target, count) == count; }
  // Moves to an absolute position; false past the end of the bytes.
  bool Seek(std::uint64_t position);
  bool Skip(std::uint64_t count) { return count <= size_ - position_ && Seek(position_ + count); }

  // Big-endian integers; false on a short read.
  bool ReadU16(std::uint16_t& value);
  bool ReadU32(std::uint32_t& value);

 private:
  std::span<const std::uint8_t> bytes_;
  platform::UniqueFd fd_;
  bool fromFile_ = false;
  std::uint64_t size_ = 0;
  std::uint64_t position_ = 0;
};

}  // namespace picture
