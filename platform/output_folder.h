// The folders a run writes into: checked before it writes anything, and made with the part
// of the path at fault named when they cannot be.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace platform {

// FolderFaultText's words for something other than a folder (or a link to one) standing at
// the folder or at a part higher up its path, such as a file; empty otherwise, a missing
// folder included.
std::string NotAFolderText(const std::filesystem::path& folder);

// A folder that could not be made: the part of its path at fault and why (ENOTDIR when a
// file stands there), and the folder that was asked for (the part when empty).
struct FolderFault {
  std::filesystem::path part;
  std::error_code cause;
  std::filesystem::path folder = {};
  explicit operator bool() const { return static_cast<bool>(cause); }
};

// Makes the folder and its missing parents, one at a time from the top; no fault when it is
// there or was made.
FolderFault MakeFolder(const std::filesystem::path& folder);

// For a file in the way "Cannot write into <folder>: it is not a folder." when it stands at
// the folder asked for, else "Cannot create folder <folder>: <part> is not a folder.";
// otherwise "Cannot create folder <part>: <the system's reason>."
std::string FolderFaultText(const FolderFault& fault);

}  // namespace platform
