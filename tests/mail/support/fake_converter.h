// A stand-in for the HTML-to-PDF converter: a shell script that logs its arguments and
// environment, then writes a chosen output, standard error, sleep and exit code.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct FakeConverterBehaviour {
  int outputBytes = 0;    // bytes of filler written to the last argument; 0 writes nothing
  bool writePdf = false;  // copy the one-page PDF instead of filler
  int stderrBytes = 0;
  int sleepSeconds = 0;
  int exitCode = 0;
};

class FakeConverter {
 public:
  // Writes the script, its behaviour and a one-page PDF into the folder.
  explicit FakeConverter(const std::filesystem::path& folder);

  void Behave(const FakeConverterBehaviour& behaviour);
  const std::filesystem::path& tool() const { return tool_; }
  // The arguments of each run so far, and "QT_QPA_PLATFORM=<value>" as the last entry.
  std::vector<std::vector<std::string>> Runs() const;

 private:
  std::filesystem::path folder_;
  std::filesystem::path tool_;
};

}  // namespace testsupport
