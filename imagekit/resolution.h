// Conversions between dots per inch and the pixels per metre that BMP and PNG store.
#pragma once

#include <cstdint>

namespace imagekit {

inline std::uint16_t DpiFromPixelsPerMetre(std::uint32_t ppm) {
  const std::uint64_t dpi = (std::uint64_t{ppm} * 254 + 5000) / 10000;
  return static_cast<std::uint16_t>(dpi > 65535 ? 65535 : dpi);
}

inline std::uint32_t PixelsPerMetreFromDpi(std::uint16_t dpi) {
  return static_cast<std::uint32_t>((std::uint64_t{dpi} * 10000 + 127) / 254);
}

}  // namespace imagekit
