#include "emlconv/eml_convert_options.h"

namespace quillfen {

bool IsKnownFormat(std::uint32_t format) { return format <= static_cast<std::uint32_t>(EmlOutputFormat::Text); }

std::filesystem::path BuildOutputPath(const std::filesystem::path& outputFolder,
                                      const std::filesystem::path& input, std::uint32_t format) {
  const char* extension = ".pdf";
  if (format == static_cast<std::uint32_t>(EmlOutputFormat::Html)) extension = ".html";
  if (format == static_cast<std::uint32_t>(EmlOutputFormat::Text)) extension = ".txt";
  return outputFolder / (input.stem().string() + extension);
}

EmlRenderOptions MakeRenderOptions(const EmlConvertOptions& options, const std::string& assetPrefix) {
  EmlRenderOptions render;
  render.saveInlineImages = options.saveInlineImages;
  render.assetPrefix = assetPrefix;
  render.keepRawHtml = false;
  return render;
}

}  // namespace quillfen
