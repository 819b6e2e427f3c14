/*
 * Checks output format numbers, names each output file after its input and copies the conversion
 * options that rendering uses into a fresh set of render options.
 */
#include "emlconv/eml_convert_options.h"

namespace quillfen {

bool IsKnownFormat(std::uint32_t format) { return format <= static_cast<std::uint32_t>(EmlOutputFormat::Text); }

std::filesystem::path BuildOutputPath(const std::filesystem::path& outputFolder,
                                      const std::filesystem::path& input, std::uint32_t format, int number) {
  const char* extension = ".pdf";
  if (format == static_cast<std::uint32_t>(EmlOutputFormat::Html)) extension = ".html";
  if (format == static_cast<std::uint32_t>(EmlOutputFormat::Text)) extension = ".txt";
  std::string stem = input.stem().string();
  // All leading dots are erased: "..notes.eml" has the stem "..notes" and gives "notes", and with
  // number 3 and PDF the path ends in "notes_3.pdf". A stem made only of dots becomes empty and
  // then "message".
  stem.erase(0, stem.find_first_not_of('.'));
  if (stem.empty()) stem = "message";
  if (number > 1) stem += "_" + std::to_string(number);
  return outputFolder / (stem + extension);
}

EmlRenderOptions MakeRenderOptions(const EmlConvertOptions& options, const std::string& assetPrefix) {
  EmlRenderOptions render;
  render.saveInlineImages = options.saveInlineImages;
  render.assetPrefix = assetPrefix;
  render.keepRawHtml = false;
  return render;
}

}  // namespace quillfen
