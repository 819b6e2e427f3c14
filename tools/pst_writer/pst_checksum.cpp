/*
 * Computes the PST CRC-32 with slice-by-eight lookup tables, built once during static
 * initialization, and the 16-bit block signature. PstCrc folds eight input bytes per step and
 * finishes any tail one byte at a time. No final inversion is applied, so a caller can pass an
 * earlier result as `crc` to continue over more data.
 */
#include "tools/pst_writer/pst_checksum.h"

#include <array>

namespace pstwriter {
namespace {

// Eight tables of 256 entries: eight bytes are folded per step.
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

// Table 0 is the ordinary byte-wise table. Table t gives the effect of a byte followed by t zero
// bytes, which lets one step combine eight bytes through eight independent lookups.
CrcTables MakeTables() {
  CrcTables tables{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    tables[0][i] = c;
  }
  for (uint32_t i = 0; i < 256; ++i) {
    for (size_t t = 1; t < 8; ++t) {
      uint32_t previous = tables[t - 1][i];
      tables[t][i] = (previous >> 8) ^ tables[0][previous & 0xFF];
    }
  }
  return tables;
}

const CrcTables kTables = MakeTables();

}  // namespace

uint32_t PstCrc(const uint8_t* data, size_t size, uint32_t crc) {
  while (size >= 8) {
    // Only the first four bytes are XORed into the 32-bit register, read as a little-endian word.
    // The last four bytes index their tables directly.
    uint32_t low = crc ^ (data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24);
    crc = kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^ kTables[5][(low >> 16) & 0xFF] ^
          kTables[4][low >> 24] ^ kTables[3][data[4]] ^ kTables[2][data[5]] ^ kTables[1][data[6]] ^
          kTables[0][data[7]];
    data += 8;
    size -= 8;
  }
  while (size-- > 0) crc = kTables[0][(crc ^ *data++) & 0xFF] ^ (crc >> 8);
  return crc;
}

uint16_t BlockSignature(uint64_t offset, uint64_t bid) {
  uint64_t folded = offset ^ bid;
  // For example, offset XOR bid = 0x12345678 gives 0x1234 XOR 0x5678 = 0x444C; the cast drops the
  // high half.
  return static_cast<uint16_t>((folded >> 16) ^ folded);
}

}  // namespace pstwriter
