// The output names of the picture batch: folder, prefix, name, suffix and the extension of
// the format written; a free name when the output exists.
#pragma once

#include <filesystem>
#include <string>

#include "imagekit/image_format.h"

namespace picture {

struct OutputNameOptions {
  // The destination folder; with intoSourceFolder the source's own folder instead.
  std::filesystem::path destination;
  bool intoSourceFolder = false;
  // The source's folder, without its root, below the destination.
  bool useFolderStructure = false;
  // The output-format list's text ("JPG (*.jpg) JPEG Bitmap"); a text naming no picture
  // format leaves the choice to the source.
  std::wstring formatText;
  bool usePrefix = false;
  std::wstring prefix;
  bool useSuffix = false;
  std::wstring suffix;
  int caseMode = 0;   // 0 unchanged, 1 lower, 2 upper: the file name only
  int pstFormat = 0;  // a mailbox's output: 0 PDF, 1 HTML, 2 TXT
};

// The usual extension of a format the program writes (".jpg" for any other).
std::string UsualExtension(ImageFormat format);

// ".html" for 1, ".txt" for 2, ".pdf" otherwise.
std::string OutputExtensionForType(int pstFormat);

// The output path of a source. Its extension is the one of the format the batch writes
// (OutputImageType): the source's own when it stands for that format, else the format's
// usual one. A mailbox takes the extension of the mail format.
std::filesystem::path BuildOutputPath(const std::filesystem::path& source, const OutputNameOptions& options);

// Whether anything holds the name, readable or not (a link counts, even a dangling one).
bool OutputFileExists(const std::filesystem::path& path);

// name_new(1).ext, name_new(2).ext, ...: the first that does not exist.
std::filesystem::path MakeUniqueOutputName(const std::filesystem::path& path);

}  // namespace picture
