/*
 * Finds external picture converters, runs them with captured and capped output, and turns a failed
 * run into one line of text. ToolFailureReason builds on DescribeToolFailure, which builds on
 * OneLineOfToolText. ToolFailureReason swaps in the standard truncated-or-damaged message only
 * when the tool exited normally and its output names a damage word.
 */
#include "picture/run_command.h"

#include <algorithm>
#include <cstring>

#include "imagekit/cut_file.h"
#include "picture/raw_log.h"
#include "platform/tool_lookup.h"

namespace picture {
namespace {

// This is 16 KiB, the cap for each of stdout and stderr.
constexpr std::size_t kToolTextCap = 16 << 10;

}  // namespace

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
  request.standardOutput = platform::OutputHandling::kCapture;
  request.standardError = platform::OutputHandling::kCapture;
  request.outputCap = kToolTextCap;
  request.errorCap = kToolTextCap;
  request.timeout = limit;
  request.cancel = cancel;
  platform::ProcessResult result = platform::RunProcess(request);
  // Only a failed start and a time-out are logged; every other outcome is left to the caller.
  if (!result.Started()) {
    WriteRawLog("RunCommand: start failed err=%d exe='%s'", result.startError, exe.c_str());
  } else if (result.timedOut) {
    WriteRawLog("RunCommand: '%s' killed at its time limit of %lld ms", exe.c_str(),
                static_cast<long long>(limit.count()));
  }
  return result;
}

std::string OneLineOfToolText(std::string_view text) {
  constexpr std::size_t kLongest = 400;
  std::string line;
  std::size_t start = 0;
  // Stops taking lines once 400 bytes are gathered; the final resize cuts any overshoot from the
  // last line.
  while (start < text.size() && line.size() < kLongest) {
    // A last line without a newline ends at the text's end; start then passes size and the loop
    // ends.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view piece = text.substr(start, end - start);
    while (!piece.empty() && static_cast<unsigned char>(piece.back()) <= ' ') piece.remove_suffix(1);
    while (!piece.empty() && static_cast<unsigned char>(piece.front()) <= ' ') piece.remove_prefix(1);
    // Each line is trimmed of bytes at or below space, carriage returns included, and blank lines
    // vanish: lines ' a\r', '' and 'b ' give 'a b'.
    if (!piece.empty()) {
      if (!line.empty()) line += ' ';
      line.append(piece);
    }
    start = end + 1;
  }
  for (char& c : line) {
    // Tabs and other control bytes inside a line become spaces, while bytes above 0x7F are kept.
    if (static_cast<unsigned char>(c) < ' ' || c == 0x7F) c = ' ';
  }
  if (line.size() > kLongest) line.resize(kLongest);
  return line;
}

std::string DescribeToolFailure(const PictureTool& tool, const platform::ProcessResult& result) {
  const std::string name = tool.name;
  if (!result.Started()) return name + " could not be started: " + std::strerror(result.startError);
  if (result.timedOut) return name + " ran past its time limit and was stopped";
  if (result.cancelled) return name + " was stopped";
  // Checked in order: a signal, a nonzero exit, then an exit 0 that left no picture.
  std::string failure = result.state == platform::ProcessState::kSignalled
                            ? name + " ended on signal " + std::to_string(result.signal)
                        : result.exitCode != 0 ? name + " failed with exit code " + std::to_string(result.exitCode)
                                               : name + " wrote no picture";
  const std::string said = OneLineOfToolText(result.error.text);
  return said.empty() ? failure : failure + ": " + said;
}

std::string ToolFailureReason(const PictureTool& tool, const platform::ProcessResult& result, std::string_view format,
                              std::initializer_list<std::string_view> damageWords) {
  const std::string failure = DescribeToolFailure(tool, result);
  // Damage words count only from a tool that exited by itself; a signalled, timed-out or cancelled
  // run keeps its plain description.
  const bool ranToItsEnd = result.state == platform::ProcessState::kExited && !result.timedOut && !result.cancelled;
  if (!ranToItsEnd || !(imagekit::MentionsAny(result.error.text, damageWords) ||
                        imagekit::MentionsAny(result.output.text, damageWords))) {
    return failure;
  }
  // The replacement message hides the tool's own line, so that line is logged here.
  WriteRawLog("%s: %s", std::string(format).c_str(), failure.c_str());
  return imagekit::TruncatedOrDamaged(format);
}

}  // namespace picture
