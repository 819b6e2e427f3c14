// Pictures for the outside-converter tests, made with the Debian encoders in a scratch folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "imagekit/image.h"

namespace picture_test {

// A width x height picture, left half red and right half blue; with alpha, the right half
// is half transparent.
CxImage TwoHalves(std::uint32_t width, std::uint32_t height, bool alpha = false, RgbQuad left = {255, 0, 0, 255});

// Writes the picture as PNG; throws on failure.
void WritePng(const CxImage& image, const std::filesystem::path& path);

// Runs an encoder (found in PATH) with the arguments; true when it exited with 0 and wrote
// `output`. `log` receives its messages.
bool RunEncoder(const std::string& name, const std::vector<std::string>& args, const std::filesystem::path& output,
                std::string& log);

// Whether the encoder is installed.
bool HaveTool(const std::string& name);

// Whether two colours differ by at most `tolerance` in each of red, green and blue.
bool Near(RgbQuad a, RgbQuad b, int tolerance);

}  // namespace picture_test
