/*
 * Locates the bundled help index next to the executable and opens a file by running a viewer
 * program as a child process. The viewer is xdg-open by default, its output is discarded, and it
 * gets a ten-second limit.
 */
#include "shell/app/help_file.h"

#include <chrono>

#include "platform/process_runner.h"
#include "platform/tool_lookup.h"
#include "platform/user_folders.h"

namespace {

constexpr char kHelpFolder[] = "help";
constexpr char kHelpIndex[] = "index.html";
constexpr std::chrono::seconds kOpenerTimeout{10};

}  // namespace

std::filesystem::path HelpFilePath() {
  return platform::ExecutableFolder() / kHelpFolder / kHelpIndex;
}

bool OpenHelpFile(const std::filesystem::path& path, const std::filesystem::path& opener) {
  platform::ProcessRequest request;
  request.program = opener.empty() ? platform::FindTool("xdg-open") : opener;
  // When no viewer is found, or the path is empty, the call fails before any process is started.
  if (request.program.empty() || path.empty()) return false;
  request.arguments = {path.string()};
  request.standardOutput = platform::OutputHandling::kDiscard;
  request.standardError = platform::OutputHandling::kDiscard;
  request.timeout = kOpenerTimeout;
  // Returns true only when RunProcess's result reports success.
  return platform::RunProcess(request).Succeeded();
}
