// Float-to-integer steps of the size rules, safe for any value a command line can give.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace picture {

// Truncates toward zero; values beyond the 32-bit range (and NaN, as 0) are clamped, so a
// huge request becomes a size the kit refuses instead of undefined behaviour.
inline std::int32_t TruncToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

}  // namespace picture
