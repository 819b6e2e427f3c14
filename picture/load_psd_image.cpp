#include "picture/load_psd_image.h"

#include <string>

#include "imagekit/cut_file.h"
#include "picture/image_type.h"
#include "picture/psd/psd_reader.h"
#include "picture/raw_log.h"

namespace {

std::string ReasonOf(int code) {
  switch (code) {
    case picture::kPsdConversionFailed:
      return "PSD: the colour conversion failed";
    case picture::kPsdFormatError:
      return "PSD: the file is damaged or uses an unknown compression";
    case picture::kPsdTruncated:
      return imagekit::TruncatedOrDamaged("PSD");
    default:
      return "PSD: the file cannot be read or its picture is too large";
  }
}

// Copies a converted reader's pixels; a reader that did not finish its conversion, or whose
// planes were cut or damaged, gives none.
bool CopyPicture(picture::PsdReader& reader, CxImage& image, const std::string& name) {
  if (!reader.IsConverted()) return image.FailWith(ReasonOf(reader.GetOpenResult()));
  if (!reader.PixelsWhole()) {
    // The reader fills what the file lacks with zeros; such a picture is not handed out.
    WriteRawLog("LoadPsdImage '%s': the pixel data end early or are damaged; refused", name.c_str());
    return image.FailWith(imagekit::TruncatedOrDamaged("PSD"));
  }
  image.Destroy();
  if (!image.CreateFromRgb(reader.GetWidth(), reader.GetHeight(), reader.TakeData())) {
    return image.FailWith(image.GetLastError());
  }
  image.SetType(picture::kFormatPsd);
  return true;
}

template <typename Input>
bool Load(const Input& input, const std::string& name, CxImage& image, const std::atomic<bool>* abortFlag) {
  try {
    picture::PsdReader reader(input, abortFlag);
    return CopyPicture(reader, image, name);
  } catch (...) {
    // The file cannot be opened, or memory ran out: the image stays as it was.
    image.SetLastError("PSD: the file cannot be opened");
    return false;
  }
}

}  // namespace

bool LoadPsdImage(const std::filesystem::path& path, CxImage& image, const std::atomic<bool>* abortFlag) {
  return Load(path, path.string(), image, abortFlag);
}

bool LoadPsdImage(std::span<const std::uint8_t> bytes, CxImage& image, const std::atomic<bool>* abortFlag) {
  return Load(bytes, "<memory>", image, abortFlag);
}
