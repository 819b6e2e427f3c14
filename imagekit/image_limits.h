// Size limits that every reader checks before it allocates a picture.
#pragma once

#include <cstdint>
#include <string>

namespace imagekit {

inline constexpr std::uint32_t kMaxImageSide = 65535;
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// Fuzz builds refuse pictures over 64K pixels early so that tiny inputs cannot stall the
// fuzzer.
inline constexpr std::uint64_t kMaxImagePixels = std::uint64_t{1} << 16;
#else
inline constexpr std::uint64_t kMaxImagePixels = std::uint64_t{1} << 28;
#endif

// False with a message in `error` when a width x height picture is empty or too large.
bool CheckImageSize(std::uint64_t width, std::uint64_t height, std::string& error);

// Bytes of one packed row of `width` pixels at `bitsPerPixel`.
inline std::uint64_t PackedRowBytes(std::uint64_t width, unsigned bitsPerPixel) {
  return (width * bitsPerPixel + 7) / 8;
}

}  // namespace imagekit
