// The EXIF tags the lister knows: each tag's name, how its value is formatted, its unit or the
// names of its values, and the tags whose value is an offset the lister follows.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace picture::exif {

// Formats beyond the plain one by type; the value is OR-ed with the entry's TIFF type.
enum ExifFormatSelector : std::uint32_t {
  kPlainFormat = 0,
  kApertureFormat = 16,
  kExposureTimeFormat = 32,
  kShutterSpeedFormat = 48,
  kMakerNoteFormat = 64,
  kFocalLengthFormat = 80,
};

// Where the lister keeps the offsets that directories point to.
enum ExifOffsetSlot : std::size_t {
  kNextDirectorySlot = 0,
  kExifDirectorySlot = 1,
  kStripSlot = 2,
  kGpsDirectorySlot = 3,
  kThumbnailOffsetSlot = 4,
  kThumbnailLengthSlot = 5,
};

struct ExifValueName {
  std::int32_t value;
  std::string_view text;
};

// A value's names, and the text of a value not among them (absent: the value as a number).
struct ExifValueNames {
  std::span<const ExifValueName> names;
  std::optional<std::string_view> otherwise;
};

struct ExifTag {
  std::uint16_t id = 0;
  std::uint32_t selector = kPlainFormat;
  std::string_view unit;
  const ExifValueNames* valueNames = nullptr;
  std::string_view name;
  std::optional<ExifOffsetSlot> offsetSlot;  // set for the tags that give no row
};

// The tag's entry, or null for a tag the table lacks.
const ExifTag* FindExifTag(std::uint32_t id);

}  // namespace picture::exif
