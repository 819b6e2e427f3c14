// Walks the boxes of an ISO base media file (HEIF, AVIF): each box's type, payload and end.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace picture {

// A box's type, where its payload starts and where it ends.
struct IsoBox {
  std::array<char, 4> type{};
  std::uint64_t payload = 0;
  std::uint64_t end = 0;
  bool Is(std::string_view name) const { return std::string_view(type.data(), 4) == name; }
};

// The box at offset inside [offset, rangeEnd), its bytes read through
// fetch(offset, count, out) -> bool. A size of 0 runs to rangeEnd, a size of 1 is followed by
// a 64-bit size; nothing when the header or the box does not fit the range.
template <typename Fetch>
std::optional<IsoBox> IsoBoxAt(std::uint64_t offset, std::uint64_t rangeEnd, Fetch&& fetch) {
  std::uint8_t header[16];
  if (rangeEnd < offset || rangeEnd - offset < 8 || !fetch(offset, 8, header)) return std::nullopt;
  const auto bigEndian = [&header](std::size_t at, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) value = (value << 8) | header[at + i];
    return value;
  };
  std::uint64_t size = bigEndian(0, 4);
  std::uint64_t headerBytes = 8;
  if (size == 1) {
    if (rangeEnd - offset < 16 || !fetch(offset + 8, 8, header + 8)) return std::nullopt;
    size = bigEndian(8, 8);
    headerBytes = 16;
  } else if (size == 0) {
    size = rangeEnd - offset;
  }
  if (size < headerBytes || size > rangeEnd - offset) return std::nullopt;
  IsoBox box;
  std::memcpy(box.type.data(), header + 4, 4);
  box.payload = offset + headerBytes;
  box.end = offset + size;
  return box;
}

}  // namespace picture
