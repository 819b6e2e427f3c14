/*
 * Checks the tool, seed and manifest, then runs the writer tool with the manifest, seed and output
 * paths as arguments and its error stream merged into what it prints. A run that prints an
 * IOException is retried after a pause that grows each time. Any other failure becomes one error
 * text. RunPstWriterChunk builds on this to add chunks to an output that grows from run to run.
 */
#include "mail/conversion/pst_writer_bridge.h"

#include <chrono>
#include <thread>

#include "mail/conversion/pst_writer_lookup.h"
#include "platform/output_folder.h"
#include "platform/process_runner.h"

namespace fs = std::filesystem;

namespace {

// The waits between the four runs are 200, 400 and 600 ms, so 1.2 s in all before the last
// IOException is reported.
constexpr std::chrono::milliseconds kFirstPause{200};
constexpr std::chrono::milliseconds kPauseStep{200};
constexpr std::chrono::milliseconds kLastPause{800};  // not slept: at most four runs


// Only line ends at the very end are dropped, so the newline check in OutputWriteFailure sees only
// breaks inside the text.
std::string WithoutTrailingLineEnds(std::string text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  return text;
}

// "Cannot write <output>: <reason>." when the tool says its output's disk refused a write;
// empty for any other text.
std::string OutputWriteFailure(const std::string& printed, const fs::path& output) {
  const std::string prefix = "pst_writer: cannot write " + output.string() + ": ";
  // Only a one-line message with a non-empty reason after the prefix counts; longer output falls
  // back to the exit-code text.
  if (!printed.starts_with(prefix) || printed.size() == prefix.size() ||
      printed.find('\n') != std::string::npos) {
    return {};
  }
  return "Cannot write " + output.string() + ": " + printed.substr(prefix.size()) + ".";
}

// The tool's exit code; a signal counts as 128 plus its number, as shells report it.
unsigned ExitCodeOf(const platform::ProcessResult& result) {
  if (result.state == platform::ProcessState::kExited) return static_cast<unsigned>(result.exitCode);
  return 128u + static_cast<unsigned>(result.signal);
}

}  // namespace

bool PstWriterBridge(const PstWriterRequest& request, std::string& output, std::string& error) {
  output.clear();
  error.clear();
  if (!CheckPstWriterFiles(request.writerPath, request.seedPath, error)) return false;
  std::error_code status;
  if (request.manifestPath.empty() || !fs::is_regular_file(request.manifestPath, status)) {
    error = "Manifest JSON not found.";
    return false;
  }
  if (request.outputPath.empty()) {
    error = "Output PST path is empty.";
    return false;
  }
  if (request.outputPath.has_parent_path()) {
    if (const platform::FolderFault fault = platform::MakeFolder(request.outputPath.parent_path())) {
      error = platform::FolderFaultText(fault);
      return false;
    }
  }
  platform::ProcessRequest run;
  run.program = request.writerPath;
  run.arguments = {"--manifest", request.manifestPath.string(), "--seed", request.seedPath.string(),
                   "--out", request.outputPath.string()};
  run.mergeErrorIntoOutput = true;
  // Each pass starts from empty printed text and a deleted output file, so the existence check
  // after exit 0 sees only a file this run made.
  for (std::chrono::milliseconds pause = kFirstPause;; pause += kPauseStep) {
    output.clear();
    fs::remove(request.outputPath, status);
    const platform::ProcessResult result = platform::RunProcess(run);
    if (!result.Started()) {
      error = "CreateProcess failed for pst_writer.";
      return false;
    }
    output = WithoutTrailingLineEnds(result.output.text);
    const unsigned code = ExitCodeOf(result);
    if (code == 0) {
      // Exit code 0 alone is not taken as success.
      if (fs::exists(request.outputPath, status)) return true;
      error = "pst_writer reported success but did not create the output PST.";
      return false;
    }
    // Any other nonzero exit, or an IOException on the run after the 600 ms wait, ends the call.
    if (output.find("IOException") != std::string::npos && pause < kLastPause) {
      std::this_thread::sleep_for(pause);
      continue;
    }
    error = OutputWriteFailure(output, request.outputPath);
    if (error.empty()) {
      error = "pst_writer exited with code " + std::to_string(code) + (output.empty() ? "" : ": " + output);
    }
    return false;
  }
}

bool RunPstWriterChunk(const fs::path& manifest, bool append, const fs::path& output, const fs::path& chunkOutput,
                       const fs::path& seed, const fs::path& writer, std::string& error) {
  std::string printed;
  // With `append`, the current output is the seed, so the tool writes to `chunkOutput`.
  // PstWriterBridge deletes its output path before each run, which would delete the seed if both
  // were `output`.
  if (!append) return PstWriterBridge({manifest, seed, output, writer}, printed, error);
  if (!PstWriterBridge({manifest, output, chunkOutput, writer}, printed, error)) return false;
  std::error_code status;
  // The rename replaces `output` with the grown mailbox in one step where both are on the same
  // file system.
  fs::rename(chunkOutput, output, status);
  if (status) {  // another file system: copy, then drop the chunk
    status.clear();
    fs::copy_file(chunkOutput, output, fs::copy_options::overwrite_existing, status);
    if (!status) fs::remove(chunkOutput, status);
  }
  if (status) {
    error = "Cannot finalize output PST chunk.";
    return false;
  }
  return true;
}
