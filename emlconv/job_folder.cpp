/*
 * Creates numbered job folders under the work folder and deletes them when their guard ends,
 * unless the guard was released.
 */
#include "emlconv/job_folder.h"

#include <atomic>
#include <cstdint>
#include <string>

#include "mail/helpers/folder_helpers.h"
#include "mail/helpers/work_folder.h"

namespace quillfen {
namespace {

std::atomic<std::uint32_t> jobCounter{0};

}  // namespace

std::filesystem::path MakeJobFolder(platform::FolderFault& fault) {
  const std::filesystem::path work = GetWorkTempFolder(fault);
  if (fault) return {};
  // The atomic counter gives concurrent callers distinct numbers, and adding 1 makes the first
  // folder "job_1".
  const std::uint32_t job = jobCounter.fetch_add(1) + 1;
  const std::filesystem::path folder = work / ("job_" + std::to_string(job));
  // A folder left by an earlier process of the same id is never reused.
  DeleteDirectoryTree(folder);
  fault = platform::MakeFolder(folder);
  return fault ? std::filesystem::path() : folder;
}

JobFolderGuard::~JobFolderGuard() {
  if (!folder_.empty()) DeleteDirectoryTree(folder_);
}

std::filesystem::path JobFolderGuard::Release() {
  std::filesystem::path folder = std::move(folder_);
  // A moved-from path's value is unspecified, so it is cleared to stop the destructor deleting the
  // released folder.
  folder_.clear();
  return folder;
}

}  // namespace quillfen
