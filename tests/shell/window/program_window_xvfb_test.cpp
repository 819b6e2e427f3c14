// The real program on a private X server: a start without a conversion opens the window
// through the window module beside the executable, and SIGTERM closes it as Exit does.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/process_spawn.h"
#include "platform/unique_fd.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kPatience = 90s;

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

TEST(ProgramWindow, OpensThroughTheModuleAndClosesOnSigterm) {
  testsupport::ScratchFolder home;
  const fs::path program = home.path() / "program" / "tamblet";
  fs::create_directories(program.parent_path());
  fs::copy_file(TAMBLET_EXE, program);
  fs::copy_file(TAMBLET_WINDOW_MODULE, program.parent_path() / fs::path(TAMBLET_WINDOW_MODULE).filename());
  const fs::path registry = home.path() / "config" / "kestrelvan" / "registry.reg";
  fs::create_directories(registry.parent_path());
  std::ofstream(registry) << "Windows Registry Editor Version 5.00\n\n"
                             "[HKEY_CURRENT_USER\\Software\\kestrelvan\\PWX]\n"
                             "\"innolan\"=\"english\"\n\"disableUpdates\"=dword:00000001\n";
  const fs::path runtime = home.path() / "run";
  fs::create_directories(runtime);
  ::chmod(runtime.c_str(), 0700);

  platform::ProcessRequest request;
  request.program = program;
  request.extraEnvironment = {{"HOME", home.path().string()},
                              {"XDG_CONFIG_HOME", (home.path() / "config").string()},
                              {"XDG_DATA_HOME", (home.path() / "data").string()},
                              {"XDG_STATE_HOME", (home.path() / "state").string()},
                              {"XDG_RUNTIME_DIR", runtime.string()}};
  const fs::path errors = home.path() / "stderr.txt";
  const platform::UniqueFd errorFile(::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  pid_t pid = -1;
  ASSERT_EQ(platform::SpawnChild(request, -1, errorFile.Get(), pid), 0);

  // The window's pipe server and signal watcher start as its frame is built.
  const auto deadline = Clock::now() + kPatience;
  bool ready = false;
  while (!ready && Clock::now() < deadline && ::waitpid(pid, nullptr, WNOHANG) == 0) {
    ready = fs::exists(runtime / "kestrelvan" / "mypipe") && CatchesSigterm(pid);
    if (!ready) std::this_thread::sleep_for(50ms);
  }
  if (ready) ::kill(pid, SIGTERM);
  const int status = WaitForExit(pid);
  ASSERT_TRUE(ready) << testsupport::ReadFileBytes(errors);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << testsupport::ReadFileBytes(errors);
  const std::string log = testsupport::ReadFileBytes(program.parent_path() / "kestrelvan.log");
  EXPECT_NE(log.find("| app.start | lang=English cmdline=0\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("| ui.probe | "), std::string::npos) << log;
  EXPECT_NE(log.find("| app.signal | signal=15\r\n"), std::string::npos) << log;
}

}  // namespace
