#include "picture/thumbs/header_size.h"

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "imagekit/file_bytes.h"
#include "picture/exif/jpeg_size.h"
#include "picture/image_type.h"

namespace thumbs {
namespace {

// The longest header read: an extended file's canvas or a lossy key frame's size ends at 30,
// a lossless picture's at 25.
constexpr std::uintmax_t kWebpHeadBytes = 30;
constexpr std::size_t kLosslessHeadBytes = 25;

std::uint32_t Le(const std::vector<std::uint8_t>& bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[at + i];
  return value;
}

// The canvas of an extended file, a lossless picture's or a lossy key frame's own size.
bool WebpSize(const std::vector<std::uint8_t>& bytes, std::uint32_t& width, std::uint32_t& height) {
  if (bytes.size() < kLosslessHeadBytes || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WEBP", 4) != 0) {
    return false;
  }
  const char* chunk = reinterpret_cast<const char*>(bytes.data() + 12);
  const bool whole = bytes.size() >= kWebpHeadBytes;
  if (whole && std::memcmp(chunk, "VP8X", 4) == 0) {
    width = Le(bytes, 24, 3) + 1;
    height = Le(bytes, 27, 3) + 1;
  } else if (std::memcmp(chunk, "VP8L", 4) == 0 && bytes[20] == 0x2F) {
    const std::uint32_t bits = Le(bytes, 21, 4);
    width = (bits & 0x3FFF) + 1;
    height = (bits >> 14 & 0x3FFF) + 1;
  } else if (whole && std::memcmp(chunk, "VP8 ", 4) == 0 && bytes[23] == 0x9D && bytes[24] == 0x01 && bytes[25] == 0x2A) {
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
  if (format == imagekit::kFormatJpeg) {
    // Large ICC profiles and editor previews may come before the frame header.
    std::ifstream file(path, std::ios::binary);
    const picture::exif::JpegImageSize size = picture::exif::GetJpegImageSize(file);
    width = size.width;
    height = size.height;
    return width != 0 && height != 0;
  }
  std::vector<std::uint8_t> head;
  std::string error;
  return imagekit::ReadFileHead(path, kWebpHeadBytes, head, error) && WebpSize(head, width, height);
}

}  // namespace thumbs
