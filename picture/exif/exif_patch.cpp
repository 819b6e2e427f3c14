#include "picture/exif/exif_patch.h"

#include <functional>
#include <span>

#include "picture/exif/exif_bytes.h"

namespace picture::exif {
namespace {

constexpr std::size_t kHeaderBytes = 6;  // "Exif" 0 0
constexpr std::uint32_t kOrientation = 274;
constexpr std::uint32_t kXResolution = 282;
constexpr std::uint32_t kYResolution = 283;
constexpr std::uint32_t kResolutionUnit = 296;

// Calls visit(tag, entry offset) for each IFD0 entry of the TIFF data; false when the header
// or the directory does not fit.
bool ForEachIfd0Entry(std::span<std::uint8_t> tiff, bool& bigEndian,
                      const std::function<void(std::uint32_t, std::size_t)>& visit) {
  if (tiff.size() < 8) return false;
  if (tiff[0] == 'I' && tiff[1] == 'I') {
    bigEndian = false;
  } else if (tiff[0] == 'M' && tiff[1] == 'M') {
    bigEndian = true;
  } else {
    return false;
  }
  if (ReadTiff16(tiff, 2, bigEndian) != 42u) return false;
  const std::uint32_t ifd = *ReadTiff32(tiff, 4, bigEndian);
  const auto count = ReadTiff16(tiff, ifd, bigEndian);
  if (!count || !Fits(tiff.size(), ifd, std::uint64_t{*count} * 12 + 2)) return false;
  for (std::uint32_t i = 0; i < *count; ++i) {
    const std::size_t entry = ifd + 2 + std::size_t{i} * 12;
    visit(*ReadTiff16(tiff, entry, bigEndian), entry);
  }
  return true;
}

std::span<std::uint8_t> TiffData(std::vector<std::uint8_t>& exif) {
  static constexpr std::uint8_t kHeader[] = {'E', 'x', 'i', 'f', 0, 0};
  if (exif.size() < 14 || !std::equal(std::begin(kHeader), std::end(kHeader), exif.begin())) return {};
  return std::span<std::uint8_t>(exif).subspan(kHeaderBytes);
}

}  // namespace

void PatchExifForOutput(std::vector<std::uint8_t>& exif, std::uint32_t dpi, bool pixelsTurned) {
  const std::span<std::uint8_t> tiff = TiffData(exif);
  bool bigEndian = false;
  ForEachIfd0Entry(tiff, bigEndian, [&](std::uint32_t tag, std::size_t entry) {
    const std::size_t value = entry + 8;
    if (tag == kOrientation && pixelsTurned) WriteTiff16(tiff, value, 1, bigEndian);
    if (tag == kResolutionUnit) WriteTiff16(tiff, value, 2, bigEndian);
    if (tag == kXResolution || tag == kYResolution) {
      const std::uint32_t rational = *ReadTiff32(tiff, value, bigEndian);
      if (Fits(tiff.size(), rational, 8)) {
        WriteTiff32(tiff, rational, dpi, bigEndian);
        WriteTiff32(tiff, rational + 4, 1, bigEndian);
      }
    }
  });
}

int ExifOrientation(const std::vector<std::uint8_t>& exif) {
  std::vector<std::uint8_t> copy = exif;
  const std::span<std::uint8_t> tiff = TiffData(copy);
  bool bigEndian = false;
  int orientation = 0;
  ForEachIfd0Entry(tiff, bigEndian, [&](std::uint32_t tag, std::size_t entry) {
    if (tag != kOrientation) return;
    const std::uint32_t value = *ReadTiff16(tiff, entry + 8, bigEndian);
    if (value >= 1 && value <= 8) orientation = static_cast<int>(value);
  });
  return orientation;
}

}  // namespace picture::exif
