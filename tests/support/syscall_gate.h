// Runs code in a child process whose file writes and renames each wait for the test's verdict:
// go on, fail with an error number, or kill the child right there. Processes the child
// starts are gated too; once one call was answered with a kill, every gated process that
// makes another such call is killed at it, as children that end with their parent.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace testsupport {

struct GatedCall {
  enum class Kind { kWrite, kRename };
  Kind kind = Kind::kWrite;
  pid_t pid = 0;
  // kWrite: the file written to; kRename: the new name (absolute when it could be made so).
  std::string path;
};

struct GateVerdict {
  enum class Action { kGoOn, kFail, kKill };
  Action action = Action::kGoOn;
  int error = 0;  // with kFail

  static GateVerdict GoOn() { return {}; }
  static GateVerdict Fail(int error) { return {Action::kFail, error}; }
  static GateVerdict Kill() { return {Action::kKill, 0}; }
};

struct GatedRun {
  bool available = false;  // false when the kernel refused the gate; then nothing ran
  std::string unavailableReason;
  bool killed = false;  // a verdict killed the child
  int exitCode = -1;    // when the child ended by itself
};

// Runs body in a forked child and answers its gated calls with decide, on this thread.
// The child ends with body's result. Returns once every gated process has ended.
GatedRun RunGated(const std::function<int()>& body,
                  const std::function<GateVerdict(const GatedCall&)>& decide);

// Whether the call was made by this test program (its forked child) rather than by a program
// that the child started.
bool MadeByThisProgram(const GatedCall& call);

}  // namespace testsupport
