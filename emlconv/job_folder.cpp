#include "emlconv/job_folder.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <system_error>

#include "mail/helpers/folder_helpers.h"
#include "mail/helpers/work_folder.h"

namespace quillfen {
namespace {

std::atomic<std::uint32_t> jobCounter{0};

}  // namespace

std::filesystem::path MakeJobFolder() {
  const std::filesystem::path work = GetWorkTempFolder();
  if (work.empty()) return {};
  const std::uint32_t job = jobCounter.fetch_add(1) + 1;
  const std::filesystem::path folder = work / ("job_" + std::to_string(job));
  std::error_code error;
  // A folder left by an earlier process of the same id is never reused.
  DeleteDirectoryTree(folder);
  if (!std::filesystem::create_directories(folder, error)) return {};
  return folder;
}

JobFolderGuard::~JobFolderGuard() {
  if (!folder_.empty()) DeleteDirectoryTree(folder_);
}

std::filesystem::path JobFolderGuard::Release() {
  std::filesystem::path folder = std::move(folder_);
  folder_.clear();
  return folder;
}

}  // namespace quillfen
