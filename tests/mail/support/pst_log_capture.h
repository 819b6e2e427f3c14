// A PST log that writes into a scratch program folder with a fixed clock
// (2024-03-05 09:07:02) and records what its sink receives.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace testsupport {

struct SinkCall {
  std::string channel;
  std::string line;
};

class PstLogCapture {
 public:
  PstLogCapture();
  ~PstLogCapture();
  PstLogCapture(const PstLogCapture&) = delete;
  PstLogCapture& operator=(const PstLogCapture&) = delete;

  const std::filesystem::path& programFolder() const { return scratch_.path(); }
  std::vector<SinkCall> SinkCalls() const;
  std::vector<std::string> SinkLines() const;
  // The texts of the sink lines with that tag, without the tag.
  std::vector<std::string> LinesTagged(const std::string& tag) const;
  // The bytes of brantic.log in the program folder; empty when there is none.
  std::string FileText() const;
  // The file's lines without their LF.
  std::vector<std::string> FileLines() const;

 private:
  ScratchFolder scratch_;
};

}  // namespace testsupport
