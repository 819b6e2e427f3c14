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
  // A copy of the program in a scratch folder, so that its log lies there, and a registry of
  // its own whose installer language fixes the language whatever the machine's locale.
  testsupport::ScratchFolder home;
  const fs::path program = home.path() / "program" / "tamblet";
  fs::create_directories(program.parent_path());
  fs::copy_file(TAMBLET_EXE, program);
  const fs::path registry = home.path() / "config" / "kestrelvan" / "registry.reg";
  fs::create_directories(registry.parent_path());
  std::ofstream(registry) << "Windows Registry Editor Version 5.00\n\n"
                             "[HKEY_CURRENT_USER\\Software\\kestrelvan\\PWX]\n"
                             "\"innolan\"=\"english\"\n";

  platform::ProcessRequest request;
  request.program = program;
  request.arguments = {"-w", "800", "-in", "a b"};
  request.extraEnvironment = {{"HOME", home.path().string()},
                              {"XDG_CONFIG_HOME", (home.path() / "config").string()},
                              {"XDG_DATA_HOME", (home.path() / "data").string()},
                              {"XDG_STATE_HOME", (home.path() / "state").string()}};
  request.timeout = std::chrono::seconds(30);
  const platform::ProcessResult result = platform::RunProcess(request);
  ASSERT_TRUE(result.Succeeded()) << result.error.text;

  const std::string log = ReadAll(program.parent_path() / "kestrelvan.log");
  EXPECT_NE(log.find("| app.start | lang=English cmdline=4\r\n"), std::string::npos) << log;

  const std::string saved = ReadAll(registry);
  EXPECT_NE(saved.find("[HKEY_CURRENT_USER\\Software\\kestrelvan\\PWX]\n"), std::string::npos)
      << saved;
  EXPECT_NE(saved.find("\"Locale\"=\"English\"\n"), std::string::npos) << saved;
}

}  // namespace
