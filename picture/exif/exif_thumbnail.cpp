/*
 * Extracts the JPEG thumbnail stored in an EXIF block and can decode it. FindExifThumbnail follows
 * IFD0's next-directory link to the thumbnail directory and cuts out the bytes that its offset and
 * length tags name. The stream readers take the first APP1 segment and build on that function.
 * ExifThumbnailInfo collects the orientation, pixel size and decoded bitmap, preferring the
 * thumbnail's own orientation over that of the enclosing block.
 */
#include "picture/exif/exif_thumbnail.h"

#include <iterator>

#include "picture/exif/exif_header.h"
#include "picture/exif/jpeg_segments.h"
#include "picture/exif/jpeg_size.h"
#include "picture/exif/orientation_rewrite.h"
#include "picture/exif/tiff_directory.h"

namespace picture::exif {
namespace {

constexpr std::uint32_t kThumbnailOffsetTag = 513;
constexpr std::uint32_t kThumbnailLengthTag = 514;

}  // namespace

std::optional<Bytes> FindExifThumbnail(Bytes data) {
  const auto exif = FindExifTiff(data);
  if (!exif) return std::nullopt;
  const std::uint32_t second = ReadIfdEntries(exif->tiff, exif->firstDirectory, exif->bigEndian).nextDirectory;
  // Without a second directory there is no thumbnail.
  if (second == 0) return std::nullopt;
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
  for (const IfdEntry& entry : ReadIfdEntries(exif->tiff, second, exif->bigEndian).entries) {
    // Only single-valued entries count; an offset or length given as several values is skipped.
    if (entry.count != 1) continue;
    if (entry.tag == kThumbnailOffsetTag) offset = IfdShortOrLong(exif->tiff, entry, exif->bigEndian);
    if (entry.tag == kThumbnailLengthTag) length = IfdShortOrLong(exif->tiff, entry, exif->bigEndian);
    // The loop returns as soon as both are non-zero, so an offset or length of 0 counts as absent
    // and later entries are ignored.
    if (offset != 0 && length != 0) {
      if (!Fits(exif->tiff.size(), offset, length)) return std::nullopt;
      return exif->tiff.subspan(offset, length);
    }
  }
  return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> ReadExifThumbnailBytes(std::istream& file) {
  const auto app1 = ReadJpegSegment(file, kApp1Markers[0]);
  if (!app1) return std::nullopt;
  const auto thumbnail = FindExifThumbnail(*app1);
  if (!thumbnail) return std::nullopt;
  return std::vector<std::uint8_t>(thumbnail->begin(), thumbnail->end());
}

bool DecodeJpegBitmap(Bytes jpeg, ExifThumbnailInfo& info) {
  // A thumbnail with its own orientation overrides the one the caller set; 0 keeps the caller's
  // value.
  if (const std::uint32_t own = ReadExifOrientation(jpeg); own != 0) info.orientation = own;
  const JpegImageSize size = GetJpegImageSizeFromMemory(jpeg);
  info.width = size.width;
  info.height = size.height;
  info.decoded = info.bitmap.Decode(jpeg, imagekit::kFormatJpeg);
  return info.decoded;
}

std::optional<CxImage> ReadExifThumbnailPicture(std::istream& file) {
  const auto thumbnail = ReadExifThumbnailBytes(file);
  if (!thumbnail) return std::nullopt;
  CxImage picture;
  if (!picture.Decode(*thumbnail, imagekit::kFormatJpeg)) return std::nullopt;
  return picture;
}

bool ReadExifThumbnailBitmap(std::istream& file, ExifThumbnailInfo& info) {
  // Reset first so no field from an earlier call survives a failure.
  info = ExifThumbnailInfo{};
  const auto app1 = ReadJpegSegment(file, kApp1Markers[0]);
  if (!app1) return false;
  info.orientation = ReadExifOrientation(*app1);
  const auto thumbnail = FindExifThumbnail(*app1);
  return thumbnail && DecodeJpegBitmap(*thumbnail, info);
}

bool LoadJpegFileBitmap(std::istream& file, ExifThumbnailInfo& info) {
  // Clears eof and fail left by earlier reads so that seekg back to the start can succeed.
  file.clear();
  file.seekg(0);
  const std::vector<std::uint8_t> jpeg{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  return DecodeJpegBitmap(jpeg, info);
}

}  // namespace picture::exif
