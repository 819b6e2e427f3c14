#include "picture/thumbs/header_size.h"

#include <cstring>
#include <string>
#include <vector>

#include "imagekit/file_bytes.h"
#include "imagekit/formats/jpeg/jpeg_frame_size.h"
#include "picture/image_type.h"

namespace thumbs {
namespace {

// A JPEG's EXIF block, with its thumbnail, comes before the frame header.
constexpr std::uintmax_t kJpegHeadBytes = std::uintmax_t{256} << 10;
constexpr std::uintmax_t kWebpHeadBytes = 30;

std::uint32_t Le(const std::vector<std::uint8_t>& bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[at + i];
  return value;
}

// The canvas of an extended file, a lossless picture's or a lossy key frame's own size.
bool WebpSize(const std::vector<std::uint8_t>& bytes, std::uint32_t& width, std::uint32_t& height) {
  if (bytes.size() < kWebpHeadBytes || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WEBP", 4) != 0) {
    return false;
  }
  const char* chunk = reinterpret_cast<const char*>(bytes.data() + 12);
  if (std::memcmp(chunk, "VP8X", 4) == 0) {
    width = Le(bytes, 24, 3) + 1;
    height = Le(bytes, 27, 3) + 1;
  } else if (std::memcmp(chunk, "VP8L", 4) == 0 && bytes[20] == 0x2F) {
    const std::uint32_t bits = Le(bytes, 21, 4);
    width = (bits & 0x3FFF) + 1;
    height = (bits >> 14 & 0x3FFF) + 1;
  } else if (std::memcmp(chunk, "VP8 ", 4) == 0 && bytes[23] == 0x9D && bytes[24] == 0x01 && bytes[25] == 0x2A) {
    width = Le(bytes, 26, 2) & 0x3FFF;
    height = Le(bytes, 28, 2) & 0x3FFF;
  } else {
    return false;
  }
  return width != 0 && height != 0;
}

}  // namespace

bool ReadHeaderPictureSize(const std::filesystem::path& path, std::uint32_t& width, std::uint32_t& height) {
  const ImageFormat format = ImageTypeOfFile(path);
  if (format != imagekit::kFormatJpeg && format != picture::kFormatWebp) return false;
  std::vector<std::uint8_t> head;
  std::string error;
  if (!imagekit::ReadFileHead(path, format == imagekit::kFormatJpeg ? kJpegHeadBytes : kWebpHeadBytes, head, error)) {
    return false;
  }
  return format == imagekit::kFormatJpeg ? imagekit::ReadJpegFrameSize(head, width, height)
                                         : WebpSize(head, width, height);
}

}  // namespace thumbs
