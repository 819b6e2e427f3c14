// Shared set-up of the crash tests: a scratch folder for the log and the dumps, the crash
// handlers installed in a death test's child, and readers of what the child left behind.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/services/minidump_reader.h"
#include "tests/support/scratch_folder.h"

namespace crashtest {

class CrashCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // In the child: the crash handlers, writing into the scratch folder.
  void InstallHandlersInChild() const;

  std::filesystem::path LogFile() const { return scratch_.path() / "kestrelvan.log"; }
  // The texts of the "crash" lines written so far.
  std::vector<std::string> CrashLines() const;
  // The one dump in the scratch folder, read and checked.
  MinidumpContents OnlyDump() const;

  testsupport::ScratchFolder scratch_;
};

}  // namespace crashtest
