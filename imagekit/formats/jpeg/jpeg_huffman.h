// Huffman decoding of a JPEG scan for the decoder at one eighth of the size: a bit reader
// over destuffed scan bytes, a coefficient decoder, and a table that skips the AC
// coefficients of a block several codes at a time.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "imagekit/formats/jpeg/jpeg_first_scan_header.h"

namespace imagekit {

// The signed value that `size` (1 to 16) value bits `raw` stand for: those with a leading 0
// are negative (the JPEG extension).
inline int ExtendJpegValue(int raw, unsigned size) { return raw < (1 << (size - 1)) ? raw - (1 << size) + 1 : raw; }

// Reads bits most significant first. The bytes must be readable up to 8 past any point the
// reader reaches: Refill loads 8 at a time.
class JpegBitReader {
 public:
  explicit JpegBitReader(const std::uint8_t* next) : next_(next) {}

  // Afterwards at least 56 bits are buffered.
  void Refill() {
    std::uint64_t word;
    std::memcpy(&word, next_, sizeof word);
    bits_ |= __builtin_bswap64(word) >> count_;
    next_ += (63 - count_) >> 3;
    count_ |= 56;
  }
  std::uint32_t Peek(unsigned count) const { return static_cast<std::uint32_t>(bits_ >> (64 - count)); }
  void Consume(unsigned count) {
    bits_ <<= count;
    count_ -= count;
  }
  // Takes `count` (0 to 16) bits as a signed value (ExtendJpegValue).
  int TakeExtended(unsigned count) {
    if (count == 0) return 0;
    const int value = static_cast<int>(Peek(count));
    Consume(count);
    return ExtendJpegValue(value, count);
  }
  // Where the next load comes from, and the bits loaded before it but not yet taken.
  const std::uint8_t* Next() const { return next_; }
  unsigned Buffered() const { return count_; }
  // The bytes from Next() on moved to `next`.
  void Rebase(const std::uint8_t* next) { next_ = next; }

 private:
  const std::uint8_t* next_;
  std::uint64_t bits_ = 0;
  unsigned count_ = 0;
};

// Canonical code lengths and offsets of one table, for codes the quick tables cannot take.
struct CanonicalCodes {
  std::array<std::int32_t, 17> maxCode{};  // by length; -1 when there is no code of that length
  std::array<std::int32_t, 17> firstIndex{};  // symbol index of a length's first code, minus that code
  std::array<std::uint8_t, 256> symbols{};

  // The symbol that starts the buffered bits and its code length, nullopt for a code the
  // table does not have. Needs 16 bits buffered.
  std::optional<std::pair<std::uint8_t, unsigned>> Decode(const JpegBitReader& reader) const {
    for (unsigned length = 1; length <= 16; ++length) {
      const auto code = static_cast<std::int32_t>(reader.Peek(length));
      if (code <= maxCode[length]) return std::pair{symbols[static_cast<std::size_t>(firstIndex[length] + code)], length};
    }
    return std::nullopt;
  }
};

// Builds the codes of a table; false when the lengths do not make a prefix code, or a DC
// table has a symbol above 15.
bool BuildCanonicalCodes(const HuffmanTableSpec& spec, bool dcTable, CanonicalCodes& codes);

// Coefficients one at a time with their values, DC differences or AC coefficients: each
// entry of the quick table holds a code of up to kQuickBits bits, its symbol, and when they
// fit in those bits as well, its value bits already extended.
class CoefficientDecoder {
 public:
  static constexpr unsigned kQuickBits = 10;

  struct Coefficient {
    // The size of the value; for an AC coefficient, the run of zeros before it << 4 as well,
    // with size 0 for EOB and the 16-zero run.
    unsigned symbol;
    int value;
  };

  bool Build(const HuffmanTableSpec& spec, bool dcTable);
  // The next coefficient; nullopt for a code the table does not have. Needs 31 bits buffered.
  std::optional<Coefficient> Take(JpegBitReader& reader) const {
    const Entry entry = quick_[reader.Peek(kQuickBits)];
    if (entry.bits & kValueIncluded) {
      reader.Consume(entry.bits & ~kValueIncluded);
      return Coefficient{entry.symbol, entry.value};
    }
    unsigned symbol = entry.symbol;
    if (entry.bits != 0) {
      reader.Consume(entry.bits);
    } else {
      const auto decoded = codes_.Decode(reader);
      if (!decoded) return std::nullopt;
      reader.Consume(decoded->second);
      symbol = decoded->first;
    }
    return Coefficient{symbol, reader.TakeExtended(symbol & 15)};
  }

 private:
  static constexpr std::uint8_t kValueIncluded = 0x80;
  struct Entry {
    std::int16_t value = 0;
    std::uint8_t symbol = 0;
    std::uint8_t bits = 0;  // bits taken (the code's, or with kValueIncluded the value's too); 0: slow
  };

  CanonicalCodes codes_;
  std::array<Entry, 1 << kQuickBits> quick_{};
};

// Skips the AC coefficients of one block. Each entry of the quick table, indexed by the next
// kQuickBits bits, tells how many bits the whole codes (with their value bits) that fit in
// them take, how many zigzag positions they move on, and whether they end the block.
class AcSkipper {
 public:
  static constexpr unsigned kQuickBits = 13;

  bool Build(const HuffmanTableSpec& spec);
  // Moves the reader past the block's AC codes; false for a code the table does not have.
  bool SkipBlock(JpegBitReader& reader) const {
    unsigned position = 0;  // zigzag index of the last coefficient passed
    for (;;) {
      reader.Refill();
      // Quick steps take at most kQuickBits bits each, all from one refill.
      unsigned step = 0;
      for (; step < kQuickStepsPerRefill; ++step) {
        const std::uint16_t entry = quick_[reader.Peek(kQuickBits)];
        const unsigned advance = entry >> kAdvanceShift & kAdvanceMask;
        // A run that reaches the last position may end the block before its last code; an
        // entry without a run says it reaches it.
        if (position + advance >= 63) break;
        reader.Consume(entry & kBitsMask);
        position += advance;
        if (entry & kEndsBlock) return true;
      }
      if (step < kQuickStepsPerRefill) {
        reader.Refill();
        const auto decoded = codes_.Decode(reader);
        if (!decoded) return false;
        reader.Consume(decoded->second + (decoded->first & 15));
        const unsigned advance = StepOf(decoded->first);
        position += advance;
        if (advance == 0 || position >= 63) return true;
      }
    }
  }

 private:
  static constexpr unsigned kQuickStepsPerRefill = 56 / kQuickBits;
  static constexpr std::uint16_t kBitsMask = 15;
  static constexpr unsigned kAdvanceShift = 4;
  static constexpr std::uint16_t kAdvanceMask = 63;
  static constexpr std::uint16_t kEndsBlock = 1u << 10;
  static constexpr unsigned kNoRun = 63;

  // How many zigzag positions a symbol moves on; 0 for one that ends the block (EOB, and any
  // zero-length symbol but the 16-zero run, as libjpeg reads them).
  static unsigned StepOf(unsigned symbol) {
    const unsigned run = symbol >> 4, size = symbol & 15;
    if (size != 0) return run + 1;
    return run == 15 ? 16 : 0;
  }

  CanonicalCodes codes_;
  // Bits 0-3: bits taken; 4-9: positions moved on (under 63, or 63 for no run: decode the
  // code the slow way); 10: the run ends the block.
  std::array<std::uint16_t, 1 << kQuickBits> quick_{};
};

}  // namespace imagekit
