// Table look-ups of every byte: one at a time, or 64 at a time through two 128-entry permutes.
#include "mail/ndb/permute_decoder.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace ndb {
namespace {

// Works on any processor and any length, empty included.
void DecodeByByte(std::span<const uint8_t, 256> table, std::span<uint8_t> data) {
  for (uint8_t& byte : data) byte = table[byte];
}

#if defined(__x86_64__)

// The low seven bits pick an entry of each half of the table, the top bit the half.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void DecodePermute64(std::span<const uint8_t, 256> table,
                                                                           std::span<uint8_t> data) {
  // The four loads hold the table's 256 entries, 64 per register.
  const __m512i quarter0 = _mm512_loadu_si512(table.data());
  const __m512i quarter1 = _mm512_loadu_si512(table.data() + 64);
  const __m512i quarter2 = _mm512_loadu_si512(table.data() + 128);
  const __m512i quarter3 = _mm512_loadu_si512(table.data() + 192);
  for (size_t at = 0; at < data.size(); at += 64) {
    const size_t left = data.size() - at;
    // The full mask is used when 64 or more bytes remain, else only the low `left` bits: left = 10
    // gives 0x3FF. The tail load then reads nothing past `data`, and the store writes only those
    // ten bytes.
    const __mmask64 lanes = left >= 64 ? ~__mmask64{0} : (__mmask64{1} << left) - 1;
    uint8_t* bytes = data.data() + at;
    const __m512i stored = _mm512_maskz_loadu_epi8(lanes, bytes);
    // Each permute looks up the low seven bits of a byte in the 128 bytes of its two registers:
    // `low` gives entries 0–127 and `high` gives entries 128–255.
    const __m512i low = _mm512_permutex2var_epi8(quarter0, stored, quarter1);
    const __m512i high = _mm512_permutex2var_epi8(quarter2, stored, quarter3);
    // movepi8_mask takes the top bit of each stored byte, so bytes 0x80 and above take their entry
    // from `high`.
    _mm512_mask_storeu_epi8(bytes, lanes, _mm512_mask_blend_epi8(_mm512_movepi8_mask(stored), low, high));
  }
}

#endif

}  // namespace

bool CanRun(PermuteDecoder decoder) {
  switch (decoder) {
    case PermuteDecoder::kByByte: return true;
#if defined(__x86_64__)
    // All three AVX-512 subsets that DecodePermute64 is compiled for must be present.
    case PermuteDecoder::kPermute64:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512vbmi");
#else
    case PermuteDecoder::kPermute64: return false;
#endif
  }
  // Reached only for a value outside the enum.
  return false;
}

PermuteDecoder FastestPermuteDecoder() {
  return CanRun(PermuteDecoder::kPermute64) ? PermuteDecoder::kPermute64 : PermuteDecoder::kByByte;
}

void DecodePermute(PermuteDecoder decoder, std::span<const uint8_t, 256> table, std::span<uint8_t> data) {
  switch (decoder) {
#if defined(__x86_64__)
    case PermuteDecoder::kPermute64: DecodePermute64(table, data); return;
#else
    // Off x86-64 nothing runs kPermute64, and it falls through to the byte-by-byte decoder.
    case PermuteDecoder::kPermute64:
#endif
    case PermuteDecoder::kByByte: DecodeByByte(table, data); return;
  }
}

}  // namespace ndb
