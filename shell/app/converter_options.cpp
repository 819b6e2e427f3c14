/*
 * Reads the converter's options from the command line into a ConverterOptions and derives an
 * output file path from an input path and those options. ReadConverterOptions takes the first
 * value of each named option through FirstValue and falls back to a default when it is absent.
 * BuildConverterOutputPath then joins the folder, the base name and the suffix. It adds an
 * extension chosen by whether the requested format is known and four letters long, or else by
 * whether the input's own type is writable.
 */
#include "shell/app/converter_options.h"

#include <array>
#include <filesystem>

#include "imagekit/ops/interpolation.h"
#include "picture/batch/output_names.h"
#include "picture/image_type.h"
#include "picture/picture_transform.h"
#include "platform/text.h"
#include "shell/app/converter_text.h"

namespace {

namespace fs = std::filesystem;

// Formats whose usual extension has four letters; they keep all of it.
constexpr std::array<std::wstring_view, 5> kFourLetterExtensions{L"webp", L"avif", L"wbmp", L"heic", L"heif"};

// Index 0 selects the option's first value; fallback is returned when the option is absent.
std::wstring FirstValue(const CommandLineArgs& commandLine, std::wstring_view name, const wchar_t* fallback) {
  return commandLine.GetValueOr(name, 0, fallback);
}

// Only ASCII letters are lower-cased, so "WEBP" matches while any other character is compared as
// it is.
bool IsFourLetterExtension(std::wstring_view format) {
  std::wstring lower(format);
  for (wchar_t& c : lower) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  for (const std::wstring_view extension : kFourLetterExtensions) {
    if (lower == extension) return true;
  }
  return false;
}

}  // namespace

ConverterOptions ReadConverterOptions(const CommandLineArgs& commandLine) {
  ConverterOptions options;
  options.input = StripQuotes(FirstValue(commandLine, L"-in", L""));
  options.outFolder = StripQuotes(FirstValue(commandLine, L"-out", L""));
  options.outFormat = FirstValue(commandLine, L"-outformat", L"");
  options.suffix = FirstValue(commandLine, L"-suffix", L"");
  options.width = ReadLeadingInteger(FirstValue(commandLine, L"-w", L"0"));
  options.height = ReadLeadingInteger(FirstValue(commandLine, L"-h", L"0"));
  options.aspect = commandLine.HasOption(L"-aspect");
  options.heightPriority = commandLine.HasOption(L"-heightPriority");
  options.switchSides = commandLine.HasOption(L"-switchSides");
  options.smartCrop = commandLine.HasOption(L"-smartCrop");
  options.notSmaller = commandLine.HasOption(L"-notSmaller");
  // A value the kit does not accept as a method is replaced by 5, the same value used when the
  // option is missing.
  const int interpolation = ReadLeadingInteger(FirstValue(commandLine, L"-interpolation", L"5"));
  options.interpolation = imagekit::IsInterpolationMethod(interpolation) ? interpolation : 5;
  // The empty fallback makes ReadLeadingInteger return 0 when "-cw" or "-ch" is missing.
  options.canvasWidth = ReadLeadingInteger(FirstValue(commandLine, L"-cw", L""));
  options.canvasHeight = ReadLeadingInteger(FirstValue(commandLine, L"-ch", L""));
  options.canvasColour = ParseCanvasColour(FirstValue(commandLine, L"-cc", L"#ffffff"));
  options.autoRotate = commandLine.HasOption(L"-autorotate");
  options.grayscale = commandLine.HasOption(L"-grayscale");
  options.autoBalance = commandLine.HasOption(L"-autobalance");
  return options;
}

// Example: input "a/b/photo.tif", folder "out", suffix "small" and format "jpeg" give "out/photo
// small.jpe".
std::wstring BuildConverterOutputPath(std::wstring_view input, const ConverterOptions& options) {
  // Only "/" separates folders here; an input with no slash is used whole as the name.
  const std::size_t slash = input.rfind(L'/');
  const std::wstring_view name = slash == std::wstring_view::npos ? input : input.substr(slash + 1);
  const std::size_t dot = name.rfind(L'.');
  // With no dot, substr(0, npos) keeps the whole name, and ownExtension stays empty.
  const std::wstring_view baseName = name.substr(0, dot);
  const std::wstring_view ownExtension = dot == std::wstring_view::npos ? std::wstring_view() : name.substr(dot);

  std::wstring output = options.outFolder;
  // An empty folder becomes "/", which puts the output at the root.
  if (output.empty() || output.back() != L'/') output += L'/';
  output += baseName;
  if (!options.suffix.empty()) output += L' ' + options.suffix;
  const std::wstring typed = L"." + options.outFormat;
  // The requested format is tested as the extension "." + outFormat. When it is not recognised,
  // the extension comes from the input instead.
  if (GetImageTypeFromPath(typed) == imagekit::kFormatUnknown) {
    // A source the program reads but cannot write goes out as what the other roads choose.
    const ImageFormat own = GetImageTypeFromPath(ownExtension);
    // An unknown or writable source extension is kept as it is, including an empty one.
    if (own == imagekit::kFormatUnknown || IsWritableImageType(own)) {
      output += ownExtension;
    } else {
      // For a source type that cannot be written, OutputImageType is asked with an empty format
      // and the source's extension, and the usual extension of its answer is appended.
      output += platform::Utf8ToWide(picture::UsualExtension(picture::OutputImageType(L"", fs::path(platform::WideToUtf8(ownExtension)))));
    }
  } else if (IsFourLetterExtension(options.outFormat)) {
    output += typed;
  } else {
    // Other known formats keep the dot and at most three letters: "jpeg" gives ".jpe", while "png"
    // stays ".png".
    output += typed.substr(0, 4);
  }
  return output;
}
