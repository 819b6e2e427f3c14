/*
 * Reads or edits IFD0 of a raw EXIF block in place, after its "Exif" 0 0 header. ForEachIfd0Entry
 * parses the TIFF header, reports its byte order through bigEndian and hands each entry's tag and
 * position to a callback. The callback then reads or writes the entry's value field, 8 bytes into
 * the entry. PatchExifForOutput rewrites resolution and orientation, ExifOrientation reads
 * orientation, and OrientationOnlyExif builds a minimal block from scratch.
 */
#include "picture/exif/exif_patch.h"

#include <algorithm>
#include <functional>
#include <span>

#include "picture/exif/exif_bytes.h"
#include "picture/exif/tiff_directory.h"

namespace picture::exif {
namespace {

constexpr std::size_t kHeaderBytes = 6;  // "Exif" 0 0
constexpr std::uint32_t kOrientation = 274;
constexpr std::uint32_t kXResolution = 282;
constexpr std::uint32_t kYResolution = 283;
constexpr std::uint32_t kResolutionUnit = 296;

// Calls visit(tag, entry offset) for each IFD0 entry of the TIFF data; false when the header
// or the directory does not fit.
bool ForEachIfd0Entry(Bytes tiff, bool& bigEndian, const std::function<void(std::uint32_t, std::size_t)>& visit) {
  const auto header = ReadTiffHeader(tiff);
  if (!header) return false;
  bigEndian = header->bigEndian;
  const IfdEntries ifd0 = ReadIfdEntries(tiff, header->firstDirectory, bigEndian);
  // A truncated IFD0 counts as unparsed, so no entry is visited and the block is left unchanged.
  if (!ifd0.whole) return false;
  for (const IfdEntry& entry : ifd0.entries) visit(entry.tag, entry.position);
  return true;
}

// The TIFF data after "Exif" 0 0, or empty.
template <typename Byte>
std::span<Byte> TiffData(std::span<Byte> exif) {
  static constexpr std::uint8_t kHeader[] = {'E', 'x', 'i', 'f', 0, 0};
  // Fewer than 14 bytes cannot hold the 6-byte header plus an 8-byte TIFF header, so such data
  // gives an empty span.
  if (exif.size() < 14 || !std::equal(std::begin(kHeader), std::end(kHeader), exif.begin())) return {};
  return exif.subspan(kHeaderBytes);
}

}  // namespace

void PatchExifForOutput(std::vector<std::uint8_t>& exif, std::uint32_t dpi, bool pixelsTurned) {
  const std::span<std::uint8_t> tiff = TiffData(std::span<std::uint8_t>(exif));
  bool bigEndian = false;
  ForEachIfd0Entry(tiff, bigEndian, [&](std::uint32_t tag, std::size_t entry) {
    // A TIFF entry holds the tag (2 bytes), the type (2) and the count (4), then the value or its
    // offset. The value field therefore starts 8 bytes in.
    const std::size_t value = entry + 8;
    if (tag == kOrientation && pixelsTurned) WriteTiff16(tiff, value, 1, bigEndian);
    if (tag == kResolutionUnit) WriteTiff16(tiff, value, 2, bigEndian);
    if (tag == kXResolution || tag == kYResolution) {
      // The resolutions are RATIONALs stored elsewhere, and this field holds their offset. With an
      // offset of 200, bytes 200 to 203 become dpi and bytes 204 to 207 become 1.
      const std::uint32_t rational = *ReadTiff32(tiff, value, bigEndian);
      if (Fits(tiff.size(), rational, 8)) {
        WriteTiff32(tiff, rational, dpi, bigEndian);
        WriteTiff32(tiff, rational + 4, 1, bigEndian);
      }
    }
  });
}

int ExifOrientation(const std::vector<std::uint8_t>& exif) {
  const Bytes tiff = TiffData(Bytes(exif));
  bool bigEndian = false;
  int orientation = 0;
  ForEachIfd0Entry(tiff, bigEndian, [&](std::uint32_t tag, std::size_t entry) {
    if (tag != kOrientation) return;
    const std::uint32_t value = *ReadTiff16(tiff, entry + 8, bigEndian);
    // A value outside 1 to 8 is ignored and leaves the result at 0.
    if (value >= 1 && value <= 8) orientation = static_cast<int>(value);
  });
  return orientation;
}

std::vector<std::uint8_t> OrientationOnlyExif(int orientation) {
  const auto value = static_cast<std::uint8_t>(orientation);
  // The block is little-endian, so the SHORT value goes in the first byte of the 4-byte value
  // field and zeros pad the rest.
  return {'E', 'x', 'i', 'f', 0, 0,                    // header
          'I', 'I', 42, 0, 8, 0, 0, 0,                 // TIFF header, IFD0 at 8
          1, 0,                                        // one entry
          kOrientation & 0xFF, kOrientation >> 8, 3, 0,  // Orientation, SHORT
          1, 0, 0, 0, value, 0, 0, 0,                  // count 1, the value
          0, 0, 0, 0};                                 // no next directory
}

}  // namespace picture::exif
