// The engine's one hash: 64-bit FNV-1a with the published offset basis and prime.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::uint64_t kFnv1a64OffsetBasis = 0xCBF29CE484222325ULL;
inline constexpr std::uint64_t kFnv1a64Prime = 0x100000001B3ULL;

// The hash of the bytes. A hash of earlier bytes passed as `hash` continues it, so that
// Fnv1a64(b, Fnv1a64(a)) == Fnv1a64(a + b).
std::uint64_t Fnv1a64(std::string_view bytes, std::uint64_t hash = kFnv1a64OffsetBasis);
// 16 lower-case hexadecimal digits.
std::string FormatHex64(std::uint64_t value);
