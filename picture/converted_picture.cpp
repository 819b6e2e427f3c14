/*
 * Turns a converter's output file into the caller's image: the netpbm reader for kFormatPnm, the
 * kit's loader otherwise, with the image emptied on a failure.
 */
#include "picture/converted_picture.h"

#include "picture/netpbm_file.h"

namespace picture {

bool LoadConvertedPicture(const std::filesystem::path& file, ImageFormat format, const std::string& error,
                          CxImage& image) {
  image.Destroy();
  // An empty path means the converter produced nothing, so the converter's message becomes the
  // image's last error.
  if (file.empty()) {
    image.SetLastError(error);
    return false;
  }
  std::string pnmError;
  if (format == imagekit::kFormatPnm) {
    if (LoadNetpbmFile(file, image, pnmError)) return true;
    image.Destroy();
    image.SetLastError(pnmError);
    return false;
  }
  if (image.Load(file, format) && image.IsValid()) return true;
  image.Destroy();
  return false;
}

}  // namespace picture
