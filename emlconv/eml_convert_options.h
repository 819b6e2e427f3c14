// The options of an EML conversion and the names derived from them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "emlconv/letter_render.h"

namespace quillfen {

enum class EmlOutputFormat : std::uint32_t { Pdf = 0, Html = 1, Text = 2 };

// Called by the combined batch with the caller's pointer, the steps done and the steps in all.
using EmlProgressCallback = void (*)(void* user, int done, int total);

struct EmlConvertOptions {
  std::uint32_t format = 0;  // an EmlOutputFormat value; others are refused
  std::uint32_t combine = 0;  // exactly 1: one output for a whole batch
  bool saveInlineImages = true;
  bool pageBreakPerLetter = false;
  EmlProgressCallback progress = nullptr;
  void* progressUser = nullptr;
};

// True for the three formats.
bool IsKnownFormat(std::uint32_t format);

// outputFolder / (the input's file name without its last extension and leading dots, or
// "message" when nothing is left) + "_<number>" when number is 2 or more + ".pdf", ".html"
// or ".txt".
std::filesystem::path BuildOutputPath(const std::filesystem::path& outputFolder,
                                      const std::filesystem::path& input, std::uint32_t format, int number = 1);

EmlRenderOptions MakeRenderOptions(const EmlConvertOptions& options, const std::string& assetPrefix);

}  // namespace quillfen
