// The PST file's CRC-32 and the block and page signature.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pstwriter {

// CRC-32 (reflected polynomial 0xEDB88320) started from `crc`, without a final inversion.
uint32_t PstCrc(const uint8_t* data, size_t size, uint32_t crc = 0);

// wSig of a block or B-tree page: the file offset and the block identifier folded to 16 bits.
uint16_t BlockSignature(uint64_t offset, uint64_t bid);

}  // namespace pstwriter
