// The picture converter's command-line options and the output name built from them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "imagekit/image.h"
#include "services/command_line_args.h"

struct ConverterOptions {
  std::wstring input;       // "-in", quotes and white space removed
  std::wstring outFolder;   // "-out", the same
  std::wstring outFormat;   // "-outformat", an extension such as "jpeg" or "png"
  std::wstring suffix;      // "-suffix", appended to the output name after a blank
  std::int32_t width = 0;   // "-w"
  std::int32_t height = 0;  // "-h"
  bool aspect = false;          // "-aspect"
  bool heightPriority = false;  // "-heightPriority"
  bool switchSides = false;     // "-switchSides"
  bool smartCrop = false;       // "-smartCrop"
  bool notSmaller = false;      // "-notSmaller"
  int interpolation = 5;        // "-interpolation": the kit's methods 1 to 18, else 5
  std::int32_t canvasWidth = 0;   // "-cw"
  std::int32_t canvasHeight = 0;  // "-ch"
  RgbQuad canvasColour{255, 255, 255, 255};  // "-cc" as "#RRGGBB", else white
  // Given, these switch the saved effect on for this run; absent, the saved setting holds.
  bool autoRotate = false;   // "-autorotate": turn upright by the EXIF orientation
  bool grayscale = false;    // "-grayscale"
  bool autoBalance = false;  // "-autobalance": stretch the colour histogram
};

// Reads the first value of each option; missing options take their defaults.
ConverterOptions ReadConverterOptions(const CommandLineArgs& commandLine);

// The output folder, a "/" unless it ends with one, the input's base name, a blank and the
// suffix when there is one, and the extension: "." and the output format cut to three
// letters ("jpeg" gives ".jpe") when it names a known format, the whole format for those
// whose extension is four letters (webp, avif, wbmp, heic, heif), else the input's own, except
// for a format the program reads but cannot write: the usual one of what it writes instead
// (".jpg").
std::wstring BuildConverterOutputPath(std::wstring_view input, const ConverterOptions& options);
