/*
 * Builds the batch's output paths. The folder comes from the options, then prefix, source stem,
 * suffix and an extension matched to the written format, with the case change applied to the file
 * name alone. It also finds a free name beside an existing output.
 */
#include "picture/batch/output_names.h"

#include <sys/stat.h>


#include "picture/image_type.h"
#include "picture/picture_transform.h"
#include "platform/text.h"

namespace picture {
namespace {

namespace fs = std::filesystem;

std::string AsciiCase(std::string text, int caseMode) {
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Only ASCII letters change; the bytes of UTF-8 sequences are at or above 128 and stay as they
    // are.
    if (caseMode == 1 && byte >= 'A' && byte <= 'Z') c = static_cast<char>(byte - 'A' + 'a');
    if (caseMode == 2 && byte >= 'a' && byte <= 'z') c = static_cast<char>(byte - 'a' + 'A');
  }
  return text;
}

bool IsMailbox(const std::string& extension) {
  const std::string lower = AsciiCase(extension, 1);
  return lower == ".pst" || lower == ".ost";
}

// The extension the output-format text names: from its first ".", at most four characters.
std::string ExtensionOfFormatText(const std::wstring& formatText) {
  const std::size_t dot = formatText.find(L'.');
  if (dot == std::wstring::npos) return {};
  // This takes the dot and three characters: "JPG (*.jpg) JPEG Bitmap" gives ".jpg", and ".web" is
  // completed to ".webp".
  std::string extension = platform::WideToUtf8(formatText.substr(dot, 4));
  if (AsciiCase(extension, 1) == ".web") extension += 'p';
  return extension;
}

std::string OutputExtension(const fs::path& source, const OutputNameOptions& options) {
  const std::string own = source.extension().string();
  // A .pst or .ost source, in any letter case, takes the extension of the chosen mail format and
  // not a picture one.
  if (IsMailbox(own)) return OutputExtensionForType(options.pstFormat);
  const ImageFormat written = OutputImageType(options.formatText, source);
  // The format text's extension is tried before the source's own, so it wins when both stand for
  // the written format.
  for (const std::string& candidate : {ExtensionOfFormatText(options.formatText), own}) {
    if (!candidate.empty() && GetImageTypeFromPath(platform::Utf8ToWide(candidate)) == written) return candidate;
  }
  return UsualExtension(written);
}

fs::path OutputFolder(const fs::path& source, const OutputNameOptions& options) {
  const fs::path sourceFolder = fs::absolute(source).lexically_normal().parent_path();
  if (options.intoSourceFolder) return sourceFolder;
  // relative_path drops the root: /home/u/a.png with destination /out gives the folder
  // /out/home/u.
  if (options.useFolderStructure) return options.destination / sourceFolder.relative_path();
  return options.destination;
}

}  // namespace

std::string UsualExtension(ImageFormat format) {
  switch (format) {
    case imagekit::kFormatBmp: return ".bmp";
    case imagekit::kFormatGif: return ".gif";
    case imagekit::kFormatPng: return ".png";
    case imagekit::kFormatTiff: return ".tif";
    case imagekit::kFormatTga: return ".tga";
    case imagekit::kFormatPcx: return ".pcx";
    case kFormatWebp: return ".webp";
    default: return ".jpg";
  }
}

std::string OutputExtensionForType(int pstFormat) {
  if (pstFormat == 1) return ".html";
  if (pstFormat == 2) return ".txt";
  return ".pdf";
}

fs::path BuildOutputPath(const fs::path& source, const OutputNameOptions& options) {
  std::string name;
  if (options.usePrefix) name += platform::WideToUtf8(options.prefix);
  name += source.stem().string();
  if (options.useSuffix) name += platform::WideToUtf8(options.suffix);
  name += OutputExtension(source, options);
  return OutputFolder(source, options) / AsciiCase(name, options.caseMode);
}

bool OutputFileExists(const fs::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

fs::path MakeUniqueOutputName(const fs::path& path) {
  const std::string stem = path.stem().string();
  const std::string extension = path.extension().string();
  // The count has no bound: photo.jpg is tried as photo_new(1).jpg, photo_new(2).jpg and so on,
  // until lstat finds no entry.
  for (unsigned long n = 1;; ++n) {
    fs::path candidate = path.parent_path() / (stem + "_new(" + std::to_string(n) + ")" + extension);
    if (!OutputFileExists(candidate)) return candidate;
  }
}

}  // namespace picture
