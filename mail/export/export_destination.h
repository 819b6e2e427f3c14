// The destination folder of one export, opened once. Every folder and file the export makes
// is created relative to it (openat, mkdirat) and never through a symbolic link, so nothing
// is written outside it, whatever links the folder already holds. Files are written under a
// temporary name and renamed to their own once complete, so a name holds the old file or the
// whole new one. A name given out once is never given out again by the same export: a taken
// name is renamed with the next number remembered per folder and name, without an upper limit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "platform/aside_file.h"
#include "platform/output_folder.h"
#include "platform/unique_fd.h"

class ExportDestination {
 public:
  // Creates the folder when it is missing and opens it; the folder itself may be a link,
  // since the user chose it. `reservedName`, when not empty, is never given to a file of
  // CreateFile in the folder itself (the report's name).
  explicit ExportDestination(std::filesystem::path root, std::string reservedName = {});

  const std::filesystem::path& root() const { return root_; }
  // Why the folder cannot take files (it cannot be made or opened, or is not writable);
  // empty when it can.
  std::error_code RootError() const { return rootError_; }
  // The same as a sentence naming the part of the path at fault.
  std::string RootErrorText() const;

  // Creates the folder `relative` below the root (plain components) when it is missing,
  // without following links; false when that fails.
  bool MakeFolder(const std::filesystem::path& relative) { return OpenFolder(relative) >= 0; }

  enum class WriteResult { kWritten, kRenamed, kFailed };

  // A file of the export, open under its temporary name; it takes its name when committed.
  struct CreatedFile {
    platform::AsideFile file;
    WriteResult result = WriteResult::kFailed;
    std::error_code error;  // with kFailed
    std::filesystem::path failedFolder;  // with kFailed: the folder that could not be made
  };
  // Chooses the name for the UTF-8 `name` (one component) in the folder `relative` below the
  // root (plain components, created when missing) and creates the file's temporary name.
  // A name this export already gave out is renamed (NumberedName); so is a taken name without
  // overwrite. With overwrite, a regular file that was there before is replaced when the file
  // is committed, while anything else there (a link, a folder) fails the file. `path` receives
  // the full path chosen or tried.
  CreatedFile CreateFile(const std::filesystem::path& relative, const std::string& name,
                         bool overwrite, std::filesystem::path& path);
  // CreateFile, the bytes and the commit.
  WriteResult WriteFile(const std::filesystem::path& relative, const std::string& name,
                        bool overwrite, std::string_view bytes, std::filesystem::path& path,
                        std::error_code* error = nullptr);

  // A file that replaces the file of that name in the root folder when committed, so a link
  // of that name is replaced, never followed.
  platform::AsideFile CreateReplacing(const std::string& name, std::error_code& error);
  std::error_code ReplaceFile(const std::string& name, std::string_view bytes);

 private:
  // The descriptor of the folder `relative`, created and opened component by component
  // without following links; -1 when that fails. The last one opened is kept. Temporary
  // files left in it by killed runs are removed when the export first opens it.
  int OpenFolder(const std::filesystem::path& relative);
  // The names this export gave out in one folder.
  struct FolderNames {
    std::unordered_set<std::string> given;
    // Per name: the next number to try when the name is taken again.
    std::unordered_map<std::string, uint64_t> nextNumbers;
  };
  // The first free numbered form of the name.
  static std::string NextFreeName(int folderFd, FolderNames& names, const std::string& name, bool overwrite);
  // Whether a name is free for a new file: nothing is there or, with overwrite, a regular file.
  static bool CanTake(int folderFd, const FolderNames& names, const std::string& name, bool overwrite);

  const std::filesystem::path root_;
  const std::string reservedName_;
  platform::UniqueFd rootFd_;
  std::error_code rootError_;
  platform::FolderFault rootFault_;  // the root or a folder above it could not be made
  std::filesystem::path refusedFolder_;  // the folder the last OpenFolder could not make
  std::filesystem::path openRelative_;
  platform::UniqueFd openFolder_;
  std::unordered_set<std::string> cleanedFolders_;
  // Per folder below the root: the names of the files this export created there.
  std::unordered_map<std::string, FolderNames> folderNames_;
};
