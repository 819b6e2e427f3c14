// Output files that are whole or absent: the bytes go to a hidden temporary file in the
// target's folder, which is renamed over the target only once it is complete and closed.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/unique_fd.h"

namespace platform {

// The temporary name of a file of this process that is to become `finalName`:
// "." + finalName (cut to fit the 255-byte name limit) + ".tmp-" + pid + "-" + a number,
// then `extension` (a dot and up to 8 ASCII letters or digits) for tools that go by it.
std::string AsideName(std::string_view finalName, std::string_view extension = {});
// The same with a number of the caller's choosing, for a name that two places must agree on.
std::string AsideName(std::string_view finalName, unsigned long number, std::string_view extension = {});

// The process id that a temporary name of AsideName carries, or 0 when the name is not one.
pid_t AsideNameOwner(std::string_view name);

// Removes the temporary files in the folder whose process no longer runs; a kill leaves
// them behind. Returns how many were removed. Links and folders are left alone.
int RemoveStaleAsideFiles(int folderFd);
int RemoveStaleAsideFiles(const std::filesystem::path& folder);

// What the rename does when the final name is taken by then.
enum class Placement {
  kReplace,       // a file of that name is replaced
  kKeepExisting,  // the commit fails with EEXIST and whatever holds the name stays
};

class AsideFile {
 public:
  AsideFile() = default;
  ~AsideFile() { Abandon(); }
  AsideFile(AsideFile&& other) noexcept { *this = std::move(other); }
  AsideFile& operator=(AsideFile&& other) noexcept;
  AsideFile(const AsideFile&) = delete;
  AsideFile& operator=(const AsideFile&) = delete;

  // Creates the temporary file of `finalName` (one name component) in the folder open as
  // folderFd, never through a link, with `mode` before the umask. Not IsOpen() and the
  // reason in `error` on failure.
  static AsideFile Create(int folderFd, std::string finalName, Placement placement,
                          std::error_code& error, mode_t mode = 0666);
  // The same for a path; the folder is opened first.
  static AsideFile Create(const std::filesystem::path& target, Placement placement,
                          std::error_code& error, mode_t mode = 0666);

  bool IsOpen() const { return file_.IsOpen(); }
  int fd() const { return file_.Get(); }
  const std::string& finalName() const { return finalName_; }
  const std::string& temporaryName() const { return temporaryName_; }

  // Sets room aside on the disk for this many bytes, where the file system can; the
  // file keeps only the bytes written once it is committed.
  void Reserve(std::size_t bytes);
  // Appends all bytes.
  std::error_code Write(std::string_view bytes);
  // Flushes the file to the disk before the rename, and the folder after it, at Commit.
  void SyncOnCommit() { sync_ = true; }
  // Closes the file and renames it to its final name. On any failure, a failed close
  // included, the temporary file is removed and the final name is left as it was.
  std::error_code Commit();
  // Closes and removes the temporary file; the final name is left as it was.
  void Abandon();

 private:
  UniqueFd folder_;
  UniqueFd file_;
  std::string finalName_;
  std::string temporaryName_;
  Placement placement_ = Placement::kReplace;
  std::size_t written_ = 0;
  bool reserved_ = false;
  bool sync_ = false;
};

// Writes bytes to `target` through an AsideFile that replaces it.
std::error_code WriteFileAside(const std::filesystem::path& target, std::string_view bytes);

}  // namespace platform
