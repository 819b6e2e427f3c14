/*
 * Finds and replaces the EXIF APP1 segment of a JPEG held in memory, walking marker segments with
 * JpegSegmentAt from just past FF D8. ExtractJpegExif returns the first APP1 payload that starts
 * with "Exif" 0 0. JpegWithExif builds a new file with the given payload as APP1 placed after any
 * leading APP0 segments. WriteExifSegment reads a file, rebuilds it this way and writes it back.
 */
#include "picture/exif/jpeg_exif.h"

#include <string>

#include "imagekit/file_bytes.h"
#include "picture/exif/jpeg_segments.h"
#include "picture/picture_file.h"

namespace picture::exif {
namespace {

constexpr std::uint8_t kApp0 = 0xE0;
constexpr std::uint8_t kApp1 = 0xE1;
constexpr std::uint8_t kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};

bool IsJpeg(Bytes data) { return data.size() > 3 && IsJpegStart(data); }

bool IsExifApp1(const JpegSegment& segment) {
  // A size above 5 guarantees that all six header bytes exist for the comparison.
  return segment.marker == kApp1 && segment.payload.size() > 5 &&
         std::equal(std::begin(kExifHeader), std::end(kExifHeader), segment.payload.begin());
}

}  // namespace

bool ExtractJpegExif(Bytes jpeg, std::vector<std::uint8_t>& exif) {
  exif.clear();
  if (!IsJpeg(jpeg)) return false;
  std::size_t offset = 2;
  // The walk ends at the start of scan, the end of image, damaged markers, or the end of the data.
  while (const auto segment = JpegSegmentAt(jpeg, offset)) {
    if (IsExifApp1(*segment)) {
      exif.assign(segment->payload.begin(), segment->payload.end());
      return true;
    }
    offset = segment->start + segment->length;
  }
  return false;
}

bool JpegHeadReachesPictureData(Bytes head) {
  if (!IsJpeg(head)) return false;
  std::size_t offset = 2;
  while (const auto segment = JpegSegmentAt(head, offset)) offset = segment->start + segment->length;
  // The walk ends at the picture data, at the end of the head, or at damage.
  return Fits(head.size(), offset, 2) && head[offset] == kMarker &&
         EndsTheHead(head[offset + 1]);
}

std::vector<std::uint8_t> JpegWithExif(Bytes jpeg, Bytes exif) {
  // The length field counts its own two bytes, so a 65533-byte block gives 65535, the largest
  // 16-bit length.
  if (exif.empty() || exif.size() + 2 > 0xFFFF || !IsJpeg(jpeg)) return {};
  std::size_t insertAt = 2;
  std::optional<JpegSegment> replaced;
  std::size_t offset = 2;
  while (const auto segment = JpegSegmentAt(jpeg, offset)) {
    // APP0 segments are kept in front, and the walk stops at the first other segment, which is
    // replaced only if it is an Exif APP1. With APP0 then an Exif APP1, the APP1 is replaced; with
    // APP0, DQT, Exif APP1, the new segment goes before DQT and the old APP1 stays.
    if (segment->marker != kApp0) {
      if (IsExifApp1(*segment)) replaced = segment;
      break;
    }
    offset = segment->start + segment->length;
    insertAt = offset;
  }
  std::vector<std::uint8_t> out(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(insertAt));
  const std::size_t length = exif.size() + 2;
  out.insert(out.end(), {kMarker, kApp1, static_cast<std::uint8_t>(length >> 8),
                         static_cast<std::uint8_t>(length & 0xFF)});
  out.insert(out.end(), exif.begin(), exif.end());
  // Copying resumes after the replaced segment, or at the insert point when nothing was replaced.
  const std::size_t rest = replaced ? replaced->start + replaced->length : insertAt;
  out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(rest), jpeg.end());
  return out;
}

bool WriteExifSegment(const std::filesystem::path& path, Bytes exif) {
  std::vector<std::uint8_t> jpeg;
  std::string error;
  if (!imagekit::ReadFileBytes(path, jpeg, error)) return false;
  const std::vector<std::uint8_t> rebuilt = JpegWithExif(jpeg, exif);
  // An empty result means the input was no JPEG or the block was too large; the file is then not
  // written.
  return !rebuilt.empty() && WriteWholeFile(path, rebuilt, error);
}

}  // namespace picture::exif
