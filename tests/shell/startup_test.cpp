// The program started as a separate process on the roads that need no window: the converter
// branch (which runs without the window module), a second start beside a running copy (played
// here by this test), a fresh home, and a window module that cannot be loaded.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process_runner.h"
#include "platform/text.h"
#include "shell/app/instance_lock.h"
#include "shell/app/path_pipe_server.h"
#include "tests/support/file_contents.h"
#include "tests/support/program_home.h"

namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A copy of the program, without its window module, in a scratch home.
class StartupTest : public ::testing::Test {
 protected:
  platform::ProcessResult Run(std::vector<std::string> arguments,
                              std::vector<std::pair<std::string, std::string>> environment = {}) {
    platform::ProcessRequest request;
    request.program = home_.Program();
    request.arguments = std::move(arguments);
    request.extraEnvironment = home_.Environment(dataHome_);
    request.extraEnvironment.insert(request.extraEnvironment.end(), environment.begin(), environment.end());
    request.timeout = 30s;
    return platform::RunProcess(request);
  }

  platform::ProcessResult RunWithoutDisplay(std::vector<std::string> arguments) {
    return Run(std::move(arguments), {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
  }

  void AddWindowModule() { fs::copy_file(TAMBLET_WINDOW_MODULE, module_); }

  const testsupport::ProgramHome home_{TAMBLET_EXE};
  const fs::path module_ = home_.Program().parent_path() / fs::path(TAMBLET_WINDOW_MODULE).filename();
  fs::path dataHome_ = home_.Root() / "data";
};

TEST_F(StartupTest, ConverterBranchLogsAppStartReportsAFailedDecodeAndSavesSettings) {
  const platform::ProcessResult result = Run({"-w", "800", "-in", "a b", "-out", "c"});
  ASSERT_EQ(result.state, platform::ProcessState::kExited) << result.error.text;
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.error.text.rfind("Cannot convert a b: ", 0), 0u) << result.error.text;
  EXPECT_EQ(std::count(result.error.text.begin(), result.error.text.end(), '\n'), 1) << result.error.text;
  EXPECT_EQ(result.output.text, "");
  EXPECT_FALSE(fs::exists(home_.ProgramRuntime() / "instance.lock"));  // no single-instance lock taken

  EXPECT_NE(home_.Log().find("| app.start | lang=English cmdline=6\r\n"), std::string::npos) << home_.Log();
  const std::string saved = testsupport::ReadFileBytes(home_.Registry());
  EXPECT_NE(saved.find("[HKEY_CURRENT_USER\\Software\\kestrelvan\\PWX]\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"Locale\"=\"English\"\n"), std::string::npos) << saved;
}

TEST_F(StartupTest, FreshHomeGetsTheFallbackLogFolders) {
  fs::create_directory(home_.Program().parent_path() / "kestrelvan.log");  // no log beside the program
  dataHome_ = home_.Root() / "fresh" / ".local" / "share";
  const platform::ProcessResult result = Run({"-in", "a", "-out", "b"});
  ASSERT_EQ(result.state, platform::ProcessState::kExited);
  const std::string log = testsupport::ReadFileBytes(dataHome_ / "Kestrelvan" / "tamblet" / "kestrelvan.log");
  EXPECT_NE(log.find("| app.start | lang=English cmdline=4\r\n"), std::string::npos) << log;
}

TEST_F(StartupTest, ConverterRoadNeedsNoWindowModule) {
  const fs::path out = home_.Root() / "out";
  fs::create_directory(out);
  const platform::ProcessResult result =
      Run({"-in", (fs::path(TAMBLET_SEED_DIR) / "jpeg" / "baseline.jpg").string(), "-out", out.string(),
           "-w", "8", "-aspect", "-outformat", "png"});
  ASSERT_TRUE(result.Succeeded()) << result.error.text;
  EXPECT_EQ(result.error.text, "");
  EXPECT_TRUE(fs::is_regular_file(out / "baseline.png"));
}

// Every start that is not a conversion needs the module; without a usable one it ends with
// one line naming the module's file and the cause, having started nothing.
TEST_F(StartupTest, WindowRoadWithoutAUsableModuleEndsWithOneLineAndCodeOne) {
  struct ModuleCase {
    const char* name;
    const char* contents;  // null: no module file
    const char* cause;
  };
  for (const ModuleCase& c : {ModuleCase{"missing", nullptr, "cannot open shared object file"},
                              ModuleCase{"not a library", "not a library\n", "file too short"}}) {
    SCOPED_TRACE(c.name);
    fs::remove(module_);
    if (c.contents != nullptr) std::ofstream(module_) << c.contents;
    const platform::ProcessResult result = Run({});
    ASSERT_EQ(result.state, platform::ProcessState::kExited) << result.error.text;
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.error.text.rfind("Cannot load the window module " + module_.string() + ": ", 0), 0u)
        << result.error.text;
    EXPECT_NE(result.error.text.find(c.cause), std::string::npos) << result.error.text;
    EXPECT_EQ(std::count(result.error.text.begin(), result.error.text.end(), '\n'), 1) << result.error.text;
    EXPECT_FALSE(fs::exists(home_.ProgramRuntime() / "instance.lock"));
    EXPECT_FALSE(fs::exists(home_.Program().parent_path() / "kestrelvan.log"));
  }
}

// Without a display the toolkit cannot start: the program says so on standard error and ends,
// instead of aborting while it tries to show that message in a box.
TEST_F(StartupTest, WindowRoadWithoutADisplayEndsWithTheToolkitsReason) {
  AddWindowModule();
  const platform::ProcessResult result = RunWithoutDisplay({});
  ASSERT_EQ(result.state, platform::ProcessState::kExited) << result.error.text;
  EXPECT_NE(result.exitCode, 0);
  EXPECT_NE(result.error.text.find("is DISPLAY set properly?"), std::string::npos) << result.error.text;
  EXPECT_EQ(result.error.text.find("Gtk-ERROR"), std::string::npos) << result.error.text;
}

class SecondStartTest : public StartupTest {
 protected:
  // This process plays the running copy: it holds the lock and serves the pipe.
  void SetUp() override {
    AddWindowModule();
    ASSERT_EQ(lock_.state(), InstanceLock::State::kFirst);
    PathPipeServer::Options options;
    options.socketPath = home_.ProgramRuntime() / "mypipe";
    server_.emplace(options);
    ASSERT_TRUE(server_->Start([this](const std::wstring& path) {
      std::lock_guard lock(mutex_);
      received_.push_back(path);
      arrived_.notify_all();
    }));
  }

  std::vector<std::wstring> Received(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, wait, [&] { return !received_.empty(); });
    return received_;
  }

  InstanceLock lock_{home_.ProgramRuntime() / "instance.lock"};
  std::optional<PathPipeServer> server_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::wstring> received_;
};

TEST_F(SecondStartTest, QuotedMailboxPathWithBlankIsHandedOverAndTheStartEndsWithZero) {
  const std::string mailbox = (home_.Root() / "my mail" / "enron.pst").string();
  const platform::ProcessResult result = Run({mailbox});
  ASSERT_TRUE(result.Succeeded()) << result.error.text;
  EXPECT_GE(result.elapsedMilliseconds, 500u);  // it gives the running copy time to listen
  EXPECT_EQ(result.output.text, "");  // a path alone asks for no usage text
  EXPECT_EQ(Received(5s), std::vector<std::wstring>{platform::Utf8ToWide(mailbox)});
  EXPECT_NE(testsupport::ReadFileBytes(home_.Registry()).find("\"Locale\"=\"English\"\n"), std::string::npos);
}

TEST_F(SecondStartTest, StartWithoutLeadingQuoteEndsAtOnceAndSendsNothing) {
  const platform::ProcessResult result = Run({"a.pst", "b.pst"});
  ASSERT_TRUE(result.Succeeded()) << result.error.text;
  EXPECT_TRUE(Received(200ms).empty());
}

TEST_F(SecondStartTest, HelpRequestPrintsTheUsageAndStillHandsNothingOver) {
  const platform::ProcessResult result = Run({"-help"});
  ASSERT_TRUE(result.Succeeded()) << result.error.text;
  EXPECT_EQ(result.output.text.rfind("Usage of command line converter:\n", 0), 0u) << result.output.text;
  EXPECT_TRUE(Received(200ms).empty());
}

}  // namespace
