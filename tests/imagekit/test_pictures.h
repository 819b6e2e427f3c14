// Small pictures with known pixels, and comparisons between pictures, for the imaging kit tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "imagekit/image.h"

namespace imagekit_test {

// A 24-bit picture with gradients and a few hard edges; every pixel depends on (x, y).
CxImage MakeRgbPicture(std::uint32_t width, std::uint32_t height);
// A paletted picture (1, 4 or 8 bits) with a colourful palette and a pattern of indices.
CxImage MakePalettePicture(std::uint32_t width, std::uint32_t height, unsigned bpp);
// An 8-bit grey picture.
CxImage MakeGreyPicture(std::uint32_t width, std::uint32_t height);
// Adds an alpha plane with a ramp and fully clear and fully opaque areas.
void AddAlphaRamp(CxImage& image);

// Equal size and every pixel's colour within `tolerance` per channel (alpha compared when
// `withAlpha`).
::testing::AssertionResult SamePixels(const CxImage& expected, const CxImage& actual, int tolerance = 0,
                                      bool withAlpha = true);
// Largest channel difference averaged over the picture (for lossy codecs).
double MeanError(const CxImage& expected, const CxImage& actual);

std::vector<std::uint8_t> Encoded(CxImage& image, ImageFormat format);
CxImage Decoded(const std::vector<std::uint8_t>& bytes, ImageFormat format);

// Writes `bytes` to `folder`/`name` (a failure fails the test) and returns the path.
std::filesystem::path WriteTestFile(const std::filesystem::path& folder, const std::string& name,
                                    const std::vector<std::uint8_t>& bytes);

// The path of a public tool, or empty when it is not installed.
std::filesystem::path FindProgram(const std::string& name);
// Runs a tool with arguments; true when it exited with 0. With `outputFile` the tool's standard
// output is written there; otherwise it is merged into `errorText`.
bool RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                std::string* errorText = nullptr, const std::filesystem::path& outputFile = {});

}  // namespace imagekit_test
