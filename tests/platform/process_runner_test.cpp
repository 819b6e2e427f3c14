/*
 * Exercises RunProcess, which starts a program described by a ProcessRequest and reports in a
 * ProcessResult how it ended, what it wrote on each stream with byte totals, why it could not
 * start, and whether it timed out or was cancelled. Most cases run a script through /bin/sh, and
 * several end with ExpectNoChildLeft to show that the runner reaped what it started. Tests that
 * watch descendants first make this process a child subreaper, so orphans left by a kill come here
 * and can be collected with waitpid; they turn that off at the end.
 */
#include "platform/process_runner.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"

namespace platform {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs the script as "sh -c script", so $$ inside it is the shell's own pid, which is the child
// the runner waits for.
ProcessRequest Shell(const std::string& script) {
  ProcessRequest request;
  request.program = "/bin/sh";
  request.arguments = {"-c", script};
  request.timeout = 60s;  // a safety net; no test here should come near it
  return request;
}

// The runner reaped its child: this process has no child left, not even a zombie.
void ExpectNoChildLeft() {
  // errno is cleared first so a value left from an earlier call cannot satisfy the check.
  // waitpid(-1, WNOHANG) gives -1 with ECHILD only when there is no child at all; a running child
  // gives 0 and a zombie gives its pid.
  errno = 0;
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

// One expected ending: exitCode is -1 for a signalled run, and signal is 0 for an exited one.
struct EndCase {
  std::string script;
  ProcessState state;
  int exitCode;
  int signal;
};

TEST(ProcessRunner, ExitCodesAndSignals) {
  const EndCase cases[] = {
      {"exit 0", ProcessState::kExited, 0, 0},
      {"exit 3", ProcessState::kExited, 3, 0},
      {"exit 255", ProcessState::kExited, 255, 0},
      {"kill -TERM $$", ProcessState::kSignalled, -1, SIGTERM},
      {"kill -KILL $$", ProcessState::kSignalled, -1, SIGKILL},
  };
  for (const EndCase& c : cases) {
    const ProcessResult result = RunProcess(Shell(c.script));
    EXPECT_EQ(result.state, c.state) << c.script;
    EXPECT_EQ(result.exitCode, c.exitCode) << c.script;
    EXPECT_EQ(result.signal, c.signal) << c.script;
    EXPECT_TRUE(result.Started());
    EXPECT_EQ(result.Succeeded(), c.script == "exit 0");
    EXPECT_FALSE(result.timedOut);
  }
  ExpectNoChildLeft();
}

TEST(ProcessRunner, ArgumentsReachTheProgramVerbatimWithoutAShell) {
  ProcessRequest request;
  request.program = "/usr/bin/printf";
  // The format "%s|" is reused for every argument, so each prints followed by a bar and the empty
  // one yields "||". $HOME, * and "; false" reach printf untouched because no shell expands them.
  request.arguments = {"%s|", "a b", "$HOME", "\"q\"", "", "*", "; false"};
  const ProcessResult result = RunProcess(request);
  EXPECT_TRUE(result.Succeeded());
  EXPECT_EQ(result.output.text, "a b|$HOME|\"q\"||*|; false|");
}

TEST(ProcessRunner, CapturesBothStreamsApartOrMergedInOrder) {
  ProcessRequest request = Shell("printf out1; printf err1 >&2; printf out2; printf err2 >&2");
  ProcessResult result = RunProcess(request);
  EXPECT_EQ(result.output.text, "out1out2");
  EXPECT_EQ(result.error.text, "err1err2");
  EXPECT_EQ(result.error.totalBytes, 8u);

  // When merged, both writes go into one pipe, so their order is kept and nothing is counted on
  // the error side.
  request.mergeErrorIntoOutput = true;
  result = RunProcess(request);
  EXPECT_EQ(result.output.text, "out1err1out2err2");
  EXPECT_EQ(result.error.totalBytes, 0u);
}

TEST(ProcessRunner, DiscardedStreamsAreNotRead) {
  ProcessRequest request = Shell("printf out; printf err >&2");
  request.standardOutput = OutputHandling::kDiscard;
  ProcessResult result = RunProcess(request);
  EXPECT_EQ(result.output.totalBytes, 0u);
  EXPECT_EQ(result.error.text, "err");

  request.standardOutput = OutputHandling::kCapture;
  request.standardError = OutputHandling::kDiscard;
  result = RunProcess(request);
  EXPECT_EQ(result.output.text, "out");
  EXPECT_EQ(result.error.totalBytes, 0u);
  EXPECT_TRUE(result.Succeeded());
}

TEST(ProcessRunner, CapKeepsTheFirstBytesAndCountsTheDroppedOnes) {
  // Far more than a pipe holds, on both streams at once: neither may stall the other.
  ProcessRequest request = Shell(
      "printf 'first'; head -c 300000 /dev/zero | tr '\\0' e >&2; head -c 200000 /dev/zero | tr '\\0' o");
  // With a cap of 10, output keeps "first" plus five o's out of 200005 bytes, dropping 199995.
  // Both streams must be drained together, or a child blocked on a full pipe would never exit.
  request.errorCap = 4096;
  request.outputCap = 10;
  const ProcessResult result = RunProcess(request);
  EXPECT_TRUE(result.Succeeded());
  EXPECT_EQ(result.error.text, std::string(4096, 'e'));
  EXPECT_EQ(result.error.totalBytes, 300000u);
  EXPECT_EQ(result.error.DroppedBytes(), 300000u - 4096u);
  EXPECT_EQ(result.output.text, "firstooooo");
  EXPECT_EQ(result.output.totalBytes, 200005u);
  EXPECT_EQ(result.output.DroppedBytes(), 199995u);
}

TEST(ProcessRunner, TimeOutKillsTheChild) {
  ProcessRequest request = Shell("sleep 30");
  request.timeout = 300ms;
  const ProcessResult result = RunProcess(request);
  EXPECT_TRUE(result.timedOut);
  EXPECT_FALSE(result.cancelled);
  EXPECT_EQ(result.state, ProcessState::kSignalled);
  EXPECT_EQ(result.signal, SIGKILL);
  EXPECT_FALSE(result.Succeeded());
  EXPECT_GE(result.elapsedMilliseconds, 300u);
  ExpectNoChildLeft();
}

// The pid that the child wrote into file once it has written it whole; 0 when the runner
// returned before that.
pid_t WaitForPidIn(const fs::path& file, const std::atomic<bool>& runnerReturned) {
  // The trailing ';' marks a complete line, since the file may be read while the shell is still
  // writing it; atoi stops at the ';'. The loop polls every millisecond and gives up only once
  // runnerReturned turns true.
  while (!runnerReturned) {
    std::string text;
    std::getline(std::ifstream(file), text);
    if (!text.empty() && text.back() == ';') return std::atoi(text.c_str());
    std::this_thread::sleep_for(1ms);
  }
  return 0;
}

TEST(ProcessRunner, CancelKillsTheWholeProcessGroup) {
  testsupport::ScratchFolder scratch;
  const fs::path pidFile = scratch.path() / "grandchild";
  // Orphaned grandchildren come to this process, so that their end can be checked.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  ProcessRequest request = Shell("sleep 30 & echo \"$!;\" > '" + pidFile.string() + "'; sleep 30");
  std::atomic<bool> cancel{false};
  request.cancel = &cancel;
  std::atomic<bool> runnerReturned{false};
  pid_t grandchild = 0;
  // Cancel is set only after the background grandchild exists, so the kill must reach a process
  // the runner did not start directly. If the runner returns first, the pid stays 0 and the ASSERT
  // below fails.
  std::thread canceller([&] {
    grandchild = WaitForPidIn(pidFile, runnerReturned);
    cancel = true;
  });
  const ProcessResult result = RunProcess(request);
  // This is set after RunProcess returns, so the polling thread stops even if the pid file never
  // appeared.
  runnerReturned = true;
  canceller.join();
  EXPECT_TRUE(result.cancelled);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.state, ProcessState::kSignalled);
  EXPECT_EQ(result.signal, SIGKILL);
  EXPECT_FALSE(result.Succeeded());

  ASSERT_GT(grandchild, 0);
  // Every orphan of the group died by SIGKILL (the shell may fork its last command too,
  // and may reap the background one itself while it dies).
  int status = 0;
  // Reaps each orphan handed to this process until waitpid reports no child left.
  for (pid_t orphan; (orphan = ::waitpid(-1, &status, 0)) > 0;) {
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "orphan " << orphan;
  }
  errno = 0;
  // Signal 0 only checks that the process exists; ESRCH shows the grandchild is dead and already
  // reaped.
  EXPECT_EQ(::kill(grandchild, 0), -1);
  EXPECT_EQ(errno, ESRCH) << "the background grandchild is gone";
  ExpectNoChildLeft();
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

TEST(ProcessRunner, TheChildDiesWithAProcessKilledWhileItWaits) {
  testsupport::ScratchFolder scratch;
  const fs::path pidFile = scratch.path() / "child";
  // The orphaned child comes to this process, so that its end can be checked.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const pid_t runner = ::fork();
  if (runner == 0) {
    // exec makes sleep take over the shell's pid, so the pid written here is the runner's direct
    // child.
    RunProcess(Shell("echo \"$$;\" > '" + pidFile.string() + "'; exec sleep 60"));
    ::_exit(0);
  }
  ASSERT_GT(runner, 0);
  const std::atomic<bool> never{false};
  const pid_t child = WaitForPidIn(pidFile, never);
  ASSERT_EQ(::kill(runner, SIGKILL), 0);
  int status = 0;
  // Once the runner is reaped, its child is orphaned to this process, so the next waitpid can
  // collect it and read how it died.
  ASSERT_EQ(::waitpid(runner, &status, 0), runner);
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child outlived its parent";
  ExpectNoChildLeft();
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

TEST(ProcessRunner, ADescendantHoldingThePipesDoesNotKeepTheRunnerWaiting) {
  // The background sleep keeps the shell's output pipes open after the shell exits. With a 5 s
  // timeout, a runner that waited for end of file would be reported as timed out.
  ProcessRequest request = Shell("sleep 100 & echo $!; echo done");
  request.timeout = 5s;
  const ProcessResult result = RunProcess(request);
  EXPECT_FALSE(result.timedOut);
  EXPECT_TRUE(result.Succeeded());
  EXPECT_NE(result.output.text.find("\ndone\n"), std::string::npos) << result.output.text;
  // The output begins with the background pid, so atoi reads it and stops at the newline. Nothing
  // else ends that sleep, hence the kill below.
  const pid_t grandchild = std::atoi(result.output.text.c_str());
  ASSERT_GT(grandchild, 0);
  ::kill(grandchild, SIGKILL);
}

TEST(ProcessRunner, StartFailuresTellAMissingProgramFromOthers) {
  testsupport::ScratchFolder scratch;
  std::ofstream(scratch.path() / "a-file") << "x";
  struct StartCase {
    fs::path program;
    fs::path folder;
    ProcessState state;
    int error;
  };
  // A missing program and a path through a regular file count as not found. A folder given as the
  // program and a missing working folder are other start failures; the last shares ENOENT with the
  // first, so only the state tells them apart.
  const StartCase cases[] = {
      {scratch.path() / "no-such-program", {}, ProcessState::kNotFound, ENOENT},
      {scratch.path() / "a-file" / "program", {}, ProcessState::kNotFound, ENOTDIR},
      {scratch.path(), {}, ProcessState::kStartFailed, EACCES},
      {"/bin/true", scratch.path() / "no-such-folder", ProcessState::kStartFailed, ENOENT},
  };
  for (const StartCase& c : cases) {
    ProcessRequest request;
    request.program = c.program;
    request.workingFolder = c.folder;
    const ProcessResult result = RunProcess(request);
    EXPECT_EQ(result.state, c.state) << c.program << " in " << c.folder;
    EXPECT_EQ(result.startError, c.error) << c.program;
    EXPECT_FALSE(result.Started());
    EXPECT_FALSE(result.Succeeded());
  }
  ExpectNoChildLeft();
}

TEST(ProcessRunner, RunsInTheWorkingFolder) {
  testsupport::ScratchFolder scratch;
  ProcessRequest request = Shell("pwd -P");
  request.workingFolder = scratch.path();
  const ProcessResult result = RunProcess(request);
  // pwd -P prints the physical path, so the scratch path is made canonical before comparing in
  // case it runs through a symbolic link.
  EXPECT_EQ(result.output.text, fs::canonical(scratch.path()).string() + "\n");
}

TEST(ProcessRunner, ExtraEnvironmentIsSetOnTopOfTheCallers) {
  testsupport::ScopedEnvironment environment;
  environment.Set("TAMBLET_KEPT", "kept");
  environment.Set("TAMBLET_REPLACED", "old");
  ProcessRequest request = Shell("printf '%s|%s|%s|' \"$TAMBLET_KEPT\" \"$TAMBLET_REPLACED\" \"$TAMBLET_ADDED\"; "
                                 "env | grep -c '^TAMBLET_REPLACED='");
  // REPLACED overrides the caller's value, and ADDED may hold a space and '='. grep -c printing 1
  // shows the replaced variable appears once, not twice.
  request.extraEnvironment = {{"TAMBLET_REPLACED", "new"}, {"TAMBLET_ADDED", "a b=c"}};
  const ProcessResult result = RunProcess(request);
  EXPECT_EQ(result.output.text, "kept|new|a b=c|1\n");
}

TEST(ProcessRunner, StandardInputIsEmpty) {
  ProcessRequest request;
  request.program = "/bin/cat";
  request.timeout = 20s;
  // cat ends at once with no output only if its standard input is already at end of file. The 20 s
  // timeout catches an input that never ends.
  const ProcessResult result = RunProcess(request);
  EXPECT_FALSE(result.timedOut);
  EXPECT_TRUE(result.Succeeded());
  EXPECT_EQ(result.output.totalBytes, 0u);
}

TEST(ProcessRunner, ChildStartsWithDefaultSignalHandling) {
  // An ignored or blocked signal of the caller would otherwise pass on through exec.
  struct sigaction ignore{};
  struct sigaction previous{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGTERM, &ignore, &previous);
  sigset_t blocked;
  sigset_t previousMask;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGINT);
  ::pthread_sigmask(SIG_BLOCK, &blocked, &previousMask);

  // Each shell signals itself and then exits 7, so an inherited ignore or block would let it reach
  // that exit instead of dying by the signal.
  const ProcessResult terminated = RunProcess(Shell("kill -TERM $$; exit 7"));
  const ProcessResult interrupted = RunProcess(Shell("kill -INT $$; exit 7"));

  ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
  ::sigaction(SIGTERM, &previous, nullptr);
  EXPECT_EQ(terminated.signal, SIGTERM);
  EXPECT_EQ(interrupted.signal, SIGINT);
}

}  // namespace
}  // namespace platform
