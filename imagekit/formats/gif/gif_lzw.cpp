#include "imagekit/formats/gif/gif_lzw.h"

#include <algorithm>

namespace imagekit {
namespace {

constexpr unsigned kMaxCode = 4095;

// Gathers codes least significant bit first and cuts them into sub-blocks of 255 bytes.
class CodePacker {
 public:
  explicit CodePacker(std::vector<std::uint8_t>& out) : out_(out) {}
  void Put(unsigned code, unsigned width) {
    bits_ |= std::uint32_t{code} << count_;
    count_ += width;
    while (count_ >= 8) {
      Byte(static_cast<std::uint8_t>(bits_));
      bits_ >>= 8;
      count_ -= 8;
    }
  }
  void Finish() {
    if (count_ > 0) Byte(static_cast<std::uint8_t>(bits_));
    FlushBlock();
    out_.push_back(0);
  }

 private:
  void Byte(std::uint8_t byte) {
    block_[blockSize_++] = byte;
    if (blockSize_ == 255) FlushBlock();
  }
  void FlushBlock() {
    if (blockSize_ == 0) return;
    out_.push_back(static_cast<std::uint8_t>(blockSize_));
    out_.insert(out_.end(), block_, block_ + blockSize_);
    blockSize_ = 0;
  }

  std::vector<std::uint8_t>& out_;
  std::uint32_t bits_ = 0;
  unsigned count_ = 0;
  std::uint8_t block_[255];
  unsigned blockSize_ = 0;
};

void WriteLzw(std::span<const std::uint8_t> indices, unsigned minCodeSize, CodePacker& packer) {
  const unsigned clear = 1u << minCodeSize, end = clear + 1;
  // Dictionary: (prefix code, next index) -> code, in an open-addressed table.
  constexpr std::size_t kTableSize = 5003;
  std::vector<std::int32_t> keys(kTableSize, -1);
  std::vector<std::uint16_t> codes(kTableSize, 0);
  unsigned width = minCodeSize + 1, next = end + 1;
  packer.Put(clear, width);
  if (indices.empty()) {
    packer.Put(end, width);
    return;
  }
  unsigned prefix = indices[0];
  for (std::size_t i = 1; i < indices.size(); ++i) {
    const unsigned symbol = indices[i];
    const std::int32_t key = static_cast<std::int32_t>(prefix << 8 | symbol);
    std::size_t slot = (static_cast<std::size_t>(symbol) << 4 ^ prefix) % kTableSize;
    while (keys[slot] != -1 && keys[slot] != key) slot = (slot + 1) % kTableSize;
    if (keys[slot] == key) {
      prefix = codes[slot];
      continue;
    }
    packer.Put(prefix, width);
    if (next <= kMaxCode) {
      keys[slot] = key;
      codes[slot] = static_cast<std::uint16_t>(next);
      // The decoder widens its codes one code later than it learns this entry.
      if (next == (1u << width) && width < 12) ++width;
      ++next;
    } else {
      packer.Put(clear, width);
      std::fill(keys.begin(), keys.end(), -1);
      width = minCodeSize + 1;
      next = end + 1;
    }
    prefix = symbol;
  }
  packer.Put(prefix, width);
  packer.Put(end, width);
}

// Only single-index codes, with a clear code before the decoder would widen its codes.
void WriteUncompressed(std::span<const std::uint8_t> indices, unsigned minCodeSize, CodePacker& packer) {
  const unsigned clear = 1u << minCodeSize, end = clear + 1;
  const unsigned width = minCodeSize + 1;
  const std::size_t perClear = (1u << minCodeSize) - 2;
  packer.Put(clear, width);
  for (std::size_t i = 0; i < indices.size(); ++i) {
    if (i > 0 && i % perClear == 0) packer.Put(clear, width);
    packer.Put(indices[i], width);
  }
  packer.Put(end, width);
}

}  // namespace

void WriteGifImageData(std::span<const std::uint8_t> indices, unsigned minCodeSize, GifCoding coding,
                       std::vector<std::uint8_t>& out) {
  out.push_back(static_cast<std::uint8_t>(minCodeSize));
  CodePacker packer(out);
  if (coding == GifCoding::kLzw) {
    WriteLzw(indices, minCodeSize, packer);
  } else {
    WriteUncompressed(indices, minCodeSize, packer);
  }
  packer.Finish();
}

}  // namespace imagekit
