/*
 * Builds and reads registry value bytes: text as UTF-16LE units followed by a two-byte zero
 * terminator, and numbers as little-endian bytes.
 */
#include "platform/registry_value.h"

#include <algorithm>

#include "platform/text.h"

namespace platform {

RegistryValue StringValue(std::wstring_view text) {
  const std::u16string units = WideToUtf16(text);
  RegistryValue value{RegistryType::String, {}};
  value.data.reserve((units.size() + 1) * 2);
  for (const char16_t unit : units) {
    value.data.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    value.data.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  // For example, "hi" gives 68 00 69 00 00 00.
  value.data.insert(value.data.end(), {0, 0});
  return value;
}

RegistryValue DwordValue(std::uint32_t number) {
  RegistryValue value{RegistryType::Dword, {}};
  for (int shift = 0; shift < 32; shift += 8) {
    // 0x12345678 gives 78 56 34 12.
    value.data.push_back(static_cast<std::uint8_t>(number >> shift));
  }
  return value;
}

RegistryValue BinaryValue(std::span<const std::uint8_t> bytes) {
  return RegistryValue{RegistryType::Binary, {bytes.begin(), bytes.end()}};
}

std::wstring TextFromRegistryBytes(std::span<const std::uint8_t> data) {
  std::u16string units;
  // Requiring i + 1 < size drops an odd last byte. Reading stops at the first NUL unit, so the
  // terminator and anything after it are left out.
  for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
    const auto unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (unit == 0) break;
    units += unit;
  }
  return Utf16ToWide(units);
}

std::uint64_t NumberFromRegistryBytes(std::span<const std::uint8_t> data) {
  std::uint64_t number = 0;
  const std::size_t count = std::min<std::size_t>(data.size(), 8);
  for (std::size_t i = 0; i < count; ++i) number |= std::uint64_t{data[i]} << (8 * i);
  return number;
}

}  // namespace platform
