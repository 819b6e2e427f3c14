#include "picture/raw_picture.h"

#include <string>
#include <vector>

#include "imagekit/file_bytes.h"
#include "imagekit/raw_preview.h"
#include "picture/raw_log.h"

namespace {

bool LoadPreview(const std::filesystem::path& path, CxImage& image) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  image.Destroy();
  if (imagekit::ReadFileBytes(path, bytes, error) && imagekit::DecodeRawPreview(bytes, image, error) &&
      image.IsValid()) {
    image.SetSourcePath(path);
    return true;
  }
  image.Destroy();
  return false;
}

}  // namespace

bool raw2image(const std::filesystem::path& path, CxImage& image, bool thumbnail) {
  if (thumbnail && LoadPreview(path, image)) return true;
  image.Destroy();
  if (image.Load(path, imagekit::kFormatRaw) && image.IsValid()) {
    WriteRawLog("raw full '%s': %ux%u bits=%u valid=1", path.c_str(), image.GetWidth(), image.GetHeight(),
                image.GetBpp());
    return true;
  }
  WriteRawLog("raw2image '%s' thumb=%d: %s", path.c_str(), thumbnail ? 1 : 0, image.GetLastError().c_str());
  std::string error = image.GetLastError();
  image.Destroy();
  image.SetLastError(std::move(error));
  return false;
}
