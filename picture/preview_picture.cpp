/*
 * Builds the preview file: it loads the source in its quick form, applies the preview's transform,
 * picks the output format, then saves into the given folder.
 */
#include "picture/preview_picture.h"

#include "picture/batch/output_names.h"
#include "picture/image_type.h"
#include "picture/load_picture.h"
#include "picture/picture_file.h"
#include "picture/picture_transform.h"

namespace picture {

std::filesystem::path WritePreviewPicture(const std::filesystem::path& source, const BatchPictureSettings& batch,
                                          const std::filesystem::path& folder, std::string& error) {
  const ImageFormat sourceCode = ImageTypeOfFile(source);
  CxImage image;
  if (!LoadPictureFile(source, sourceCode, image, true)) {
    error = image.GetLastError();
    return {};
  }
  TransformForPreview(image, batch.resize, batch.settings);
  const ImageFormat format = OutputImageType(batch.formatText, source);
  const std::filesystem::path file = folder / ("Preview" + UsualExtension(format));
  const BatchSettings& settings = batch.settings;
  // OnWhite leaves codec options to the caller, so they are applied again here; this path skips
  // the target-size fitting that other JPEGs get.
  if (format == imagekit::kFormatJpeg && sourceCode == imagekit::kFormatGif) {
    image = OnWhite(image);
    ApplyOutputOptions(image, settings);
  } else if (format == imagekit::kFormatJpeg) {
    FitTargetSizeSetting(image, settings);
  }
  if (!SavePictureFile(image, file, format, error)) return {};
  return file;
}

}  // namespace picture
