// The permute encoding's decoder, a table look-up per byte, done 64 bytes at a time with the
// processor's byte permutes where it has them. (Sixteen 16-entry shuffles of AVX2 came out
// slower than a look-up per byte.)
#pragma once

#include <cstdint>
#include <span>

namespace ndb {

// The ways to decode, slowest first; each gives the same bytes.
enum class PermuteDecoder { kByByte, kPermute64 };

// The fastest way this processor can run.
PermuteDecoder FastestPermuteDecoder();
bool CanRun(PermuteDecoder decoder);

// Replaces each byte of `data` by its entry in the 256-byte `table`, in the way given, which
// the processor must be able to run.
void DecodePermute(PermuteDecoder decoder, std::span<const uint8_t, 256> table, std::span<uint8_t> data);

}  // namespace ndb
