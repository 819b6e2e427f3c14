// The "meta" box of a HEIF or AVIF file (item information, locations and properties), read
// from a file or any bytes that can be read at an offset.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "picture/isobmff_box.h"

namespace picture {

// Reads count bytes at offset into out; false when they are not all there.
struct RandomAccessBytes {
  std::uint64_t size = 0;
  std::function<bool(std::uint64_t offset, std::size_t count, std::uint8_t* out)> read;
};

// The boxes inside the file's first top-level "meta" box (after its version and flags);
// false when there is none, or it does not fit the file or a sane size.
bool ReadHeifMeta(const RandomAccessBytes& file, std::vector<std::uint8_t>& boxes);

// Calls `use` with the bytes of the regular file at `path`; false when it cannot be opened,
// else what `use` returns.
bool WithFileBytes(const std::filesystem::path& path, const std::function<bool(const RandomAccessBytes&)>& use);

// The box at offset inside [offset, end) of `bytes`.
std::optional<IsoBox> BoxInBytes(std::span<const std::uint8_t> bytes, std::uint64_t offset, std::uint64_t end);

}  // namespace picture
