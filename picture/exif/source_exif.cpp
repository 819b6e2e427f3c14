/*
 * Finds the EXIF block to carry into an output JPEG and writes it back after patching. It also
 * copies nanosecond access and modification times between files. HEIF goes to its own reader,
 * camera RAW is read through its embedded JPEG preview, and anything else is searched as a JPEG.
 * That search reads the first 256 KiB and reads the whole file only when the block may lie further
 * on.
 */
#include "picture/exif/source_exif.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "imagekit/file_bytes.h"
#include "imagekit/raw_preview.h"
#include "picture/exif/exif_patch.h"
#include "picture/exif/heif_exif.h"
#include "picture/exif/jpeg_exif.h"
#include "picture/image_type.h"
#include "picture/raw_log.h"

namespace picture::exif {
namespace {

constexpr std::size_t kJpegHeadBytes = std::size_t{256} << 10;

}  // namespace

bool ReadSourceExif(const std::filesystem::path& source, std::vector<std::uint8_t>& exif) {
  exif.clear();
  const ImageFormat format = ImageTypeOfFile(source);
  if (format == kFormatHeif) return ReadHeifExif(source, exif);
  std::vector<std::uint8_t> bytes;
  std::string error;
  // HEIF has already returned, so this branch covers every format except RAW.
  if (format != imagekit::kFormatRaw) {
    // A JPEG's EXIF block lies among its first segments: the whole file only when not there.
    if (!imagekit::ReadFileHead(source, kJpegHeadBytes, bytes, error)) return false;
    if (ExtractJpegExif(bytes, exif)) return true;
    const bool jpeg = bytes.size() > 1 && bytes[0] == 0xFF && bytes[1] == 0xD8;
    // The whole file is read only when the data starts FF D8 and the head filled the full 256 KiB.
    // A shorter head already held the whole file. A head that JpegHeadReachesPictureData accepts
    // also ends the search here.
    if (!jpeg || bytes.size() < kJpegHeadBytes || JpegHeadReachesPictureData(bytes)) return false;
  }
  // Both RAW and the JPEG fallback land here and reuse the same buffer for the whole file.
  if (!imagekit::ReadFileBytes(source, bytes, error) || bytes.size() < 5) return false;
  if (format == imagekit::kFormatRaw) {
    std::vector<std::uint8_t> preview;
    return imagekit::ReadRawJpegPreview(bytes, preview, error) && ExtractJpegExif(preview, exif);
  }
  return ExtractJpegExif(bytes, exif);
}

bool InjectExif(const std::filesystem::path& jpeg, std::vector<std::uint8_t> exif, std::uint32_t dpi,
                bool pixelsTurned) {
  if (exif.empty()) return false;
  // The patch works on this function's own by-value vector, so the caller's block is not changed.
  PatchExifForOutput(exif, dpi, pixelsTurned);
  const bool written = WriteExifSegment(jpeg, exif);
  WriteRawLog("exif inject -> '%s': len=%zu ok=%d", jpeg.c_str(), exif.size(), written ? 1 : 0);
  return written;
}

bool ReadFileTimes(const std::filesystem::path& path, FileTimes& times) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return false;
  times.access = status.st_atim;
  times.modification = status.st_mtim;
  return true;
}

bool SetFileTimes(const std::filesystem::path& path, const FileTimes& times) {
  const timespec both[2] = {times.access, times.modification};
  // The flags are 0, so a symbolic link is followed, and a relative path resolves against the
  // current directory.
  return ::utimensat(AT_FDCWD, path.c_str(), both, 0) == 0;
}

bool CopyFileTimes(const std::filesystem::path& source, const std::filesystem::path& destination) {
  FileTimes times;
  // The source is read first, and a failure at either step gives false.
  return ReadFileTimes(source, times) && SetFileTimes(destination, times);
}

}  // namespace picture::exif
