#include "platform/output_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

// The folder without a trailing separator, as the walk names its parts.
fs::path WithoutTrailingSeparator(const fs::path& folder) {
  return folder.has_filename() ? folder : folder.parent_path();
}

// The folder's path from the folder up to the first part that is there.
struct PathWalk {
  std::vector<fs::path> missing;  // deepest first
  fs::path found;                 // empty when no part is there
  bool foundIsFolder = false;
  int error = 0;  // when a part could not be looked at for another reason than its absence
};

PathWalk WalkUp(const fs::path& folder) {
  PathWalk walk;
  fs::path part = WithoutTrailingSeparator(folder);
  while (!part.empty()) {
    struct stat info{};
    if (::stat(part.c_str(), &info) == 0) {
      walk.found = part;
      walk.foundIsFolder = S_ISDIR(info.st_mode);
      return walk;
    }
    // ENOTDIR: a file stands higher up, which the walk reaches.
    if (errno != ENOENT && errno != ENOTDIR) {
      walk.found = part;
      walk.error = errno;
      return walk;
    }
    walk.missing.push_back(part);
    const fs::path parent = part.parent_path();
    if (parent == part) break;
    part = parent;
  }
  return walk;
}

std::error_code ErrorOf(int value) { return std::error_code(value, std::generic_category()); }

FolderFault FaultAt(const fs::path& part, int error, const fs::path& folder) {
  return {part, ErrorOf(error), WithoutTrailingSeparator(folder)};
}

}  // namespace

std::string NotAFolderText(const fs::path& folder) {
  const PathWalk walk = WalkUp(folder);
  if (walk.found.empty() || walk.error != 0 || walk.foundIsFolder) return {};
  return FolderFaultText(FaultAt(walk.found, ENOTDIR, folder));
}

FolderFault MakeFolder(const fs::path& folder) {
  if (folder.empty()) return FaultAt(folder, ENOENT, folder);
  const PathWalk walk = WalkUp(folder);
  if (walk.error != 0) return FaultAt(walk.found, walk.error, folder);
  if (!walk.found.empty() && !walk.foundIsFolder) return FaultAt(walk.found, ENOTDIR, folder);
  for (auto part = walk.missing.rbegin(); part != walk.missing.rend(); ++part) {
    if (::mkdir(part->c_str(), 0777) == 0) continue;
    const int error = errno;
    struct stat info{};
    // Made meanwhile by someone else.
    if (error == EEXIST && ::stat(part->c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    return FaultAt(*part, error == EEXIST ? ENOTDIR : error, folder);
  }
  return {};
}

std::string FolderFaultText(const FolderFault& fault) {
  if (fault.cause == std::errc::not_a_directory) {
    if (fault.folder.empty() || fault.folder == fault.part) {
      return "Cannot write into " + fault.part.string() + ": it is not a folder.";
    }
    return "Cannot create folder " + fault.folder.string() + ": " + fault.part.string() + " is not a folder.";
  }
  return "Cannot create folder " + fault.part.string() + ": " + fault.cause.message() + ".";
}

}  // namespace platform
