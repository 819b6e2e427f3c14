// Little-endian byte buffers: the one way the writer lays out on-disk structures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pstwriter {

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

// Overwrites `width` bytes at `at`, low byte first. Bytes of `value` above `width` are dropped:
// 0x1234 at width 1 writes 0x34.
inline void PutLe(uint8_t* at, uint64_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Appends in the same order and with the same truncation as PutLe.
inline void AppendLe(Bytes& out, uint64_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline void AppendU8(Bytes& out, uint8_t value) { out.push_back(value); }
inline void AppendU16(Bytes& out, uint16_t value) { AppendLe(out, value, 2); }
inline void AppendU32(Bytes& out, uint32_t value) { AppendLe(out, value, 4); }
inline void AppendU64(Bytes& out, uint64_t value) { AppendLe(out, value, 8); }

inline void AppendBytes(Bytes& out, ByteView data) { out.insert(out.end(), data.begin(), data.end()); }

// The inverse of PutLe for `width` up to 8. Bytes past `width` are not read.
inline uint64_t ReadLe(const uint8_t* at, size_t width) {
  uint64_t value = 0;
  for (size_t i = 0; i < width; ++i) value |= static_cast<uint64_t>(at[i]) << (8 * i);
  return value;
}

// A view of the string's bytes with no copy. It is valid only while `text` is alive and unchanged.
inline ByteView ViewOf(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace pstwriter
