/*
 * Checks how the converter is found. A path named by an environment variable wins when it is an
 * existing file, and a missing path or a folder there falls through to the folders on PATH. An
 * empty result means neither holds it. Each test works in a scratch folder under a scoped
 * environment.
 */
#include "mail/helpers/wkhtmltopdf_lookup.h"

#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"

namespace {
namespace fs = std::filesystem;

fs::path MakeExecutable(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "#!/bin/sh\n";
  // Owner read, write and execute, so the test's user can run the file.
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

TEST(FindWkhtmltopdf, EnvironmentFirstThenPath) {
  testsupport::ScratchFolder scratch;
  const fs::path named = MakeExecutable(scratch.path() / "custom" / "converter");
  const fs::path onPath = MakeExecutable(scratch.path() / "bin" / "wkhtmltopdf");
  testsupport::ScopedEnvironment environment;
  environment.Set("PATH", (scratch.path() / "bin").string());

  environment.Set("QUILLFEN_WKHTMLTOPDF", named.string());
  EXPECT_EQ(FindWkhtmltopdf(), named);

  environment.Set("QUILLFEN_WKHTMLTOPDF", (scratch.path() / "missing").string());
  EXPECT_EQ(FindWkhtmltopdf(), onPath);
  environment.Set("QUILLFEN_WKHTMLTOPDF", (scratch.path() / "custom").string());
  EXPECT_EQ(FindWkhtmltopdf(), onPath) << "a folder is not the converter";
  environment.Unset("QUILLFEN_WKHTMLTOPDF");
  EXPECT_EQ(FindWkhtmltopdf(), onPath);
}

TEST(FindWkhtmltopdf, EmptyWhenNowhere) {
  testsupport::ScratchFolder scratch;
  testsupport::ScopedEnvironment environment;
  environment.Unset("QUILLFEN_WKHTMLTOPDF");
  environment.Set("PATH", scratch.path().string());
  EXPECT_TRUE(FindWkhtmltopdf().empty());
}

}  // namespace
