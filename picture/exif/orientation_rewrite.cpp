/*
 * Reads and rewrites the EXIF orientation, tag 274, in the first directory of the EXIF block that
 * FindExifTiff locates, and composes orientations with turn and mirror commands.
 * GetExifOrientation can write a new value in place in the caller's buffer, ReadExifOrientation
 * only reads, and GetExifOrientationFromFile reads from the first APP1 segment of a stream.
 */
#include "picture/exif/orientation_rewrite.h"

#include <optional>

#include "picture/exif/exif_header.h"
#include "picture/exif/jpeg_segments.h"
#include "picture/exif/tiff_directory.h"

namespace picture::exif {
namespace {

constexpr std::uint32_t kOrientationTag = 274;
constexpr std::uint32_t kShortType = 3;

struct OrientationEntry {
  ExifTiff exif;
  IfdEntry entry;
};

std::optional<OrientationEntry> FindOrientationEntry(Bytes data) {
  const auto exif = FindExifTiff(data);
  if (!exif) return std::nullopt;
  for (const IfdEntry& entry : ReadIfdEntries(exif->tiff, exif->firstDirectory, exif->bigEndian).entries) {
    // Only the first single-value orientation entry is used.
    if (entry.tag == kOrientationTag && entry.count == 1) return OrientationEntry{*exif, entry};
  }
  return std::nullopt;
}

std::uint32_t ValueOf(const OrientationEntry& found) {
  // Bytes per TIFF type by index. ASCII, RATIONAL, UNDEFINED and types from 10 up give 0, and
  // their orientation then reads as 0.
  static constexpr std::uint8_t kBytesByType[] = {0, 1, 0, 2, 4, 0, 1, 0, 2, 4};
  const std::uint32_t type = found.entry.type;
  const std::size_t bytes = type < std::size(kBytesByType) ? kBytesByType[type] : 0;
  return bytes == 0 ? 0 : IfdValue(found.exif.tiff, found.entry, 0, bytes, found.exif.bigEndian);
}

}  // namespace

std::uint32_t GetExifOrientation(std::span<std::uint8_t> data, std::uint32_t newValue) {
  const auto found = FindOrientationEntry(data);
  if (!found) return 0;
  const std::uint32_t old = ValueOf(*found);
  if (newValue != 0) {
    // The found TIFF span points into data, so its offset in data gives a writable span over the
    // same bytes.
    const std::span<std::uint8_t> tiff = data.subspan(static_cast<std::size_t>(found->exif.tiff.data() - data.data()),
                                                      found->exif.tiff.size());
    const bool big = found->exif.bigEndian;
    // An entry holds tag (2), type (2), count (4) and value (4). The type becomes SHORT, the value
    // goes into the first two bytes of the value field and the next two are zeroed; a newValue of
    // 0 leaves the block untouched.
    WriteTiff16(tiff, found->entry.position + 2, kShortType, big);
    WriteTiff16(tiff, found->entry.ValueField(), newValue, big);
    WriteTiff16(tiff, found->entry.ValueField() + 2, 0, big);
  }
  // Returns the value from before any write.
  return old;
}

std::uint32_t ReadExifOrientation(Bytes data) {
  const auto found = FindOrientationEntry(data);
  return found ? ValueOf(*found) : 0;
}

std::uint32_t GetExifOrientationFromFile(std::istream& file) {
  const auto app1 = ReadJpegSegment(file, kApp1Markers[0]);
  return app1 ? ReadExifOrientation(*app1) : 0;
}

// Maps an orientation to the one that results after applying a command to the picture: turning
// right from 1 gives 6. Commands 1 and 2 both turn right, 3 is a half turn, 4 and 5 both turn
// left, 6 mirrors left to right and 7 mirrors top to bottom. Orientation 0 is treated as 1, and a
// value out of range, or command 0, returns the orientation unchanged.
int ComposeOrientation(int command, int orientation) {
  // Rows: turn right, half turn, turn left, mirror left to right, mirror top to bottom;
  // columns: orientation 1 to 8.
  static constexpr int kComposed[5][8] = {{6, 7, 8, 5, 2, 3, 4, 1},
                                          {3, 4, 1, 2, 7, 8, 5, 6},
                                          {8, 5, 6, 7, 4, 1, 2, 3},
                                          {2, 1, 4, 3, 6, 5, 8, 7},
                                          {4, 3, 2, 1, 8, 7, 6, 5}};
  static constexpr int kRowOfCommand[8] = {-1, 0, 0, 1, 2, 2, 3, 4};
  if (orientation < 0 || orientation > 8 || command < 1 || command > 7) return orientation;
  return kComposed[kRowOfCommand[command]][orientation == 0 ? 0 : orientation - 1];
}

}  // namespace picture::exif
