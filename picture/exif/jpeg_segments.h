// JPEG marker segments: the walk from the start of image to the picture data, and the first
// segment of a set of markers, found in memory or read from the head of a file.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <span>
#include <vector>

#include "picture/exif/exif_bytes.h"

namespace picture::exif {

using MarkerSet = std::span<const std::uint8_t>;
// The byte that opens every marker.
inline constexpr std::uint8_t kMarker = 0xFF;
inline constexpr std::uint8_t kApp1Markers[] = {0xE1};
inline constexpr std::uint8_t kCommentMarkers[] = {0xFE};
// Every start-of-frame marker of the JPEG standard.
inline constexpr std::uint8_t kStartOfFrameMarkers[] = {0xC0, 0xC1, 0xC2, 0xC3, 0xC5, 0xC6, 0xC7,
                                                        0xC9, 0xCA, 0xCB, 0xCD, 0xCE, 0xCF};

bool MarkerInSet(std::uint8_t marker, MarkerSet set);

// End of image (D9) or start of scan (DA): no marker segment follows before the picture data.
bool EndsTheHead(std::uint8_t marker);

// The data begins with the start-of-image marker FF D8.
bool IsJpegStart(Bytes data);

// One marker segment inside the data.
struct JpegSegment {
  std::uint8_t marker = 0;
  std::size_t start = 0;   // at its FF
  std::size_t length = 0;  // FF, the marker, the 2 length bytes and the payload
  Bytes payload;
};

// The segment at offset after any fill bytes (offset moves past them); none at the start of
// scan, the end of image, a byte other than FF, or a length that leaves the data.
std::optional<JpegSegment> JpegSegmentAt(Bytes jpeg, std::size_t& offset);

// The first segment before the picture data whose marker is in the set.
std::optional<JpegSegment> FindJpegSegment(Bytes jpeg, MarkerSet set);

// Reading from a file skips the segments before the one sought by their lengths.
// The payload of the first segment with the marker in the file.
std::optional<std::vector<std::uint8_t>> ReadJpegSegment(std::istream& file, std::uint8_t marker);
// The payload of the first segment with the marker copied into buffer, at most its size:
// the bytes copied; 0 when the picture data or the end of image came first; -1 when the
// file does not begin with FF D8; -2 when the file ended or broke off before either.
int ReadJpegSegmentInto(std::istream& file, std::uint8_t marker, std::span<std::uint8_t> buffer);
// The first segment of the set whole: FF, the marker, the length and the payload.
std::optional<std::vector<std::uint8_t>> ReadJpegSegmentBySet(std::istream& file, MarkerSet set);

}  // namespace picture::exif
