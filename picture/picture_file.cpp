#include "picture/picture_file.h"

#include <span>
#include <string_view>
#include <vector>

#include "platform/aside_file.h"

namespace picture {
namespace {

std::string SystemError(const char* what, const std::filesystem::path& path, const std::error_code& error) {
  return std::string(what) + " " + path.string() + ": " + error.message();
}

}  // namespace

bool SavePictureFile(CxImage& image, const std::filesystem::path& path, ImageFormat format, std::string& error) {
  std::vector<std::uint8_t> bytes;
  if (!image.Encode(bytes, format)) {
    error = image.GetLastError();
    return false;
  }
  std::error_code status;
  platform::AsideFile file = platform::AsideFile::Create(path, platform::Placement::kReplace, status);
  if (status) {
    error = SystemError("cannot create", path, status);
    return false;
  }
  status = file.Write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!status) status = file.Commit();
  if (status) {
    error = SystemError("cannot write", path, status);
    return false;
  }
  return true;
}

}  // namespace picture
