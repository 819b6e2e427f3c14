/*
 * Hashes bytes with 64-bit FNV-1a, one xor and one multiply per byte, and prints a hash as 16
 * zero-padded hex digits.
 */
#include "mail/export/fnv1a64.h"

#include <cstdio>

std::uint64_t Fnv1a64(std::string_view bytes, std::uint64_t hash) {
  for (const char byte : bytes) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= kFnv1a64Prime;
  }
  return hash;
}

std::string FormatHex64(std::uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}
