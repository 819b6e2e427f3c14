#include "services/log_location.h"

#include <fcntl.h>

#include <system_error>

#include "platform/text.h"
#include "platform/unique_fd.h"
#include "services/log_line.h"

namespace services {
namespace fs = std::filesystem;
namespace {

// The program folder is used only when its log path, with a terminator, fits this many units.
constexpr std::size_t kProgramFolderPathLimit = 260;
constexpr char kMakerFolderName[] = "Kestrelvan";
constexpr char kDefaultAppName[] = "Product";

// Opens the file for appending and closes it at once, creating an empty file when missing.
bool CanAppendTo(const fs::path& file) {
  return platform::UniqueFd(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666))
      .IsOpen();
}

fs::path ProgramFolderLogPath(const fs::path& exePath) {
  const std::string& exe = exePath.native();
  const std::size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return {};
  fs::path candidate = exe.substr(0, slash + 1) + kLogFileName;
  if (platform::Utf16UnitCount(candidate.native()) >= kProgramFolderPathLimit) return {};
  return CanAppendTo(candidate) ? candidate : fs::path();
}

}  // namespace

fs::path ChooseLogPath(const fs::path& exePath, const fs::path& roamingFolder,
                       std::string_view appName) {
  if (fs::path programLog = ProgramFolderLogPath(exePath); !programLog.empty()) return programLog;
  if (roamingFolder.empty()) return {};
  // On a fresh account the roaming folder itself may not exist yet.
  const fs::path folder = roamingFolder / kMakerFolderName /
                          (appName.empty() ? std::string_view(kDefaultAppName) : appName);
  std::error_code ignored;
  fs::create_directories(folder, ignored);
  return folder / kLogFileName;
}

std::string ExeBaseNameOf(const fs::path& exePath) {
  const std::string& exe = exePath.native();
  const std::size_t slash = exe.rfind('/');
  std::string name = slash == std::string::npos ? exe : exe.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot >= 1) name.resize(dot);
  return name;
}

}  // namespace services
