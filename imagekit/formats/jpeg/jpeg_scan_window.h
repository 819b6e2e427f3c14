// The entropy-coded bytes of a JPEG scan with their stuffing removed, handed to a bit reader
// a window at a time, one restart interval (segment) after another. The scan's bytes come
// from memory, or from memory and then a file read a piece at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "imagekit/byte_reader.h"

namespace imagekit {

class JpegScanWindow {
 public:
  // Bytes a call to Ensure guarantees from the given place on: more than one MCU of the
  // longest codes (10 blocks of 64 codes of up to 31 bits) plus a bit reader's refill.
  static constexpr std::size_t kReserve = 4096;

  // Reads up to `room` more bytes of the scan into `into`; 0 at the end or on an error.
  using ReadMore = std::function<std::size_t(std::uint8_t* into, std::size_t room)>;

  // `scan` holds the scan's first bytes; `readMore`, when given, the rest.
  explicit JpegScanWindow(ByteSpan scan, ReadMore readMore = {});

  // Where the current segment's bytes start.
  const std::uint8_t* SegmentStart() const { return buffer_.data(); }
  // Makes at least kReserve bytes readable from `at` (a place in the window) on: the
  // segment's own, then zeros once it has ended. Returns where `at`'s byte now lies.
  const std::uint8_t* Ensure(const std::uint8_t* at);
  // Bytes of the segment before `at`.
  std::uint64_t OffsetOf(const std::uint8_t* at) const { return consumedBefore_ + std::uint64_t(at - buffer_.data()); }
  // True when the segment ended before `bitsTaken` bits of it (its data ran out). A segment
  // whose end has not been read yet still has them.
  bool RanOut(std::uint64_t bitsTaken) const { return ended_ && bitsTaken > segmentBytes_ * 8; }
  // Passes over what is left of the segment; true when the next restart marker in turn
  // follows it (RST0, RST1, ... RST7, RST0, ...), and the window then holds the next segment.
  bool NextSegment();

 private:
  void Fill();  // destuffs into the free space, up to the segment's end
  void TopUpSource();
  void EndSegment(bool atRestart);

  ByteSpan scan_;                    // the scan bytes at hand
  std::size_t source_ = 0;           // next of them to destuff
  ReadMore readMore_;                // empty once the file has no more
  std::vector<std::uint8_t> read_;   // bytes read from the file
  std::vector<std::uint8_t> buffer_;
  std::size_t filled_ = 0;           // destuffed bytes in the buffer
  std::uint64_t consumedBefore_ = 0;  // segment bytes dropped from the buffer's front
  bool ended_ = false;               // the segment's end has been destuffed
  bool endedAtRestart_ = false;     // and at the restart marker in turn
  unsigned nextRestart_ = 0;
  std::uint64_t segmentBytes_ = 0;   // the segment's length, once ended
};

}  // namespace imagekit
