/*
 * Adapts LibRaw's memory stream so that every byte asked for past the end of the data is counted.
 * A counted overrun larger than the look-ahead, an I/O or data error code, or any LibRaw error
 * count is reported as a truncated or damaged file by RawReadError.
 */
#include "imagekit/formats/raw/raw_input.h"

#include <algorithm>

#include "imagekit/cut_file.h"

namespace imagekit {

RawInput::RawInput(ByteSpan data)
    : LibRaw_buffer_datastream(const_cast<std::uint8_t*>(data.data()), data.size()) {}

// Example: size 4, count 3 with 10 bytes left reads all 10 bytes, records 2 past the end and
// returns 2 whole items.
int RawInput::read(void* target, size_t size, size_t count) {
  const std::uint64_t left = static_cast<std::uint64_t>(std::max<INT64>(this->size() - tell(), 0));
  const std::uint64_t wanted = std::uint64_t{size} * count;
  if (wanted > left) pastEnd_ += wanted - left;
  const std::uint64_t bytes = std::min(wanted, left);
  if (bytes == 0 || size == 0) return 0;
  const int got = LibRaw_buffer_datastream::read(target, 1, static_cast<size_t>(bytes));
  // Negative results from the base read pass through unchanged.
  return got < 0 ? got : static_cast<int>(static_cast<std::uint64_t>(got) / size);
}

int RawInput::get_char() {
  const int c = LibRaw_buffer_datastream::get_char();
  // Each failed single-byte read counts as one byte past the end.
  if (c < 0) ++pastEnd_;
  return c;
}

bool RawInput::RanPastEnd() const { return pastEnd_ > kLookAheadBytes; }

// Truncation is tested first, so a damaged file is never reported with LibRaw's generic text.
std::string RawReadError(LibRaw& raw, const RawInput& input, int code) {
  if (code == LIBRAW_IO_ERROR || code == LIBRAW_DATA_ERROR || raw.error_count() > 0 || input.RanPastEnd()) {
    return TruncatedOrDamaged("RAW");
  }
  if (code != LIBRAW_SUCCESS) return std::string("RAW: ") + libraw_strerror(code);
  return {};
}

}  // namespace imagekit
