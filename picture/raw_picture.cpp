/*
 * Turns a camera RAW file into a CxImage. In thumbnail mode the embedded preview is tried first,
 * and only a truncated or damaged file stops there; otherwise the file is developed through the
 * image's RAW loader. Every failure goes through Fail, which logs, empties the image and stores
 * the error.
 */
#include "picture/raw_picture.h"

#include <string>
#include <vector>

#include "imagekit/cut_file.h"
#include "imagekit/file_bytes.h"
#include "imagekit/format_registry.h"
#include "imagekit/raw_preview.h"
#include "picture/raw_log.h"

namespace {

bool LoadPreview(const std::filesystem::path& path, CxImage& image, std::string& error) {
  std::vector<std::uint8_t> bytes;
  // The image is emptied before and after, so a failed preview leaves no partial image.
  image.Destroy();
  if (imagekit::ReadFileBytes(path, bytes, error) && imagekit::DecodeRawPreview(bytes, image, error) &&
      image.IsValid()) {
    image.SetSourcePath(path);
    return true;
  }
  image.Destroy();
  return false;
}

bool Fail(const std::filesystem::path& path, CxImage& image, bool thumbnail, std::string error) {
  WriteRawLog("raw2image '%s' thumb=%d: %s", path.c_str(), thumbnail ? 1 : 0, error.c_str());
  image.Destroy();
  image.SetLastError(std::move(error));
  return false;
}

}  // namespace

bool raw2image(const std::filesystem::path& path, CxImage& image, bool thumbnail) {
  if (thumbnail) {
    std::string error;
    if (LoadPreview(path, image, error)) return true;
    // A cut file is refused; a file without a usable preview is developed instead.
    if (imagekit::SaysTruncatedOrDamaged(error)) return Fail(path, image, thumbnail, std::move(error));
    WriteRawLog("raw2image '%s' thumb=1: %s; developing the picture instead", path.c_str(), error.c_str());
  }
  image.Destroy();
  if (!image.Load(path, imagekit::kFormatRaw) || !image.IsValid()) {
    return Fail(path, image, thumbnail, image.GetLastError());
  }
  // A file the loader read as another format is only logged; the image is still returned as a
  // success.
  if (image.GetType() != imagekit::kFormatRaw) {
    const imagekit::FormatCodec* codec = imagekit::FindCodec(image.GetType());
    WriteRawLog("raw full '%s': no camera RAW picture; read as %s", path.c_str(), codec ? codec->name : "?");
  }
  WriteRawLog("raw full '%s': %ux%u bits=%u valid=1", path.c_str(), image.GetWidth(), image.GetHeight(),
              image.GetBpp());
  return true;
}
