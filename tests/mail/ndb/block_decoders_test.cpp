// Every way of decoding gives the bytes of a look-up per byte, whatever the length, wherever
// the bytes start and, for the cyclic encoding, wherever the key word wraps.
#include "mail/ndb/block_decoders.h"

#include <gtest/gtest.h>

#include <array>

#include "mail/ndb/block_encoding.h"
#include "tests/mail/ndb/pattern_bytes.h"

namespace {

using ndb::BlockDecoder;

// Lengths about the widths the decoders take at a time, and past a block; long ones hold all
// 256 byte values.
constexpr std::array<size_t, 14> kLengths = {0, 1, 15, 16, 31, 32, 33, 63, 64, 65, 127, 256, 300, 8180};

// Calls check(decoder, bytes, place) for each decoder the processor runs, each length, and
// bytes that start at several offsets from an aligned address, with 8 bytes after them.
template <typename Check>
void ForEachDecoderAndPlace(Check check) {
  ASSERT_TRUE(ndb::CanRun(ndb::FastestBlockDecoder()));
  for (BlockDecoder decoder : {BlockDecoder::kByByte, BlockDecoder::kPermute64}) {
    if (!ndb::CanRun(decoder)) continue;
    for (size_t length : kLengths) {
      for (size_t start = 0; start < 4; ++start) {
        ndb::Bytes bytes = ndbtest::PatternBytes(start + length + 8, static_cast<uint8_t>(length));
        check(decoder, bytes, std::span<uint8_t>(bytes).subspan(start, length));
      }
    }
  }
}

// Only the bytes in `place` changed, each to what `expected` gives for it.
template <typename Expected>
void ExpectOnlyPlaceDecoded(BlockDecoder decoder, const ndb::Bytes& stored, const ndb::Bytes& bytes,
                            std::span<const uint8_t> place, Expected expected) {
  const size_t start = static_cast<size_t>(place.data() - bytes.data());
  for (size_t i = 0; i < bytes.size(); ++i) {
    const bool inside = i >= start && i < start + place.size();
    ASSERT_EQ(bytes[i], inside ? expected(i - start, stored[i]) : stored[i])
        << "decoder " << static_cast<int>(decoder) << ", length " << place.size() << ", start " << start
        << ", byte " << i;
  }
}

TEST(BlockDecoders, PermuteAgreesWithALookUpOfEachByte) {
  const auto table = ndb::EncodingTables().subspan<512, 256>();
  ForEachDecoderAndPlace([&](BlockDecoder decoder, ndb::Bytes& bytes, std::span<uint8_t> place) {
    const ndb::Bytes stored = bytes;
    ndb::DecodePermute(decoder, table, place);
    ExpectOnlyPlaceDecoded(decoder, stored, bytes, place, [&](size_t, uint8_t byte) { return table[byte]; });
  });
}

TEST(BlockDecoders, CyclicAgreesWithTheByteByByteRoundForEveryKey) {
  const auto tables = ndb::EncodingTables();
  // Keys whose word's low byte wraps in the first lanes, in a later 64 and at 0xFFFF.
  for (uint32_t key : {0u, 0x12345678u, 0x0000FFC1u, 0x00FF00F0u, 0xFFFF0000u, 0x0001FFFFu}) {
    ForEachDecoderAndPlace([&](BlockDecoder decoder, ndb::Bytes& bytes, std::span<uint8_t> place) {
      ndb::Bytes expected(place.begin(), place.end());
      ndb::DecodeCyclic(BlockDecoder::kByByte, tables, key, expected);
      const ndb::Bytes stored = bytes;
      ndb::DecodeCyclic(decoder, tables, key, place);
      ExpectOnlyPlaceDecoded(decoder, stored, bytes, place, [&](size_t at, uint8_t) { return expected[at]; });
      // Its own inverse.
      ndb::DecodeCyclic(decoder, tables, key, place);
      ASSERT_EQ(bytes, stored) << "key " << key;
    });
  }
}

}  // namespace
