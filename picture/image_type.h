// Picture format codes of the picture side: the kit's codes plus the program's own, the
// format a file name stands for, and which formats the program writes.
#pragma once

#include <filesystem>
#include <string_view>

#include "imagekit/image_format.h"

namespace picture {

// Formats the imaging kit does not know; the program's own loaders decode them.
inline constexpr ImageFormat kFormatHeif = 20;
inline constexpr ImageFormat kFormatWebp = 21;
inline constexpr ImageFormat kFormatPsd = 22;
inline constexpr ImageFormat kFormatAvif = 23;

}  // namespace picture

// The format code a file name stands for, from the text after its last "." alone (the file
// is not looked at); 0 when the name stands for no known format.
ImageFormat GetImageTypeFromPath(std::wstring_view path);
// GetImageTypeFromPath of a file-system path.
ImageFormat ImageTypeOfFile(const std::filesystem::path& path);
// True for the formats the program writes: BMP, GIF, JPEG, PNG, TIFF, TGA, PCX and WebP.
bool IsWritableImageType(ImageFormat code);
