// FILETIME values for test data, from seconds since 1970-01-01 UTC.
#pragma once

#include <cstdint>

namespace testsupport {

// Seconds from 1601-01-01 to 1970-01-01.
inline constexpr std::int64_t kFiletimeEpochToUnixSeconds = 11'644'473'600;

constexpr std::uint64_t FiletimeFromUnixSeconds(std::int64_t seconds) {
  return static_cast<std::uint64_t>(seconds + kFiletimeEpochToUnixSeconds) * 10'000'000;
}

}  // namespace testsupport
