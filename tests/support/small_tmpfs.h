// A small tmpfs that only this test sees: a helper process mounts it in a mount namespace of
// its own and holds it until the object goes; the test reaches it through that process's
// /proc/<pid>/root. Where no namespace or mount can be had, mounted() is false with a reason.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>

namespace testsupport {

class SmallTmpfs {
 public:
  // Mounts a tmpfs of `bytes` on `mountPoint`, a folder that is created when missing; a
  // read-only one refuses every write with EROFS.
  SmallTmpfs(const std::filesystem::path& mountPoint, std::size_t bytes, bool readOnly = false);
  ~SmallTmpfs();
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;

  bool mounted() const { return !path_.empty(); }
  const std::string& reason() const { return reason_; }
  // The file system's root folder as this process reaches it.
  const std::filesystem::path& path() const { return path_; }

 private:
  pid_t holder_ = -1;
  int release_ = -1;  // closing it lets the holder end
  std::filesystem::path path_;
  std::string reason_;
};

}  // namespace testsupport
