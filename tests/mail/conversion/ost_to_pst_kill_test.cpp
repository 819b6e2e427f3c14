// OST to PST killed at chosen points of the writer's output: the output is absent or the older
// file, never a short one, and the next run writes it whole and leaves no temporary file.
#include <gtest/gtest.h>

#include <fstream>

#include "mail/archive/pst_archive.h"
#include "mail/conversion/ost_to_pst.h"
#include "mail/log/engine_error.h"
#include "tests/mail/support/mailbox_under_test.h"
#include "tests/mail/support/scratch_runtime_folder.h"
#include "tests/support/file_contents.h"
#include "tests/support/syscall_gate.h"

namespace fs = std::filesystem;
using testsupport::GatedCall;
using testsupport::GateVerdict;

namespace {

// About 11 MB of attachments, so that the writer puts its output down in several writes.
const pstwriter::GeneratorRecipe kSourceRecipe{7, 2, 80, 3, 96 * 1024, false, false};

std::size_t TemporaryFilesIn(const fs::path& folder) {
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(folder))
    count += entry.path().filename().string().find(".tmp-") != std::string::npos;
  return count;
}

bool Convert(const fs::path& source, const fs::path& output) {
  const fs::path writer = PST_WRITER_TOOL;
  return brantic::ConvertOstToPst(source, output, writer, writer.parent_path() / "seed_empty.pst", 0, true,
                                  nullptr);
}

TEST(OstToPstKillTest, AKilledConversionLeavesNoShortOutputAndTheNextRunNoTemporaryFile) {
  testsupport::ScratchRuntimeFolder runtime;
  const fs::path source = testsupport::MailboxUnderTest({}, nullptr, kSourceRecipe, runtime.path());
  const struct {
    const char* name;
    bool olderOutput;
    GatedCall::Kind kind;
    int writes;  // the write to the output's temporary file that is killed
  } cases[] = {
      {"first write of the output", false, GatedCall::Kind::kWrite, 1},
      {"in the middle of the output, over an older one", true, GatedCall::Kind::kWrite, 2},
      {"the whole output before its rename, over an older one", true, GatedCall::Kind::kRename, 0},
  };
  int caseNumber = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = runtime.path() / ("case" + std::to_string(++caseNumber));
    fs::create_directories(folder);
    const fs::path output = folder / "converted.pst";
    if (c.olderOutput) std::ofstream(output, std::ios::binary) << "older output";
    int writes = 0;
    const auto decide = [&](const GatedCall& call) {
      const fs::path path(call.path);
      if (call.kind != c.kind || path.parent_path() != folder) return GateVerdict::GoOn();
      if (c.kind == GatedCall::Kind::kRename) return path == output ? GateVerdict::Kill() : GateVerdict::GoOn();
      return ++writes == c.writes ? GateVerdict::Kill() : GateVerdict::GoOn();
    };
    const testsupport::GatedRun run = testsupport::RunGated([&] { return Convert(source, output) ? 0 : 1; }, decide);
    if (!run.available) GTEST_SKIP() << run.unavailableReason;
    ASSERT_TRUE(run.killed);
    if (c.olderOutput) {
      EXPECT_EQ(testsupport::ReadFileBytes(output), "older output");
    } else {
      EXPECT_FALSE(fs::exists(output));
    }

    ASSERT_TRUE(Convert(source, output)) << GetLastEngineError();
    EXPECT_EQ(TemporaryFilesIn(folder), 0u);
    PstArchive archive;
    std::string error;
    EXPECT_TRUE(archive.Open(output, error, false)) << error;
  }
}

}  // namespace
