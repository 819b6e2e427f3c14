#include "imagekit/formats/gif/gif_run_length.h"

#include <algorithm>
#include <vector>

namespace imagekit {
namespace {

// What the decoder's table holds of runs: for each index, the code of each run length.
class RunTable {
 public:
  explicit RunTable(unsigned minCodeSize)
      : firstEntry_((1u << minCodeSize) + 2), codes_(std::size_t{1} << minCodeSize) {}

  void Clear() {
    for (std::uint8_t index : touched_) codes_[index].clear();
    touched_.clear();
    next_ = firstEntry_;
    previous_ = Run{};
  }
  // The code for the longest run of `index` of at most `limit` pixels, and its length.
  std::pair<unsigned, std::size_t> Longest(std::uint8_t index, std::size_t limit) const {
    const std::vector<unsigned>& byLength = codes_[index];
    for (std::size_t length = std::min(limit, byLength.empty() ? 0 : byLength.size() - 1); length >= 2; --length) {
      if (byLength[length] != 0) return {byLength[length], length};
    }
    return {index, 1};
  }
  // Follows the decoder: every code after the first adds the previous string plus the first
  // index of this one.
  void Sent(std::uint8_t index, std::size_t length) {
    if (previous_.length > 0) {
      if (previous_.index == index) Learn(index, previous_.length + 1, next_);
      ++next_;
    }
    previous_ = Run{index, length};
  }

 private:
  struct Run {
    std::uint8_t index = 0;
    std::size_t length = 0;
  };
  void Learn(std::uint8_t index, std::size_t length, unsigned code) {
    std::vector<unsigned>& byLength = codes_[index];
    if (byLength.empty()) touched_.push_back(index);
    if (byLength.size() <= length) byLength.resize(length + 1, 0);
    if (byLength[length] == 0) byLength[length] = code;
  }

  unsigned firstEntry_;
  unsigned next_ = 0;
  Run previous_;
  std::vector<std::vector<unsigned>> codes_;
  std::vector<std::uint8_t> touched_;
};

// Length of the run of equal indices starting at `at`, counted up to `limit`.
std::size_t RunLength(std::span<const std::uint8_t> indices, std::size_t at, std::size_t limit) {
  const std::size_t stop = at + std::min(limit, indices.size() - at);
  std::size_t end = at + 1;
  while (end < stop && indices[end] == indices[at]) ++end;
  return end - at;
}

}  // namespace

void WriteGifUncompressedCodes(std::span<const std::uint8_t> indices, unsigned minCodeSize, GifCodePacker& packer) {
  const unsigned clear = 1u << minCodeSize, end = clear + 1, width = minCodeSize + 1;
  const std::size_t perClear = GifCodesPerClear(minCodeSize);
  packer.Put(clear, width);
  for (std::size_t i = 0; i < indices.size(); ++i) {
    if (i > 0 && i % perClear == 0) packer.Put(clear, width);
    packer.Put(indices[i], width);
  }
  packer.Put(end, width);
}

void WriteGifRunLengthCodes(std::span<const std::uint8_t> indices, unsigned minCodeSize, GifCodePacker& packer) {
  const unsigned clear = 1u << minCodeSize, end = clear + 1, width = minCodeSize + 1;
  const std::size_t perClear = GifCodesPerClear(minCodeSize);
  RunTable table(minCodeSize);
  table.Clear();
  packer.Put(clear, width);
  std::size_t sent = 0;
  for (std::size_t at = 0; at < indices.size();) {
    if (sent == perClear) {
      packer.Put(clear, width);
      table.Clear();
      sent = 0;
    }
    const std::uint8_t index = indices[at];
    const auto [code, length] = table.Longest(index, RunLength(indices, at, perClear + 1));
    packer.Put(code, width);
    table.Sent(index, length);
    ++sent;
    at += length;
  }
  packer.Put(end, width);
}

}  // namespace imagekit
