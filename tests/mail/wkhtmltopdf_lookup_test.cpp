/*
 * Tests how FindWkhtmltopdf picks the converter: an executable named by QUILLFEN_WKHTMLTOPDF comes
 * first, then a wkhtmltopdf on PATH, and an empty path when neither is found.
 */
#include "mail/wkhtmltopdf_lookup.h"

#include <stdlib.h>

#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/scratch_folder.h"

namespace {
namespace fs = std::filesystem;

// Writes a one-line shell script with every owner permission, so it counts as an executable file.
fs::path MakeExecutable(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "#!/bin/sh\n";
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

TEST(FindWkhtmltopdf, EnvironmentFirstThenPath) {
  testsupport::ScratchFolder scratch;
  const fs::path named = MakeExecutable(scratch.path() / "custom" / "converter");
  const fs::path onPath = MakeExecutable(scratch.path() / "bin" / "wkhtmltopdf");
  ::setenv("PATH", (scratch.path() / "bin").c_str(), 1);

  ::setenv("QUILLFEN_WKHTMLTOPDF", named.c_str(), 1);
  EXPECT_EQ(FindWkhtmltopdf(), named);

  ::setenv("QUILLFEN_WKHTMLTOPDF", (scratch.path() / "missing").c_str(), 1);
  // A missing path or a folder in the variable falls through to the PATH search instead of
  // failing.
  EXPECT_EQ(FindWkhtmltopdf(), onPath);
  ::setenv("QUILLFEN_WKHTMLTOPDF", (scratch.path() / "custom").c_str(), 1);
  EXPECT_EQ(FindWkhtmltopdf(), onPath) << "a folder is not the converter";
  ::unsetenv("QUILLFEN_WKHTMLTOPDF");
  EXPECT_EQ(FindWkhtmltopdf(), onPath);
}

TEST(FindWkhtmltopdf, EmptyWhenNowhere) {
  testsupport::ScratchFolder scratch;
  ::unsetenv("QUILLFEN_WKHTMLTOPDF");
  ::setenv("PATH", scratch.path().c_str(), 1);
  EXPECT_TRUE(FindWkhtmltopdf().empty());
}

}  // namespace
