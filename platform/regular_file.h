// Opens a regular file for reading together with its size.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/unique_fd.h"

namespace platform {

struct RegularFile {
  UniqueFd fd;
  std::uint64_t size = 0;
};

// The file at path opened read-only, with its size at the open; nullopt when it cannot be
// opened or is no regular file. A FIFO in its place never blocks the open.
std::optional<RegularFile> OpenRegularFile(const std::filesystem::path& path);

}  // namespace platform
