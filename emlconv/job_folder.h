// Job folders: one per conversion or preview, below the process's work folder.
#pragma once

#include <filesystem>

#include "platform/output_folder.h"

namespace quillfen {

// Creates work folder + "job_<n>" with the next number of the process (the first is 1);
// empty, with `fault` naming the part at fault and why, when it cannot be made.
std::filesystem::path MakeJobFolder(platform::FolderFault& fault);

// Deletes its folder tree when it goes out of scope, unless released.
class JobFolderGuard {
 public:
  explicit JobFolderGuard(std::filesystem::path folder) : folder_(std::move(folder)) {}
  ~JobFolderGuard();
  JobFolderGuard(const JobFolderGuard&) = delete;
  JobFolderGuard& operator=(const JobFolderGuard&) = delete;

  // Keeps the folder: the caller owns it from now on.
  std::filesystem::path Release();

 private:
  std::filesystem::path folder_;
};

}  // namespace quillfen
