// A child program kept running and fed lines on its standard input, whose standard error is
// read as it comes: for programs that take one job a line and answer each on standard error.
// The child is started like any other (process_spawn.h): its own process group, killed
// when the thread that started it ends; stopping it kills the group and reaps it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/process_runner.h"
#include "platform/unique_fd.h"

namespace platform {

class ChildProcess;

class LineFedProcess {
 public:
  LineFedProcess();
  ~LineFedProcess();
  LineFedProcess(const LineFedProcess&) = delete;
  LineFedProcess& operator=(const LineFedProcess&) = delete;

  // Stops a child that runs and starts the request's program with its standard output on
  // /dev/null (the request's stream handling, caps, time-out and cancel do not apply).
  // 0, or the errno of the start.
  int Start(const ProcessRequest& request);
  bool Running() const { return child_ != nullptr; }
  pid_t Pid() const;

  // Writes the line and a line end; false when the child does not take it (it has ended or
  // closed its input).
  bool Send(std::string_view line);

  enum class Wait { kAnswered, kEnded, kTimedOut };
  // Hands what the child writes to standard error to `take`, piece by piece as it comes,
  // until take answers true, the child ends or the time-out passes. An ended child is
  // reaped, with how it ended in `ended`.
  Wait ReadError(const std::function<bool(std::string_view)>& take, std::chrono::milliseconds timeout,
                 ProcessResult& ended);

  // Kills the child's process group and reaps it; nothing when none runs.
  void Stop();

 private:
  // Reads what standard error holds now into take; false at its end.
  bool ReadErrorOnce(const std::function<bool(std::string_view)>& take, bool& answered);

  std::unique_ptr<ChildProcess> child_;
  UniqueFd input_;
  UniqueFd error_;
};

}  // namespace platform
