/*
 * Exercises MergePdfParts and CountPdfPages on PDFs built by MinimalPdf, and checks the joined
 * file with qpdf and pdftotext from /usr/bin. Each test writes its parts into a fresh scratch
 * folder and then counts the folder's entries, so a work file left behind by a merge shows up as
 * an extra entry. Before each failed merge the failure tests write "older" to the output path and
 * require those same bytes afterwards.
 */
#include "mail/helpers/pdf_joiner.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "mail/helpers/file_helpers.h"
#include "platform/process_runner.h"
#include "tests/support/file_contents.h"
#include "tests/support/minimal_pdf.h"
#include "tests/support/syscall_gate.h"
#include "tests/support/scratch_folder.h"

namespace {

// Runs an external tool with a 20 second limit; callers use only Succeeded() and, for pdftotext,
// the captured output text.
platform::ProcessResult RunTool(const std::string& program, std::vector<std::string> arguments) {
  platform::ProcessRequest request;
  request.program = program;
  request.arguments = std::move(arguments);
  request.timeout = std::chrono::seconds(20);
  return platform::RunProcess(request);
}

class PdfJoinerTest : public ::testing::Test {
 protected:
  // Writes the bytes into the scratch folder and returns the path; every call adds one entry to
  // the folder counts the tests check.
  std::filesystem::path Part(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = scratch_.path() / name;
    WriteFileBytes(path, bytes);
    return path;
  }
  std::filesystem::path output() const { return scratch_.path() / "joined.pdf"; }
  testsupport::ScratchFolder scratch_;
  // Starts at 77 rather than 0, so the later check for 0 after a failed merge passes only if the
  // merge reset it.
  std::uint32_t elapsed_ = 77;
  std::string error_;
};

TEST_F(PdfJoinerTest, PagesFollowPartAndPageOrder) {
  const std::vector<std::filesystem::path> parts = {Part("a.pdf", testsupport::MinimalPdf(2, "Alpha")),
                                                    Part("b.pdf", testsupport::MinimalPdf(5, "Beta")),
                                                    Part("c.pdf", testsupport::MinimalPdf(1, "Gamma"))};
  ASSERT_TRUE(MergePdfParts(parts, output(), elapsed_, error_)) << error_;
  // 2 + 5 + 1 pages from the three parts.
  EXPECT_EQ(CountPdfPages(output()), 8);
  EXPECT_TRUE(RunTool("/usr/bin/qpdf", {"--check", output().string()}).Succeeded());
  const platform::ProcessResult text = RunTool("/usr/bin/pdftotext", {output().string(), "-"});
  ASSERT_TRUE(text.Succeeded());
  // Each label is searched from where the previous one was found, so the labels must appear in
  // this order.
  std::size_t at = 0;
  for (const char* page : {"Alpha1", "Alpha2", "Beta1", "Beta5", "Gamma1"}) {
    at = text.output.text.find(page, at);
    EXPECT_NE(at, std::string::npos) << page;
  }
  // The three parts plus joined.pdf make four entries; a work file left by the merge would make
  // five.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch_.path()), {}), 4);
}

TEST_F(PdfJoinerTest, OnePartIsCopiedIntoANewDocument) {
  ASSERT_TRUE(MergePdfParts({Part("a.pdf", testsupport::MinimalPdf(3))}, output(), elapsed_, error_));
  EXPECT_EQ(CountPdfPages(output()), 3);
}

TEST_F(PdfJoinerTest, FailuresLeaveTheOutputPathAsItWas) {
  const std::filesystem::path good = Part("good.pdf", testsupport::MinimalPdf(1));
  const std::filesystem::path notPdf = Part("bad.pdf", "this is not a PDF at all");
  WriteFileBytes(output(), "older");
  EXPECT_FALSE(MergePdfParts({good, notPdf}, output(), elapsed_, error_));
  EXPECT_EQ(error_.rfind("Joining the rendered blocks into one PDF failed: ", 0), 0u) << error_;
  EXPECT_EQ(testsupport::ReadFileBytes(output()), "older");

  EXPECT_FALSE(MergePdfParts({good, scratch_.path() / "missing.pdf"}, output(), elapsed_, error_));
  EXPECT_EQ(error_, "Cannot open a rendered PDF part.");
  EXPECT_EQ(elapsed_, 0u);
  EXPECT_EQ(testsupport::ReadFileBytes(output()), "older");

  EXPECT_FALSE(MergePdfParts({good}, scratch_.path() / "no-folder" / "x.pdf", elapsed_, error_));
  EXPECT_EQ(error_, "Cannot create the combined PDF.");
  EXPECT_FALSE(MergePdfParts({}, output(), elapsed_, error_));
  EXPECT_EQ(error_, "No PDF parts to merge.");
  // The folder holds good.pdf, bad.pdf and joined.pdf with "older"; the missing part and the
  // missing folder were never created, so a fourth entry would be a leftover work file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch_.path()), {}), 3) << "work files left";
}

TEST_F(PdfJoinerTest, AFailedWriteOfTheJoinedDocumentIsSeenAndKeepsTheOlderFile) {
  const std::vector<std::filesystem::path> parts = {Part("a.pdf", testsupport::MinimalPdf(400, "Alpha")),
                                                    Part("b.pdf", testsupport::MinimalPdf(400, "Beta"))};
  const std::filesystem::path resultFile = scratch_.path() / "result.txt";
  // Each pass fails the write of the joined work file with a different errno and expects that
  // errno to be reported back.
  for (const int failure : {ENOSPC, EIO, EDQUOT}) {
    SCOPED_TRACE(std::strerror(failure));
    WriteFileBytes(output(), "older");
    const testsupport::GatedRun run = testsupport::RunGated(
        [&] {
          std::error_code writeError;
          const bool merged = MergePdfParts(parts, output(), elapsed_, error_, &writeError);
          // The outcome leaves the gated lambda through its return value and resultFile: the errno
          // from writeError on the first line, then the error message.
          std::ofstream(resultFile) << writeError.value() << "\n" << error_;
          return merged ? 0 : 1;
        },
        [&](const testsupport::GatedCall& call) {
          const std::filesystem::path path(call.path);
          // Only writes to a file in the scratch folder whose name starts with ".joined.pdf.tmp-"
          // are failed; every other call, including the reads of the parts, goes on.
          const bool joined = call.kind == testsupport::GatedCall::Kind::kWrite && path.parent_path() == scratch_.path() &&
                              path.filename().string().rfind(".joined.pdf.tmp-", 0) == 0;
          return joined ? testsupport::GateVerdict::Fail(failure) : testsupport::GateVerdict::GoOn();
        });
    if (!run.available) GTEST_SKIP() << run.unavailableReason;
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(testsupport::ReadFileLines(resultFile),
              (std::vector<std::string>{std::to_string(failure),
                                        "Cannot write " + output().string() + ": " + std::strerror(failure) + "."}));
    EXPECT_EQ(testsupport::ReadFileBytes(output()), "older");
    // The four entries are a.pdf, b.pdf, joined.pdf and result.txt, so the work file must be gone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch_.path()), {}), 4) << "work files left";
  }
}

TEST_F(PdfJoinerTest, PageCountOfUnreadableFilesIsMinusOne) {
  EXPECT_EQ(CountPdfPages(scratch_.path() / "missing.pdf"), -1);
  EXPECT_EQ(CountPdfPages(Part("bad.pdf", "%PDF-1.4 garbage")), -1);
}

}  // namespace
