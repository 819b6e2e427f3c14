// Bounds-checked reading of integers and byte runs from an in-memory buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace imagekit {

using ByteSpan = std::span<const std::uint8_t>;

class ByteReader {
 public:
  explicit ByteReader(ByteSpan data) : data_(data) {}

  std::size_t Position() const { return pos_; }
  std::size_t Remaining() const { return data_.size() - pos_; }
  std::size_t Size() const { return data_.size(); }
  // False once any read went past the end; reads past the end give zeros.
  bool Ok() const { return ok_; }

  bool Seek(std::size_t pos) {
    if (pos > data_.size()) return ok_ = false;
    pos_ = pos;
    return true;
  }
  bool Skip(std::size_t count) {
    if (count > Remaining()) return ok_ = false;
    pos_ += count;
    return true;
  }
  std::uint8_t U8() {
    if (Remaining() < 1) return Fail();
    return data_[pos_++];
  }
  std::uint16_t U16Le() { return static_cast<std::uint16_t>(Bytes(2, false)); }
  std::uint16_t U16Be() { return static_cast<std::uint16_t>(Bytes(2, true)); }
  std::uint32_t U32Le() { return static_cast<std::uint32_t>(Bytes(4, false)); }
  std::uint32_t U32Be() { return static_cast<std::uint32_t>(Bytes(4, true)); }
  // The next `count` bytes, or an empty span (and not Ok) when fewer remain.
  ByteSpan Take(std::size_t count) {
    if (count > Remaining()) {
      ok_ = false;
      return {};
    }
    ByteSpan run = data_.subspan(pos_, count);
    pos_ += count;
    return run;
  }
  ByteSpan Rest() const { return data_.subspan(pos_); }

 private:
  std::uint8_t Fail() {
    ok_ = false;
    return 0;
  }
  std::uint64_t Bytes(std::size_t count, bool bigEndian) {
    if (Remaining() < count) {
      ok_ = false;
      pos_ = data_.size();
      return 0;
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint64_t byte = data_[pos_ + i];
      value |= bigEndian ? byte << (8 * (count - 1 - i)) : byte << (8 * i);
    }
    pos_ += count;
    return value;
  }

  ByteSpan data_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace imagekit
