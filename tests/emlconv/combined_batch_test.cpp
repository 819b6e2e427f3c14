/*
 * Tests ConvertEmlBatchCombined, which renders many EML files into one PDF or text file, against a
 * fake converter. The cases cover rendering in chunks and joining them, progress reports, a chunk
 * split after one failure, a chunk reported lost while the rest is joined, and a spent retry
 * budget that leaves the old output in place. Failures are forced through QUILLFEN_ environment
 * variables that the fixture clears first.
 */
#include "emlconv/combined_batch.h"

#include <gtest/gtest.h>

#include "mail/helpers/file_helpers.h"
#include "mail/helpers/pdf_joiner.h"
#include "platform/process_runner.h"
#include "tests/emlconv/golden_folder.h"
#include "tests/mail/support/fake_converter.h"
#include "tests/support/file_contents.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"

namespace {
using namespace quillfen;
namespace fs = std::filesystem;

using emlconvtest::kGoldenFolder;

class CombinedBatchTest : public ::testing::Test {
 protected:
  // The fake writes a PDF on every run unless a test changes it; combine 1 asks for one output
  // file, and each progress call is appended as a (done, total) pair.
  CombinedBatchTest() : converter_(tools_.path()) {
    converter_.Behave({.writePdf = true});
    options_.combine = 1;
    options_.progress = [](void* user, int done, int total) {
      static_cast<std::vector<std::pair<int, int>>*>(user)->emplace_back(done, total);
    };
    options_.progressUser = &progress_;
    // Cleared so an outside value cannot force a failure or change the retry budget.
    environment_.Unset("QUILLFEN_FAIL_CHUNK");
    environment_.Unset("QUILLFEN_FAIL_CHUNK_ONCE");
    environment_.Unset("QUILLFEN_RETRY_BUDGET");
  }
  bool Convert(const std::vector<fs::path>& paths) {
    return ConvertEmlBatchCombined(paths, output(), options_, converter_.tool(), error_);
  }
  // Format 0 writes all.pdf, any other format all.txt.
  fs::path output() const { return out_.path() / (options_.format == 0 ? "all.pdf" : "all.txt"); }
  // The same golden file repeated count times.
  static std::vector<fs::path> Copies(const char* shape, int count) {
    return std::vector<fs::path>(count, kGoldenFolder / shape);
  }

  testsupport::ScratchFolder tools_;
  testsupport::ScratchFolder out_;
  testsupport::FakeConverter converter_;
  testsupport::ScopedEnvironment environment_;
  EmlConvertOptions options_;
  std::vector<std::pair<int, int>> progress_;
  std::string error_;
};

// 450 messages take three converter runs and give a joined PDF of three pages that qpdf accepts.
TEST_F(CombinedBatchTest, ManyMessagesAreRenderedInChunksAndJoined) {
  ASSERT_TRUE(Convert(Copies("plain.eml", 450))) << error_;
  EXPECT_EQ(error_, "");
  EXPECT_EQ(converter_.Runs().size(), 3u);
  EXPECT_EQ(CountPdfPages(output()), 3);
  platform::ProcessRequest check;
  check.program = "/usr/bin/qpdf";
  check.arguments = {"--check", output().string()};
  EXPECT_TRUE(platform::RunProcess(check).Succeeded());
  // After one report per message, 0/450 to 449/450, the total becomes 453, one step more per
  // chunk, and the last three reports run from 451/453 to 453/453.
  ASSERT_EQ(progress_.size(), 453u);
  EXPECT_EQ(progress_.front(), std::make_pair(0, 450));
  EXPECT_EQ(progress_[449], std::make_pair(449, 450));
  EXPECT_EQ(progress_[450], std::make_pair(451, 453));
  EXPECT_EQ(progress_.back(), std::make_pair(453, 453));
}

// Text output runs no converter; a file that cannot be read becomes a "Could not parse" section
// instead of failing the batch.
TEST_F(CombinedBatchTest, TextOutputHoldsEverySectionInOnePage) {
  options_.format = 2;
  std::vector<fs::path> paths = {kGoldenFolder / "plain.eml", "", kGoldenFolder / "recovered.eml",
                                 out_.path() / "missing<1>.eml"};
  ASSERT_TRUE(Convert(paths)) << error_;
  std::string text;
  ASSERT_TRUE(ReadFileBytes(output(), text));
  EXPECT_NE(text.find("Hello Bob"), std::string::npos);
  EXPECT_NE(text.find("Recovered message:"), std::string::npos);
  EXPECT_NE(text.find("Could not parse: " + out_.path().string() + "/missing<1>.eml - Cannot read EML file."),
            std::string::npos)
      << text;
  EXPECT_TRUE(converter_.Runs().empty());
  // No report for index 1, the empty path, and no 4/4 at the end.
  EXPECT_EQ(progress_, (std::vector<std::pair<int, int>>{{0, 4}, {2, 4}, {3, 4}}));
}

// Chunk 1 fails on its first run only; its four messages are split into two halves that both
// render, three runs and two pages in all.
TEST_F(CombinedBatchTest, ChunkFailingOnceIsSplitAndBothHalvesRender) {
  environment_.Set("QUILLFEN_FAIL_CHUNK_ONCE", "1");
  ASSERT_TRUE(Convert(Copies("related.eml", 4))) << error_;
  EXPECT_EQ(error_, "");
  EXPECT_EQ(converter_.Runs().size(), 3u);
  EXPECT_EQ(CountPdfPages(output()), 2);
}

// 200 plain copies fill chunk 1 and the two other mails form chunk 2, which keeps failing even as
// halves of one message; the batch still succeeds with chunk 1's page, and the error counts the
// two lost messages.
TEST_F(CombinedBatchTest, ChunkThatKeepsFailingIsReportedLostWhileTheRestIsJoined) {
  environment_.Set("QUILLFEN_FAIL_CHUNK", "2");
  std::vector<fs::path> paths = Copies("plain.eml", 200);
  paths.push_back(kGoldenFolder / "related.eml");
  paths.push_back(kGoldenFolder / "alternative.eml");
  ASSERT_TRUE(Convert(paths)) << error_;
  EXPECT_EQ(error_,
            "2 message(s) could not be rendered and are missing from the combined PDF: chunk failed on purpose "
            "(QUILLFEN_FAIL_CHUNK)");
  // chunk 1; chunk 2, then its two halves of one message each
  EXPECT_EQ(converter_.Runs().size(), 4u);
  EXPECT_EQ(CountPdfPages(output()), 1);
}

// With a budget of 0 the failing chunk is not split: one run, a false result, and the old file
// left in place with a note in the error.
TEST_F(CombinedBatchTest, SpentBudgetGivesUpWithoutSplitting) {
  environment_.Set("QUILLFEN_FAIL_CHUNK", "1");
  environment_.Set("QUILLFEN_RETRY_BUDGET", "0");
  // A file already at the output path, to show it survives the failure.
  WriteFileBytes(output(), "stale");
  EXPECT_FALSE(Convert(Copies("plain.eml", 3)));
  EXPECT_EQ(error_, "chunk failed on purpose (QUILLFEN_FAIL_CHUNK) The existing file " + output().string() +
                        " was not replaced.");
  EXPECT_EQ(converter_.Runs().size(), 1u);
  EXPECT_EQ(testsupport::ReadFileBytes(output()), "stale");
}

}  // namespace
