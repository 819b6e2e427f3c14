// OST to PST with the writer tool into file systems that refuse it: a full or read-only
// output folder, and a full or read-only work folder. The error names the user's output or
// the work file or folder with the system's reason, never the writer or a hidden file, and
// nothing is left beside the output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mail/conversion/ost_to_pst.h"
#include "mail/log/engine_error.h"
#include "tests/mail/support/scratch_runtime_folder.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/small_tmpfs.h"
#include "tools/pst_writer/mailbox_generator.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kSmallDisk = 256 * 1024;

class OstToPstDiskErrors : public ::testing::Test {
 protected:
  OstToPstDiskErrors() {
    pstwriter::GeneratorRecipe recipe;
    recipe.messageCount = 40;
    recipe.attachmentBytes = 16 * 1024;
    pstwriter::WriteGeneratedMailbox(source_, recipe);
  }

  // The conversion's error; empty when it succeeded.
  std::string Convert(const fs::path& output) {
    const fs::path writer = PST_WRITER_TOOL;
    if (brantic::ConvertOstToPst(source_, output, writer, writer.parent_path() / "seed_empty.pst", 0, true,
                                 nullptr)) {
      return {};
    }
    return GetLastEngineError();
  }

  static std::vector<fs::path> Entries(const fs::path& folder) {
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(folder)) entries.push_back(entry.path().filename());
    return entries;
  }

  testsupport::ScratchRuntimeFolder runtime_;
  fs::path source_ = runtime_.path() / "source.pst";
};

TEST_F(OstToPstDiskErrors, AnOutputFolderThatRefusesTheFileNamesTheOutputAndTheCause) {
  testsupport::SmallTmpfs full(runtime_.path() / "full", kSmallDisk);
  testsupport::SmallTmpfs readOnly(runtime_.path() / "read-only", kSmallDisk, true);
  if (!full.mounted() || !readOnly.mounted()) GTEST_SKIP() << "no small file system: " << full.reason();
  const struct {
    fs::path folder;
    std::string reason;
  } cases[] = {
      {full.path(), "No space left on device"},
      {readOnly.path(), "Read-only file system"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const fs::path output = c.folder / "out.pst";
    EXPECT_EQ(Convert(output), "Cannot write " + output.string() + ": " + c.reason + ".");
    EXPECT_TRUE(Entries(c.folder).empty());
  }
}

TEST_F(OstToPstDiskErrors, AWorkFolderThatRefusesItsFilesNamesThemAndTheCause) {
  testsupport::SmallTmpfs full(runtime_.path() / "full", 64 * 1024);
  testsupport::SmallTmpfs readOnly(runtime_.path() / "read-only", 64 * 1024, true);
  if (!full.mounted() || !readOnly.mounted()) GTEST_SKIP() << "no small file system: " << full.reason();
  const fs::path output = runtime_.path() / "out.pst";
  testsupport::ScopedEnvironment environment;

  environment.Set("XDG_RUNTIME_DIR", full.path().string());
  const std::string fullError = Convert(output);
  EXPECT_TRUE(fullError.starts_with("Cannot write the work file " + (full.path() / "kestrelvan").string()))
      << fullError;
  EXPECT_TRUE(fullError.ends_with(": No space left on device.")) << fullError;

  environment.Set("XDG_RUNTIME_DIR", readOnly.path().string());
  EXPECT_EQ(Convert(output),
            "Cannot create folder " + (readOnly.path() / "kestrelvan").string() + ": Read-only file system.");
  EXPECT_FALSE(fs::exists(output));
}

}  // namespace
