// The decoders of the two block encodings, both table look-ups per byte, done 64 bytes at a
// time with the processor's byte permutes where it has them. (Sixteen 16-entry shuffles of
// AVX2 per 32 bytes came out slower than a look-up per byte.)
#pragma once

#include <cstdint>
#include <span>

namespace ndb {

// The ways to decode, slowest first; each gives the same bytes.
enum class BlockDecoder { kByByte, kPermute64 };

// The fastest way this processor can run.
BlockDecoder FastestBlockDecoder();
bool CanRun(BlockDecoder decoder);

// The processor must be able to run `decoder`. Both decode `data` in place.
// Permute: each byte becomes its entry in `table`.
void DecodePermute(BlockDecoder decoder, std::span<const uint8_t, 256> table, std::span<uint8_t> data);
// Cyclic: three look-ups through the tables R, S and I in turn, keyed on `key` and the byte's
// place; its own inverse.
void DecodeCyclic(BlockDecoder decoder, std::span<const uint8_t, 768> tables, uint32_t key,
                  std::span<uint8_t> data);

}  // namespace ndb
