// One registry value: its type and its bytes laid out as the registry keeps them
// (REG_SZ as UTF-16LE with its terminator, REG_DWORD as 4 little-endian bytes).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The registry's type numbers. Other numbers read from the file are kept as they are.
enum class RegistryType : std::uint32_t { String = 1, Binary = 3, Dword = 4 };

struct RegistryValue {
  RegistryType type = RegistryType::Binary;
  std::vector<std::uint8_t> data;

  bool operator==(const RegistryValue&) const = default;
};

// REG_SZ: the text as UTF-16LE followed by a 2-byte terminator.
RegistryValue StringValue(std::wstring_view text);
// REG_DWORD: 4 bytes, little-endian.
RegistryValue DwordValue(std::uint32_t number);
// REG_BINARY: the bytes as given.
RegistryValue BinaryValue(std::span<const std::uint8_t> bytes);

// Reads bytes as REG_SZ text: UTF-16LE units up to the first NUL unit or the end; an odd
// last byte is ignored.
std::wstring TextFromRegistryBytes(std::span<const std::uint8_t> data);
// Reads up to the first 8 bytes as a little-endian number; missing high bytes are zero.
std::uint64_t NumberFromRegistryBytes(std::span<const std::uint8_t> data);

}  // namespace platform
