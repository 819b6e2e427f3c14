// The real program on a private X server: a start without a conversion opens the window
// through the window module beside the executable, then the web engine's module for the
// preview, and SIGTERM closes it as Exit does, also while a box waits for an answer.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process_spawn.h"
#include "platform/unique_fd.h"
#include "tests/support/file_contents.h"
#include "tests/support/program_home.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// How long a start or an exit may take on a loaded machine before it counts as failed.
constexpr auto kPatience = 300s;

// True when the process has a handler of its own for SIGTERM (/proc/<pid>/status, SigCgt).
bool CatchesSigterm(pid_t pid) {
  const std::string status = testsupport::ReadFileBytes("/proc/" + std::to_string(pid) + "/status");
  const std::size_t at = status.find("SigCgt:\t");
  if (at == std::string::npos) return false;
  const unsigned long long caught = std::stoull(status.substr(at + 8, 16), nullptr, 16);
  return (caught >> (SIGTERM - 1) & 1) != 0;
}

// The exit status once the process has ended, or -1 when it has not within the patience.
int WaitForExit(pid_t pid) {
  const auto deadline = Clock::now() + kPatience;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(50ms);
  }
  return status;
}

// True when the process has mapped a file whose name holds `name` (/proc/<pid>/maps).
bool Maps(pid_t pid, const std::string& name) {
  return testsupport::ReadFileBytes("/proc/" + std::to_string(pid) + "/maps").find(name) !=
         std::string::npos;
}

// A copy of the program with its modules in a scratch home, updates switched off.
class ProgramWindow : public ::testing::Test {
 protected:
  ProgramWindow() {
    for (const fs::path module : {TAMBLET_WINDOW_MODULE, TAMBLET_PREVIEW_MODULE}) {
      fs::copy_file(module, home_.Program().parent_path() / module.filename());
    }
  }

  // Starts the program, waits until its window watches SIGTERM and `ready` holds for its
  // process, then sends SIGTERM; the exit status, or -1 when it did not end within the patience.
  int StartAndTerminate(std::vector<std::string> arguments,
                        const std::function<bool(pid_t)>& ready) {
    platform::ProcessRequest request;
    request.program = home_.Program();
    request.arguments = std::move(arguments);
    request.extraEnvironment = home_.Environment(home_.Root() / "data");
    const platform::UniqueFd errorFile(
        ::open(errors_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    pid_t pid = -1;
    if (platform::SpawnChild(request, -1, -1, errorFile.Get(), pid) != 0) return -1;
    // The window's pipe server and signal watcher start as its frame is built.
    const auto deadline = Clock::now() + kPatience;
    bool watching = false;
    while (!watching && Clock::now() < deadline && ::waitpid(pid, nullptr, WNOHANG) == 0) {
      watching = fs::exists(home_.ProgramRuntime() / "mypipe") && CatchesSigterm(pid) && ready(pid);
      if (!watching) std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(watching) << Errors();
    if (watching) ::kill(pid, SIGTERM);
    return WaitForExit(pid);
  }

  std::string Errors() const { return testsupport::ReadFileBytes(errors_); }

  const testsupport::ProgramHome home_{TAMBLET_EXE, "\"disableUpdates\"=dword:00000001\n"};
  const fs::path errors_ = home_.Root() / "stderr.txt";
};

// The window is up before the web engine is loaded; the preview's module, opened beside the
// program once the window is shown, brings it.
TEST_F(ProgramWindow, OpensThroughTheModuleAndClosesOnSigterm) {
  const int status = StartAndTerminate({}, [](pid_t pid) {
    return Maps(pid, "/tamblet_preview.so") && Maps(pid, "/libwebkit2gtk-");
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << Errors();
  const std::string log = home_.Log();
  EXPECT_NE(log.find("| app.start | lang=English cmdline=0\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("| ui.probe | "), std::string::npos) << log;
  EXPECT_NE(log.find("| app.signal | signal=15\r\n"), std::string::npos) << log;
}

// A box that waits for an answer (here: the mailbox cannot be opened) does not hold the
// close up: the box is ended and the program closes as Exit does.
TEST_F(ProgramWindow, SigtermEndsAnOpenBoxAndCloses) {
  const fs::path notes = home_.Root() / "notes.pst";
  std::ofstream(notes) << "These are plain notes.\n";
  const int status = StartAndTerminate({notes.string()}, [this](pid_t) {
    return home_.Log().find("| pst.open.fail | ") != std::string::npos;
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << Errors();
  const std::string log = home_.Log();
  EXPECT_NE(log.find("| app.signal | signal=15\r\n", log.find("| pst.open.fail | ")), std::string::npos) << log;
}

// A second start hands its path to the running window and says so in the log.
TEST_F(ProgramWindow, ASecondStartLogsThatItHandedAPathOver) {
  const fs::path notes = home_.Root() / "second.pst";
  std::ofstream(notes) << "These are plain notes.\n";
  int secondStatus = -1;
  const int status = StartAndTerminate({}, [&](pid_t) {
    if (secondStatus != -1) return true;
    platform::ProcessRequest request;
    request.program = home_.Program();
    request.arguments = {notes.string()};
    request.extraEnvironment = home_.Environment(home_.Root() / "data");
    pid_t pid = -1;
    if (platform::SpawnChild(request, -1, -1, -1, pid) != 0) return false;
    secondStatus = WaitForExit(pid);
    return true;
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << Errors();
  EXPECT_TRUE(WIFEXITED(secondStatus) && WEXITSTATUS(secondStatus) == 0) << secondStatus;
  const std::string log = home_.Log();
  EXPECT_NE(log.find("| app.handover | path=1 result=sent\r\n"), std::string::npos) << log;
}

}  // namespace
