/*
 * Reads and writes unsigned integers of zero to eight bytes in either byte order. Each access is
 * first checked with Fits, so an offset or count that runs past the buffer gives nullopt or false
 * and touches nothing. The public 16- and 32-bit helpers all pass through ReadOrdered and
 * WriteOrdered, which fix the width and, for the JPEG readers, the big-endian order.
 */
#include "picture/exif/exif_bytes.h"

namespace picture::exif {
namespace {

std::optional<std::uint64_t> ReadOrdered(Bytes data, std::size_t offset, std::size_t count,
                                         bool bigEndian) {
  // More than 8 bytes cannot fit a uint64_t; a count of 0 passes and yields 0.
  if (count > 8 || !Fits(data.size(), offset, count)) return std::nullopt;
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // The most significant byte is shifted in first. For example, bytes 12 34 give 0x1234 read
    // big-endian and 0x3412 read little-endian.
    const std::uint64_t byte = data[offset + (bigEndian ? i : count - 1 - i)];
    value = (value << 8) | byte;
  }
  return value;
}

bool WriteOrdered(std::span<std::uint8_t> data, std::size_t offset, std::size_t count,
                  std::uint32_t value, bool bigEndian) {
  if (!Fits(data.size(), offset, count)) return false;
  for (std::size_t i = 0; i < count; ++i) {
    // Byte i of the loop carries bits 8i to 8i+7 of value, and big-endian stores it from the end.
    // So 0x1234 over two bytes becomes 12 34.
    const std::size_t at = offset + (bigEndian ? count - 1 - i : i);
    data[at] = static_cast<std::uint8_t>(value >> (8 * i));
  }
  return true;
}

std::optional<std::uint32_t> As32(std::optional<std::uint64_t> value) {
  if (!value) return std::nullopt;
  // The cast keeps the low 32 bits; nothing is lost because every caller of As32 reads at most 4
  // bytes.
  return static_cast<std::uint32_t>(*value);
}

}  // namespace

std::optional<std::uint32_t> ReadBigEndian16(Bytes data, std::size_t offset) {
  return As32(ReadOrdered(data, offset, 2, true));
}

std::optional<std::uint32_t> ReadBigEndian32(Bytes data, std::size_t offset) {
  return As32(ReadOrdered(data, offset, 4, true));
}

std::optional<std::uint64_t> ReadBigEndianN(Bytes data, std::size_t offset, std::size_t count) {
  return ReadOrdered(data, offset, count, true);
}

std::optional<std::uint32_t> ReadTiff16(Bytes data, std::size_t offset, bool bigEndian) {
  return As32(ReadOrdered(data, offset, 2, bigEndian));
}

std::optional<std::uint32_t> ReadTiff32(Bytes data, std::size_t offset, bool bigEndian) {
  return As32(ReadOrdered(data, offset, 4, bigEndian));
}

bool WriteTiff16(std::span<std::uint8_t> data, std::size_t offset, std::uint32_t value, bool bigEndian) {
  return WriteOrdered(data, offset, 2, value, bigEndian);
}

bool WriteTiff32(std::span<std::uint8_t> data, std::size_t offset, std::uint32_t value, bool bigEndian) {
  return WriteOrdered(data, offset, 4, value, bigEndian);
}

}  // namespace picture::exif
