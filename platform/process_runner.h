// Runs a child program from an argument vector and waits for it: started into a process
// group of its own, stdin from /dev/null, stdout and stderr read through pipes with poll.
// A time-out or a cancel kills the whole group; the child is always reaped, and it dies
// with this process.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

enum class OutputHandling {
  kCapture,  // read through a pipe, kept up to the stream's cap
  kDiscard,  // sent to /dev/null
};

struct ProcessRequest {
  // The program's path; it is not searched in PATH (FindTool finds helper programs).
  std::filesystem::path program;
  // The arguments after the program name; argv[0] is the program's path.
  std::vector<std::string> arguments;
  // The child's current folder; empty keeps the caller's.
  std::filesystem::path workingFolder;
  // Set in the child's environment on top of the caller's, replacing variables of the same name.
  std::vector<std::pair<std::string, std::string>> extraEnvironment;

  OutputHandling standardOutput = OutputHandling::kCapture;
  OutputHandling standardError = OutputHandling::kCapture;
  // Sends stderr wherever stdout goes, as one stream in order.
  bool mergeErrorIntoOutput = false;
  // The most bytes kept of each captured stream; the rest is read, counted and dropped.
  std::size_t outputCap = 1 << 20;
  std::size_t errorCap = 1 << 20;

  // Longest wait before the process group is killed; none waits for ever.
  std::optional<std::chrono::milliseconds> timeout;
  // Polled while waiting (every pollInterval at the latest); true kills the process group.
  const std::atomic<bool>* cancel = nullptr;
  std::chrono::milliseconds pollInterval{50};
};

enum class ProcessState {
  kNotFound,     // the program does not exist
  kStartFailed,  // it exists but could not be started (see startError)
  kExited,       // ended by itself or by exit(); exitCode holds its code
  kSignalled,    // ended by a signal (also the kill after a time-out or cancel)
};

struct CapturedStream {
  std::string text;             // the first bytes, at most the stream's cap
  std::uint64_t totalBytes = 0;  // everything the child wrote
  std::uint64_t DroppedBytes() const { return totalBytes - text.size(); }
};

struct ProcessResult {
  ProcessState state = ProcessState::kStartFailed;
  int startError = 0;  // errno of a failed start
  int exitCode = -1;   // kExited only
  int signal = 0;      // kSignalled only
  bool timedOut = false;
  bool cancelled = false;
  CapturedStream output;
  CapturedStream error;
  std::uint64_t elapsedMilliseconds = 0;

  bool Started() const { return state == ProcessState::kExited || state == ProcessState::kSignalled; }
  // Exited by itself with code 0, before any time-out or cancel.
  bool Succeeded() const { return state == ProcessState::kExited && exitCode == 0 && !timedOut && !cancelled; }
};

// Runs the request's program and returns when it has ended and been reaped.
ProcessResult RunProcess(const ProcessRequest& request);

}  // namespace platform
