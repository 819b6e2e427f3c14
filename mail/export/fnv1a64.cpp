#include "mail/export/fnv1a64.h"

std::uint64_t Fnv1a64(std::string_view bytes, std::uint64_t hash) {
  for (const char byte : bytes) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= kFnv1a64Prime;
  }
  return hash;
}
