// Appends integers and byte runs to an output buffer, for the writers of simple formats.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace imagekit {

// Holds a reference to the caller's vector, which must outlive the writer; every call appends at
// its end and nothing is cleared.
class ByteWriter {
 public:
  explicit ByteWriter(std::vector<std::uint8_t>& out) : out_(out) {}

  void U8(unsigned value) { out_.push_back(static_cast<std::uint8_t>(value)); }
  void U16Le(unsigned value) { Put(value, 2, false); }
  void U16Be(unsigned value) { Put(value, 2, true); }
  void U32Le(std::uint32_t value) { Put(value, 4, false); }
  void U32Be(std::uint32_t value) { Put(value, 4, true); }
  void Bytes(std::span<const std::uint8_t> bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }
  void Text(std::string_view text) { out_.insert(out_.end(), text.begin(), text.end()); }
  void Zeros(std::size_t count) { out_.insert(out_.end(), count, 0); }
  std::size_t Size() const { return out_.size(); }
  // Overwrites four little-endian bytes written earlier.
  void PatchU32Le(std::size_t at, std::uint32_t value) {
    // Writes in place without growing the vector, so `at` must have four bytes already written
    // after it, such as a slot reserved with U32Le(0) and patched once the size is known.
    for (int i = 0; i < 4; ++i) out_[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }

 private:
  // Keeps the low `count` bytes of value: U16Be(0x1234) appends 0x12 then 0x34, U16Le the reverse.
  void Put(std::uint32_t value, int count, bool bigEndian) {
    for (int i = 0; i < count; ++i) {
      const int shift = bigEndian ? 8 * (count - 1 - i) : 8 * i;
      out_.push_back(static_cast<std::uint8_t>(value >> shift));
    }
  }

  std::vector<std::uint8_t>& out_;
};

}  // namespace imagekit
