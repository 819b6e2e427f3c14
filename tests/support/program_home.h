// A scratch home for a copy of the program started as a separate process: the copy in a
// folder of its own, so that its log lies there; a registry whose installer language fixes the
// language whatever the machine's locale; a private runtime folder; and the environment that
// points the program at them.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

namespace testsupport {

class ProgramHome {
 public:
  // `registryValues`: more "name"=value lines of the program's registry key.
  explicit ProgramHome(const std::filesystem::path& executable, std::string_view registryValues = {}) {
    std::filesystem::create_directories(program_.parent_path());
    std::filesystem::copy_file(executable, program_);
    std::filesystem::create_directories(registry_.parent_path());
    std::ofstream(registry_) << "Windows Registry Editor Version 5.00\n\n"
                                "[HKEY_CURRENT_USER\\Software\\kestrelvan\\PWX]\n"
                                "\"innolan\"=\"english\"\n"
                             << registryValues;
    for (const std::filesystem::path& folder : {runtime_, ProgramRuntime()}) {
      std::filesystem::create_directories(folder);
      ::chmod(folder.c_str(), 0700);
    }
  }

  const std::filesystem::path& Root() const { return scratch_.path(); }
  const std::filesystem::path& Program() const { return program_; }
  const std::filesystem::path& Registry() const { return registry_; }
  // The program's own folder in the runtime folder: its lock and pipe.
  std::filesystem::path ProgramRuntime() const { return runtime_ / "kestrelvan"; }
  std::string Log() const { return ReadFileBytes(program_.parent_path() / "kestrelvan.log"); }

  // HOME and the XDG folders, all inside the home; the data folder is `dataHome`.
  std::vector<std::pair<std::string, std::string>> Environment(const std::filesystem::path& dataHome) const {
    return {{"HOME", Root().string()},
            {"XDG_CONFIG_HOME", (Root() / "config").string()},
            {"XDG_DATA_HOME", dataHome.string()},
            {"XDG_STATE_HOME", (Root() / "state").string()},
            {"XDG_RUNTIME_DIR", runtime_.string()}};
  }

 private:
  ScratchFolder scratch_;
  const std::filesystem::path program_ = scratch_.path() / "program" / "tamblet";
  const std::filesystem::path registry_ = scratch_.path() / "config" / "kestrelvan" / "registry.reg";
  const std::filesystem::path runtime_ = scratch_.path() / "run";
};

}  // namespace testsupport
