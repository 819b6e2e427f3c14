// The picture size that a file's header states, for pictures decoded smaller than they are.
#pragma once

#include <cstdint>
#include <filesystem>

namespace thumbs {

// The size a JPEG's frame header or a WebP's header gives; false for other files and for
// headers that cannot be read.
bool ReadHeaderPictureSize(const std::filesystem::path& path, std::uint32_t& width, std::uint32_t& height);

}  // namespace thumbs
