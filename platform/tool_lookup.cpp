/*
 * Builds an ordered list of folders (the program folder's tools/, the program folder, then each
 * absolute PATH entry) and returns the first candidate that stat reports as a regular file and
 * faccessat with AT_EACCESS reports executable for the effective user. The override form tries the
 * given path first and falls back to this search.
 */
#include "platform/tool_lookup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/user_folders.h"

namespace platform {
namespace fs = std::filesystem;
namespace {

std::vector<fs::path> SearchFolders(const ToolSearchPlaces& places) {
  std::vector<fs::path> folders;
  if (!places.programFolder.empty()) {
    folders.push_back(places.programFolder / "tools");
    folders.push_back(places.programFolder);
  }
  std::string_view rest = places.searchPath;
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string_view entry = rest.substr(0, colon);
    // An empty or relative entry would name a folder that depends on the current one.
    if (!entry.empty() && entry.front() == '/') folders.emplace_back(entry);
    // For PATH "/usr/bin::bin:/opt" the loop keeps /usr/bin and /opt, skips the empty and relative
    // entries, and stops after the last entry because find returned npos.
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
  }
  return folders;
}

fs::path Absolute(const fs::path& path) {
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  // On failure the path is returned unchanged, so the result can stay relative.
  return error ? path : absolute;
}

}  // namespace

ToolSearchPlaces ToolSearchPlaces::ForThisProgram() {
  const char* path = std::getenv("PATH");
  return {ExecutableFolder(), path != nullptr ? path : ""};
}

bool IsExecutableFile(const fs::path& path) {
  struct stat info{};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

fs::path FindTool(std::string_view name, const ToolSearchPlaces& places) {
  // A name containing a slash is a path, not a file name to look up.
  if (name.empty() || name.find('/') != std::string_view::npos) return {};
  for (const fs::path& folder : SearchFolders(places)) {
    const fs::path candidate = folder / name;
    if (IsExecutableFile(candidate)) return Absolute(candidate);
  }
  return {};
}

fs::path FindTool(std::string_view name, const fs::path& overridePath, const ToolSearchPlaces& places) {
  if (!overridePath.empty() && IsExecutableFile(overridePath)) return Absolute(overridePath);
  return FindTool(name, places);
}

}  // namespace platform
