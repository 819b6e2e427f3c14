// Deterministic filler bytes for the node database tests: no two nearby blocks alike.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mail/ndb/ndb_types.h"

namespace ndbtest {

inline ndb::Bytes PatternBytes(std::size_t size, std::uint8_t salt) {
  ndb::Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + salt + (i >> 9));
  return bytes;
}

}  // namespace ndbtest
