// LibRaw's input over a file's bytes in memory, noting where a decoder runs past their end.
#pragma once

#include <libraw/libraw.h>

#include <cstdint>
#include <string>

#include "imagekit/byte_reader.h"

namespace imagekit {

class RawInput : public LibRaw_buffer_datastream {
 public:
  // Bit readers look a few bytes ahead of the code they decode; at the end of sensor data that
  // end the file, each of the last codes may ask for a byte or two past it.
  static constexpr std::uint64_t kLookAheadBytes = 256;

  // The bytes must outlive the input, and the input the decoder that opens it.
  explicit RawInput(ByteSpan data);

  // Whole items only, as fread counts them, so that LibRaw's own checks see a short read.
  int read(void* target, size_t size, size_t count) override;
  int get_char() override;

  // Counts the bytes asked for past the end afresh (after the open, before the data are read).
  void StartCounting() { pastEnd_ = 0; }
  // Whether the decoder asked for more bytes past the end than a bit reader looks ahead.
  bool RanPastEnd() const;

 private:
  std::uint64_t pastEnd_ = 0;
};

// The reason a read through `input` failed: "the file is truncated or damaged" when LibRaw
// met the end of the bytes or damaged data, else LibRaw's text for a failing code; empty when
// the read went through whole.
std::string RawReadError(LibRaw& raw, const RawInput& input, int code);

}  // namespace imagekit
