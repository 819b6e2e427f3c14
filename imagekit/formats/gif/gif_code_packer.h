// Packs GIF codes least significant bit first into data sub-blocks of at most 255 bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace imagekit {

class GifCodePacker {
 public:
  explicit GifCodePacker(std::vector<std::uint8_t>& out) : out_(out) {}
  void Put(unsigned code, unsigned width) {
    bits_ |= std::uint32_t{code} << count_;
    count_ += width;
    while (count_ >= 8) {
      Byte(static_cast<std::uint8_t>(bits_));
      bits_ >>= 8;
      count_ -= 8;
    }
  }
  // Writes the last partial byte, the last sub-block and the block terminator.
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

}  // namespace imagekit
