// Laying one colour level over another at an opacity.
#pragma once

#include <cstdint>

namespace imagekit {

// below x (255 - opacity) / 255 + above x opacity / 255, rounded.
inline std::uint8_t BlendLevel(std::uint8_t below, std::uint8_t above, unsigned opacity) {
  return static_cast<std::uint8_t>((below * (255u - opacity) + above * opacity + 127u) / 255u);
}

}  // namespace imagekit
