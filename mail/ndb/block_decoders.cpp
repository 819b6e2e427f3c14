// Table look-ups of every byte: one at a time, or 64 at a time through two 128-entry permutes
// per 256-entry table.
#include "mail/ndb/block_decoders.h"

#include <array>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace ndb {
namespace {

void PermuteByByte(std::span<const uint8_t, 256> table, std::span<uint8_t> data) {
  for (uint8_t& byte : data) byte = table[byte];
}

// The key word of the cyclic encoding, which counts up by one per byte.
uint16_t CyclicWord(uint32_t key) { return static_cast<uint16_t>(key ^ (key >> 16)); }

void CyclicByByte(std::span<const uint8_t, 768> tables, uint32_t key, std::span<uint8_t> data) {
  const uint8_t* r = tables.data();
  const uint8_t* s = r + 256;
  const uint8_t* i = r + 512;
  uint16_t w = CyclicWord(key);
  for (uint8_t& byte : data) {
    auto low = static_cast<uint8_t>(w);
    auto high = static_cast<uint8_t>(w >> 8);
    uint8_t b = r[static_cast<uint8_t>(byte + low)];
    b = s[static_cast<uint8_t>(b + high)];
    b = i[static_cast<uint8_t>(b - high)];
    byte = static_cast<uint8_t>(b - low);
    ++w;
  }
}

#if defined(__x86_64__)
#define TAMBLET_PERMUTE64 __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// A 256-byte table in four registers: the low seven bits of an index pick an entry of each
// half, the top bit the half.
struct Table64 {
  __m512i quarters[4];
};

TAMBLET_PERMUTE64 Table64 LoadTable(const uint8_t* table) {
  return {{_mm512_loadu_si512(table), _mm512_loadu_si512(table + 64), _mm512_loadu_si512(table + 128),
           _mm512_loadu_si512(table + 192)}};
}

TAMBLET_PERMUTE64 __m512i LookUp(const Table64& table, __m512i indexes) {
  const __m512i low = _mm512_permutex2var_epi8(table.quarters[0], indexes, table.quarters[1]);
  const __m512i high = _mm512_permutex2var_epi8(table.quarters[2], indexes, table.quarters[3]);
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(indexes), low, high);
}

// Runs decode(bytes, at) on each 64 bytes of `data` (fewer at the end), with the lanes past
// the end neither read nor written.
template <typename Decode>
TAMBLET_PERMUTE64 void Each64(std::span<uint8_t> data, Decode decode) {
  for (size_t at = 0; at < data.size(); at += 64) {
    const size_t left = data.size() - at;
    const __mmask64 lanes = left >= 64 ? ~__mmask64{0} : (__mmask64{1} << left) - 1;
    uint8_t* bytes = data.data() + at;
    _mm512_mask_storeu_epi8(bytes, lanes, decode(_mm512_maskz_loadu_epi8(lanes, bytes), at));
  }
}

TAMBLET_PERMUTE64 void Permute64(std::span<const uint8_t, 256> table, std::span<uint8_t> data) {
  const Table64 lookUp = LoadTable(table.data());
  Each64(data, [&](__m512i stored, size_t) TAMBLET_PERMUTE64 { return LookUp(lookUp, stored); });
}

constexpr std::array<uint8_t, 64> kLanePlaces = [] {
  std::array<uint8_t, 64> places{};
  for (size_t lane = 0; lane < places.size(); ++lane) places[lane] = static_cast<uint8_t>(lane);
  return places;
}();

// Lane j of the 64 bytes from `at` has the key word w + at + j: its low byte is the first
// lane's plus j, its high byte the first lane's plus one where the low byte wrapped.
TAMBLET_PERMUTE64 void Cyclic64(std::span<const uint8_t, 768> tables, uint32_t key, std::span<uint8_t> data) {
  const Table64 r = LoadTable(tables.data());
  const Table64 s = LoadTable(tables.data() + 256);
  const Table64 i = LoadTable(tables.data() + 512);
  const __m512i place = _mm512_loadu_si512(kLanePlaces.data());
  const uint16_t w = CyclicWord(key);
  Each64(data, [&](__m512i stored, size_t at) TAMBLET_PERMUTE64 {
    const auto first = static_cast<uint16_t>(w + at);
    const __m512i firstLow = _mm512_set1_epi8(static_cast<char>(first & 0xFF));
    const __m512i low = _mm512_add_epi8(firstLow, place);
    const __m512i firstHigh = _mm512_set1_epi8(static_cast<char>(first >> 8));
    const __m512i high = _mm512_mask_add_epi8(firstHigh, _mm512_cmplt_epu8_mask(low, firstLow), firstHigh,
                                              _mm512_set1_epi8(1));
    __m512i b = LookUp(r, _mm512_add_epi8(stored, low));
    b = LookUp(s, _mm512_add_epi8(b, high));
    b = LookUp(i, _mm512_sub_epi8(b, high));
    return _mm512_sub_epi8(b, low);
  });
}

#undef TAMBLET_PERMUTE64
#endif

}  // namespace

bool CanRun(BlockDecoder decoder) {
  switch (decoder) {
    case BlockDecoder::kByByte: return true;
#if defined(__x86_64__)
    case BlockDecoder::kPermute64:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512vbmi");
#else
    case BlockDecoder::kPermute64: return false;
#endif
  }
  return false;
}

BlockDecoder FastestBlockDecoder() {
  return CanRun(BlockDecoder::kPermute64) ? BlockDecoder::kPermute64 : BlockDecoder::kByByte;
}

void DecodePermute(BlockDecoder decoder, std::span<const uint8_t, 256> table, std::span<uint8_t> data) {
#if defined(__x86_64__)
  if (decoder == BlockDecoder::kPermute64) return Permute64(table, data);
#endif
  PermuteByByte(table, data);
}

void DecodeCyclic(BlockDecoder decoder, std::span<const uint8_t, 768> tables, uint32_t key,
                  std::span<uint8_t> data) {
#if defined(__x86_64__)
  if (decoder == BlockDecoder::kPermute64) return Cyclic64(tables, key, data);
#endif
  CyclicByByte(tables, key, data);
}

}  // namespace ndb
