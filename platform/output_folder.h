// The check of a folder that a run is to write into, before it writes anything.
#pragma once

#include <filesystem>
#include <string>

namespace platform {

// "<folder> is not a folder." when something other than a folder (or a link to one) is at
// the path, such as a file; empty otherwise, a missing folder included.
std::string NotAFolderText(const std::filesystem::path& folder);

}  // namespace platform
