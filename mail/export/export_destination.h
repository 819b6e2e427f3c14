// The destination folder of one export, opened once. Every folder and file the export makes
// is created relative to it (openat, mkdirat) and never through a symbolic link, so nothing
// is written outside it, whatever links the folder already holds. A taken name is renamed
// with the next number remembered per folder and name, without an upper limit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/unique_fd.h"

class ExportDestination {
 public:
  // Creates the folder when it is missing and opens it; the folder itself may be a link,
  // since the user chose it. `reservedName`, when not empty, is never given to a file of
  // WriteFile in the folder itself (the report's name).
  explicit ExportDestination(std::filesystem::path root, std::string reservedName = {});

  const std::filesystem::path& root() const { return root_; }

  // Creates the folder `relative` below the root (plain components) when it is missing,
  // without following links; false when that fails.
  bool MakeFolder(const std::filesystem::path& relative) { return OpenFolder(relative) >= 0; }

  enum class WriteResult { kWritten, kRenamed, kFailed };

  // Writes `bytes` as the UTF-8 name (one component) in the folder `relative` below the root
  // (plain components, created when missing). Without overwrite a taken name is renamed
  // (NumberedName); with overwrite a regular file of that name is written over, while
  // anything else there (a link, a folder) fails the write. `path` receives the full path
  // written or tried.
  WriteResult WriteFile(const std::filesystem::path& relative, const std::string& name,
                        bool overwrite, std::string_view bytes, std::filesystem::path& path);

  // The first half of WriteFile: the file created (or, with overwrite, emptied) under the
  // same rules and left open for writing; no descriptor with kFailed.
  struct CreatedFile {
    platform::UniqueFd file;
    WriteResult result = WriteResult::kFailed;
  };
  CreatedFile CreateFile(const std::filesystem::path& relative, const std::string& name,
                         bool overwrite, std::filesystem::path& path);

  // Replaces the file of that name in the root folder through a temporary file and a rename,
  // so a link of that name is replaced, never followed. False when it failed.
  bool ReplaceFile(const std::string& name, std::string_view bytes);

 private:
  // The descriptor of the folder `relative`, created and opened component by component
  // without following links; -1 when that fails. The last one opened is kept.
  int OpenFolder(const std::filesystem::path& relative);
  // Creates a new file under the first free numbered form of the name.
  CreatedFile CreateRenamed(int folderFd, const std::filesystem::path& relative,
                            const std::string& name, std::filesystem::path& path);

  const std::filesystem::path root_;
  const std::string reservedName_;
  platform::UniqueFd rootFd_;
  std::filesystem::path openRelative_;
  platform::UniqueFd openFolder_;
  // Per folder and name: the next number to try when the name is taken again.
  std::unordered_map<std::string, uint64_t> nextNumbers_;
};
