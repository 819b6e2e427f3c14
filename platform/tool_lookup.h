// Finds an external helper program: the program folder's tools/, the program folder, then PATH.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

struct ToolSearchPlaces {
  std::filesystem::path programFolder;  // its tools/ folder is searched first, then itself
  std::string searchPath;               // a PATH-style list of folders separated by ":"

  // The running program's folder and $PATH.
  static ToolSearchPlaces ForThisProgram();
};

// The first regular, executable file named name (a bare file name) in the places, as an
// absolute path; empty when there is none. Empty and relative PATH entries are skipped.
std::filesystem::path FindTool(std::string_view name, const ToolSearchPlaces& places = ToolSearchPlaces::ForThisProgram());

// overridePath when it names a regular, executable file (made absolute); otherwise FindTool.
std::filesystem::path FindTool(std::string_view name, const std::filesystem::path& overridePath,
                               const ToolSearchPlaces& places = ToolSearchPlaces::ForThisProgram());

// Whether path names a regular file (after symlinks) that the effective user may execute.
bool IsExecutableFile(const std::filesystem::path& path);

}  // namespace platform
