/*
 * Builds the lookup structures that the header's inline decoders use. Canonical code bounds come
 * from a table's counts. CoefficientDecoder gets a 10-bit table that resolves a code, and often
 * its value bits, in one lookup. AcSkipper gets a 13-bit table that chains several whole AC codes
 * per lookup. Both quick tables fall back to CanonicalCodes for bit patterns they leave empty.
 */
#include "imagekit/formats/jpeg/jpeg_huffman.h"

namespace imagekit {
namespace {

constexpr unsigned kMaxDcSymbol = 15;

// Looks up the code that starts `position` bits into a quick index of `indexBits` bits.
std::optional<std::pair<std::uint8_t, unsigned>> CodeAt(const CanonicalCodes& codes, std::uint32_t index,
                                                         unsigned indexBits, unsigned position) {
  // Lengths are tried from the shortest: the first one whose prefix value is at most maxCode is
  // the code, and firstIndex turns that value into a symbol index.
  for (unsigned length = 1; position + length <= indexBits; ++length) {
    const auto code = static_cast<std::int32_t>(index >> (indexBits - position - length) & ((1u << length) - 1));
    if (code <= codes.maxCode[length]) {
      return std::pair{codes.symbols[static_cast<std::size_t>(codes.firstIndex[length] + code)], length};
    }
  }
  return std::nullopt;
}

}  // namespace

bool BuildCanonicalCodes(const HuffmanTableSpec& spec, bool dcTable, CanonicalCodes& codes) {
  std::int32_t code = 0;
  std::size_t index = 0;
  for (unsigned length = 1; length <= 16; ++length) {
    const unsigned count = spec.countsByLength[length - 1];
    codes.maxCode[length] = -1;
    if (count != 0) {
      codes.firstIndex[length] = static_cast<std::int32_t>(index) - code;
      code += static_cast<std::int32_t>(count);
      index += count;
      // E.g. three codes of length 2 are 00, 01 and 10, leaving code 3 < 4; a fourth would make
      // code 4 and fail, since 11 would be all ones.
      if (code >= (std::int32_t{1} << length)) return false;  // no room left, or an all-ones code
      codes.maxCode[length] = code - 1;
    }
    code <<= 1;
  }
  if (index != spec.symbols.size()) return false;
  for (std::size_t i = 0; i < index; ++i) {
    if (dcTable && spec.symbols[i] > kMaxDcSymbol) return false;
    codes.symbols[i] = spec.symbols[i];
  }
  return true;
}

bool CoefficientDecoder::Build(const HuffmanTableSpec& spec, bool dcTable) {
  if (!BuildCanonicalCodes(spec, dcTable, codes_)) return false;
  for (std::uint32_t index = 0; index < quick_.size(); ++index) {
    const auto decoded = CodeAt(codes_, index, kQuickBits, 0);
    if (!decoded) continue;
    Entry& entry = quick_[index];
    const auto [symbol, length] = *decoded;
    const unsigned size = symbol & 15;
    entry.symbol = symbol;
    entry.bits = static_cast<std::uint8_t>(length);
    // E.g. a 3-bit code with symbol 0x02 takes two value bits, 5 in all; raw 01 extends to -2 and
    // is stored with kValueIncluded.
    if (length + size <= kQuickBits) {
      const int raw = static_cast<int>(index >> (kQuickBits - length - size) & ((1u << size) - 1));
      entry.value = static_cast<std::int16_t>(size == 0 ? 0 : ExtendJpegValue(raw, size));
      entry.bits = static_cast<std::uint8_t>((length + size) | kValueIncluded);
    }
  }
  return true;
}

bool AcSkipper::Build(const HuffmanTableSpec& spec) {
  if (!BuildCanonicalCodes(spec, false, codes_)) return false;
  for (std::uint32_t index = 0; index < quick_.size(); ++index) {
    unsigned bits = 0, advance = 0;
    bool endsBlock = false;
    while (!endsBlock) {
      const auto decoded = CodeAt(codes_, index, kQuickBits, bits);
      if (!decoded) break;
      const unsigned codeBits = decoded->second + (decoded->first & 15);
      const unsigned step = StepOf(decoded->first);
      // A run that reaches the last position is never taken quickly; stop short of it.
      if (bits + codeBits > kQuickBits || advance + step >= 63) break;
      bits += codeBits;
      advance += step;
      endsBlock = step == 0;
    }
    // No whole code fits, so the no-run marker makes SkipBlock decode this index the slow way.
    if (bits == 0) advance = kNoRun;
    quick_[index] = static_cast<std::uint16_t>(bits | advance << kAdvanceShift | (endsBlock ? kEndsBlock : 0));
  }
  return true;
}

}  // namespace imagekit
