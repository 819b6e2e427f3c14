// The picture and tile grid that a JPEG 2000 file declares, read from its size marker before
// the decoder sees the file: the decoder lays out every declared tile while it reads the
// header, so a few bytes declaring a wide picture of tiny tiles cost it seconds and hundreds
// of megabytes.
#pragma once

#include <cstdint>
#include <optional>

#include "imagekit/byte_reader.h"

namespace imagekit {

struct Jp2Extent {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::uint64_t tiles = 0;
};

// Every tile of a codestream holds at least a tile-part header and a start-of-data marker.
inline constexpr std::uint64_t kMinJp2TileBytes = 14;

// The extent declared by the size marker of a bare codestream or of a JP2 file's codestream
// box; nullopt when there is none where it belongs or it declares an empty picture or tile
// (the decoder then gives its own error).
std::optional<Jp2Extent> ReadJp2Extent(ByteSpan data);

}  // namespace imagekit
