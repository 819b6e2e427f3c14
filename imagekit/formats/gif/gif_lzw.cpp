/*
 * Writes one frame's GIF image data: the minimum code size byte, then codes from one of three
 * coders packed by GifCodePacker into sub-blocks, then the terminator. The LZW coder keeps a
 * hashed dictionary of (prefix code, next index) pairs. It sends the code of the longest known
 * string each time a new pair appears and learns that pair as the next code. After code 4095 it
 * sends a clear code and starts the dictionary and code width over, as the decoder does on reading
 * it.
 */
#include "imagekit/formats/gif/gif_lzw.h"

#include <algorithm>

#include "imagekit/formats/gif/gif_run_length.h"

namespace imagekit {
namespace {

constexpr unsigned kMaxCode = 4095;

void WriteLzw(std::span<const std::uint8_t> indices, unsigned minCodeSize, GifCodePacker& packer) {
  // With minCodeSize 2, clear is 4 and end is 5, so the first learned code is 6 and codes start 3
  // bits wide.
  const unsigned clear = 1u << minCodeSize, end = clear + 1;
  // Dictionary: (prefix code, next index) -> code, in an open-addressed table.
  constexpr std::size_t kTableSize = 5003;
  std::vector<std::int32_t> keys(kTableSize, -1);
  std::vector<std::uint16_t> codes(kTableSize, 0);
  unsigned width = minCodeSize + 1, next = end + 1;
  packer.Put(clear, width);
  // Empty input gives only the clear and end codes.
  if (indices.empty()) {
    packer.Put(end, width);
    return;
  }
  unsigned prefix = indices[0];
  for (std::size_t i = 1; i < indices.size(); ++i) {
    const unsigned symbol = indices[i];
    // A prefix of at most 12 bits above an 8-bit index fits in a positive int32, so -1 can mark an
    // empty slot.
    const std::int32_t key = static_cast<std::int32_t>(prefix << 8 | symbol);
    // Linear probing from a hash of both parts; at most about 4090 keys go into 5003 slots, so an
    // empty slot always remains.
    std::size_t slot = (static_cast<std::size_t>(symbol) << 4 ^ prefix) % kTableSize;
    while (keys[slot] != -1 && keys[slot] != key) slot = (slot + 1) % kTableSize;
    if (keys[slot] == key) {
      prefix = codes[slot];
      continue;
    }
    // The pair is new, so the prefix is the longest match: its code is sent before the pair is
    // learned.
    packer.Put(prefix, width);
    if (next <= kMaxCode) {
      keys[slot] = key;
      codes[slot] = static_cast<std::uint16_t>(next);
      // The decoder widens its codes one code later than it learns this entry.
      if (next == (1u << width) && width < 12) ++width;
      ++next;
    } else {
      // The table is full: clear goes out at the current width, then the width and next code start
      // again.
      packer.Put(clear, width);
      std::fill(keys.begin(), keys.end(), -1);
      width = minCodeSize + 1;
      next = end + 1;
    }
    prefix = symbol;
  }
  // The pending string is sent, then end; input of one index sends just that index.
  packer.Put(prefix, width);
  packer.Put(end, width);
}

}  // namespace

void WriteGifImageData(std::span<const std::uint8_t> indices, unsigned minCodeSize, GifCoding coding,
                       std::vector<std::uint8_t>& out) {
  out.push_back(static_cast<std::uint8_t>(minCodeSize));
  GifCodePacker packer(out);
  switch (coding) {
    case GifCoding::kLzw:
      WriteLzw(indices, minCodeSize, packer);
      break;
    case GifCoding::kUncompressed:
      WriteGifUncompressedCodes(indices, minCodeSize, packer);
      break;
    case GifCoding::kRunLength:
      WriteGifRunLengthCodes(indices, minCodeSize, packer);
      break;
  }
  packer.Finish();
}

}  // namespace imagekit
