#include "picture/run_command.h"

#include <cstring>

#include "picture/raw_log.h"
#include "platform/tool_lookup.h"

namespace picture {

std::filesystem::path FindPictureTool(const PictureTool& tool, std::string& error) {
  std::filesystem::path path = platform::FindTool(tool.name);
  if (path.empty()) {
    error = std::string(tool.name) + " not found: " + tool.remedy;
  }
  return path;
}

platform::ProcessResult RunCommand(const std::filesystem::path& exe, const std::vector<std::string>& args,
                                   const std::filesystem::path& workDir, const std::atomic<bool>* cancel,
                                   std::chrono::milliseconds limit) {
  platform::ProcessRequest request;
  request.program = exe;
  request.arguments = args;
  request.workingFolder = workDir;
  request.standardOutput = platform::OutputHandling::kDiscard;
  request.standardError = platform::OutputHandling::kDiscard;
  request.timeout = limit;
  request.cancel = cancel;
  platform::ProcessResult result = platform::RunProcess(request);
  if (!result.Started()) {
    WriteRawLog("RunCommand: start failed err=%d exe='%s'", result.startError, exe.c_str());
  } else if (result.timedOut) {
    WriteRawLog("RunCommand: '%s' killed at its time limit of %lld ms", exe.c_str(),
                static_cast<long long>(limit.count()));
  }
  return result;
}

std::string DescribeToolFailure(const PictureTool& tool, const platform::ProcessResult& result) {
  const std::string name = tool.name;
  if (!result.Started()) return name + " could not be started: " + std::strerror(result.startError);
  if (result.timedOut) return name + " ran past its time limit and was stopped";
  if (result.cancelled) return name + " was stopped";
  if (result.state == platform::ProcessState::kSignalled) return name + " ended on signal " + std::to_string(result.signal);
  if (result.exitCode != 0) return name + " failed with exit code " + std::to_string(result.exitCode);
  return name + " wrote no picture";
}

}  // namespace picture
