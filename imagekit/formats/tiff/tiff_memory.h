// Opens libtiff over a buffer in memory, with errors kept per handle instead of printed.
#pragma once

#include <tiffio.h>

#include <memory>
#include <string>
#include <vector>

#include "imagekit/byte_reader.h"

namespace imagekit {

// The bytes libtiff reads or writes and the first error it reported.
struct TiffMemory {
  ByteSpan input;                        // reading
  std::vector<std::uint8_t>* output = nullptr;  // writing
  std::uint64_t position = 0;
  std::string error;
  bool ranOut = false;  // libtiff asked for bytes past the end of the input
};

// The largest single allocation libtiff makes for a handle of OpenTiffMemory.
inline constexpr tmsize_t kTiffMaxSingleAllocation = tmsize_t{1} << 30;

struct TiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// mode "rm" reads memory.input, "w" writes memory.output; null with memory.error set on failure.
TiffHandle OpenTiffMemory(TiffMemory& memory, const char* mode);

}  // namespace imagekit
