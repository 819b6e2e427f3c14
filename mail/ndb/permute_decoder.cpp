// Table look-ups of every byte: one at a time, 32 at a time through sixteen 16-entry shuffles,
// or 64 at a time through two 128-entry permutes.
#include "mail/ndb/permute_decoder.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace ndb {
namespace {

void DecodeByByte(std::span<const uint8_t, 256> table, std::span<uint8_t> data) {
  for (uint8_t& byte : data) byte = table[byte];
}

#if defined(__x86_64__)

// Each 16-entry slice of the table is looked up with the byte's low four bits, and only the
// bytes whose high four bits name that slice keep the result: x ^ (slice << 4) lies below 16
// for them alone, and adding 0x70 with saturation sets the top bit, which makes the shuffle
// give 0, for all others.
__attribute__((target("avx2"))) void DecodeShuffle32(std::span<const uint8_t, 256> table,
                                                     std::span<uint8_t> data) {
  __m256i slices[16];
  for (int slice = 0; slice < 16; ++slice) {
    slices[slice] = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.data() + 16 * slice)));
  }
  const __m256i outside = _mm256_set1_epi8(0x70);
  size_t at = 0;
  for (; at + 32 <= data.size(); at += 32) {
    auto* bytes = reinterpret_cast<__m256i*>(data.data() + at);
    const __m256i stored = _mm256_loadu_si256(bytes);
    __m256i decoded = _mm256_setzero_si256();
    for (int slice = 0; slice < 16; ++slice) {
      const __m256i index = _mm256_adds_epu8(_mm256_xor_si256(stored, _mm256_set1_epi8(static_cast<char>(slice << 4))), outside);
      decoded = _mm256_or_si256(decoded, _mm256_shuffle_epi8(slices[slice], index));
    }
    _mm256_storeu_si256(bytes, decoded);
  }
  DecodeByByte(table, data.subspan(at));
}

// The low seven bits pick an entry of each half of the table, the top bit the half.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void DecodePermute64(std::span<const uint8_t, 256> table,
                                                                           std::span<uint8_t> data) {
  const __m512i quarter0 = _mm512_loadu_si512(table.data());
  const __m512i quarter1 = _mm512_loadu_si512(table.data() + 64);
  const __m512i quarter2 = _mm512_loadu_si512(table.data() + 128);
  const __m512i quarter3 = _mm512_loadu_si512(table.data() + 192);
  for (size_t at = 0; at < data.size(); at += 64) {
    const size_t left = data.size() - at;
    const __mmask64 lanes = left >= 64 ? ~__mmask64{0} : (__mmask64{1} << left) - 1;
    uint8_t* bytes = data.data() + at;
    const __m512i stored = _mm512_maskz_loadu_epi8(lanes, bytes);
    const __m512i low = _mm512_permutex2var_epi8(quarter0, stored, quarter1);
    const __m512i high = _mm512_permutex2var_epi8(quarter2, stored, quarter3);
    _mm512_mask_storeu_epi8(bytes, lanes, _mm512_mask_blend_epi8(_mm512_movepi8_mask(stored), low, high));
  }
}

#endif

}  // namespace

bool CanRun(PermuteDecoder decoder) {
  switch (decoder) {
    case PermuteDecoder::kByByte: return true;
#if defined(__x86_64__)
    case PermuteDecoder::kShuffle32: return __builtin_cpu_supports("avx2");
    case PermuteDecoder::kPermute64:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512vbmi");
#else
    case PermuteDecoder::kShuffle32:
    case PermuteDecoder::kPermute64: return false;
#endif
  }
  return false;
}

PermuteDecoder FastestPermuteDecoder() {
  for (PermuteDecoder decoder : {PermuteDecoder::kPermute64, PermuteDecoder::kShuffle32}) {
    if (CanRun(decoder)) return decoder;
  }
  return PermuteDecoder::kByByte;
}

void DecodePermute(PermuteDecoder decoder, std::span<const uint8_t, 256> table, std::span<uint8_t> data) {
  switch (decoder) {
#if defined(__x86_64__)
    case PermuteDecoder::kPermute64: DecodePermute64(table, data); return;
    case PermuteDecoder::kShuffle32: DecodeShuffle32(table, data); return;
#else
    case PermuteDecoder::kPermute64:
    case PermuteDecoder::kShuffle32:
#endif
    case PermuteDecoder::kByByte: DecodeByByte(table, data); return;
  }
}

}  // namespace ndb
