// Decoding of data-block bytes stored with the file's permute or cyclic encoding.
#pragma once

#include <cstdint>
#include <span>

#include "mail/ndb/ndb_types.h"

namespace ndb {

// Decodes `data` in place; the cyclic encoding is keyed on the block id.
void DecodeBlock(BlockEncoding encoding, uint64_t bid, std::span<uint8_t> data);

// The three 256-byte substitution tables (R, S, I) both encodings share.
std::span<const uint8_t, 768> EncodingTables();

}  // namespace ndb
