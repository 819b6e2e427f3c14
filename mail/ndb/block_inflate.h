// Inflating the deflated data of a block (zlib stream) to its declared size.
#pragma once

#include <cstdint>
#include <span>

#include "mail/ndb/ndb_types.h"

namespace ndb {

// The most a deflate stream inflates per stored byte.
constexpr uint64_t kLargestInflation = 1032;

// Exactly `inflatedSize` bytes; FormatError when the stream is damaged, ends early or holds
// more.
Bytes InflateBlock(std::span<const uint8_t> stored, uint32_t inflatedSize);

}  // namespace ndb
