// Every way of decoding gives the bytes a look-up of each byte gives, whatever the length and
// wherever the bytes start.
#include "mail/ndb/permute_decoder.h"

#include <gtest/gtest.h>

#include <array>

#include "mail/ndb/block_encoding.h"
#include "tests/mail/ndb/pattern_bytes.h"

namespace {

using ndb::PermuteDecoder;

TEST(PermuteDecoder, EveryDecoderAgreesWithALookUpOfEachByte) {
  const auto table = ndb::EncodingTables().subspan<512, 256>();
  // Lengths about the widths the decoders take at a time, and past a block; each starts at
  // several offsets from an aligned address and holds all 256 byte values when long enough.
  constexpr std::array<size_t, 14> kLengths = {0, 1, 15, 16, 31, 32, 33, 63, 64, 65, 127, 256, 300, 8180};
  ASSERT_TRUE(ndb::CanRun(PermuteDecoder::kByByte));
  ASSERT_TRUE(ndb::CanRun(ndb::FastestPermuteDecoder()));
  for (PermuteDecoder decoder : {PermuteDecoder::kByByte, PermuteDecoder::kPermute64}) {
    if (!ndb::CanRun(decoder)) continue;
    for (size_t length : kLengths) {
      for (size_t start = 0; start < 4; ++start) {
        ndb::Bytes bytes = ndbtest::PatternBytes(start + length + 8, static_cast<uint8_t>(length));
        const ndb::Bytes stored = bytes;
        ndb::DecodePermute(decoder, table, std::span<uint8_t>(bytes).subspan(start, length));
        for (size_t i = 0; i < bytes.size(); ++i) {
          const bool inside = i >= start && i < start + length;
          ASSERT_EQ(bytes[i], inside ? table[stored[i]] : stored[i])
              << "decoder " << static_cast<int>(decoder) << ", length " << length << ", start " << start
              << ", byte " << i;
        }
      }
    }
  }
}

}  // namespace
