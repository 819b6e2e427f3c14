// Byte-order reads and writes of JPEG markers and EXIF (TIFF) data; every access is checked
// against the buffer it reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace picture::exif {

using Bytes = std::span<const std::uint8_t>;

// The bytes at [offset, offset + count) lie inside a buffer of `size` bytes.
constexpr bool Fits(std::uint64_t size, std::uint64_t offset, std::uint64_t count) {
  return offset <= size && count <= size - offset;
}

std::optional<std::uint32_t> ReadBigEndian16(Bytes data, std::size_t offset);
std::optional<std::uint32_t> ReadBigEndian32(Bytes data, std::size_t offset);
// 0 to 8 bytes, big-endian.
std::optional<std::uint64_t> ReadBigEndianN(Bytes data, std::size_t offset, std::size_t count);

// TIFF data in the order its header names: big-endian ("MM") when bigEndian is set.
std::optional<std::uint32_t> ReadTiff16(Bytes data, std::size_t offset, bool bigEndian);
std::optional<std::uint32_t> ReadTiff32(Bytes data, std::size_t offset, bool bigEndian);
bool WriteTiff16(std::span<std::uint8_t> data, std::size_t offset, std::uint32_t value, bool bigEndian);
bool WriteTiff32(std::span<std::uint8_t> data, std::size_t offset, std::uint32_t value, bool bigEndian);

}  // namespace picture::exif
