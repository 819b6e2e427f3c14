#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/process_runner.h"
#include "tests/support/scratch_folder.h"

namespace {
namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Startup, LogsAppStartWithSettingsAndTokenCountAndSavesSettings) {
  testsupport::ScratchFolder home;
  const fs::path logPath = fs::path(TAMBLET_EXE).parent_path() / "kestrelvan.log";
  const std::size_t logSizeBefore = ReadAll(logPath).size();
  platform::ProcessRequest request;
  request.program = TAMBLET_EXE;
  request.arguments = {"-w", "800", "-in", "a b"};
  request.extraEnvironment = {{"HOME", home.path().string()},
                              {"XDG_CONFIG_HOME", (home.path() / "config").string()}};
  request.timeout = std::chrono::seconds(30);
  const platform::ProcessResult result = platform::RunProcess(request);
  ASSERT_TRUE(result.Succeeded()) << result.error.text;

  const std::string newLines = ReadAll(logPath).substr(logSizeBefore);
  EXPECT_NE(newLines.find("| app.start | lang=English cmdline=4\r\n"), std::string::npos);

  const std::string registry = ReadAll(home.path() / "config/kestrelvan/registry.reg");
  EXPECT_NE(registry.find("[HKEY_CURRENT_USER\\Software\\kestrelvan\\PWX]"), std::string::npos)
      << registry;
}

}  // namespace
