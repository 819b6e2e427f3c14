/*
 * Tests RunWkhtmltopdf and RunWkhtmltopdfMulti against a FakeConverter. Each test sets the
 * converter's behaviour through Behave and reads its recorded command lines through Runs. A run
 * succeeds only when a whole PDF results, whatever the exit code. On failure, any earlier file at
 * the target is kept and the error says so. The converter gets locked-down arguments and writes a
 * work file beside the target, never the target itself. Non-.html input and pages with remote
 * references are read through .html copies in the job folder. Several inputs are converted one run
 * each and then joined. Bad requests are refused before any run.
 */
#include "mail/helpers/html_to_pdf_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>

#include "mail/helpers/file_helpers.h"
#include "mail/helpers/pdf_joiner.h"
#include "tests/mail/support/fake_converter.h"
#include "tests/support/file_contents.h"
#include "tests/support/minimal_pdf.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/syscall_gate.h"

namespace {

using testsupport::FakeConverter;
using testsupport::FakeConverterBehaviour;

class HtmlToPdfRunnerTest : public ::testing::Test {
 protected:
  // The page lives in the job folder and the target in a separate "out" folder, so checks on the
  // out folder see only output files.
  HtmlToPdfRunnerTest() : converter_(toolFolder_.path()) {
    std::filesystem::create_directories(job());
    WriteFileBytes(page(), "<p>hello</p>");
  }
  std::filesystem::path job() const { return work_.path() / "job"; }
  std::filesystem::path page() const { return job() / "index.html"; }
  std::filesystem::path output() const { return work_.path() / "out" / "mail.pdf"; }
  // Lists the target's folder, so tests can check that no work files remain beside the target.
  std::vector<std::filesystem::path> OutputFolderFiles() const {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(output().parent_path())) files.push_back(entry.path());
    return files;
  }
  // The out folder is created before every run because the runner writes its work file there.
  bool Run(const std::vector<std::filesystem::path>& inputs, unsigned timeout = 30) {
    std::filesystem::create_directories(output().parent_path());
    return RunWkhtmltopdfMulti(converter_.tool(), inputs, output(), timeout, result_, error_);
  }

  testsupport::ScratchFolder toolFolder_;
  testsupport::ScratchFolder work_;
  FakeConverter converter_;
  ProcessRunResult result_;
  std::string error_;
};

// exitCodeAfter is the value result_.exitCode holds after the run.
struct VerdictCase {
  FakeConverterBehaviour behaviour;
  bool succeeds;
  std::uint32_t exitCodeAfter;
  std::string error;  // before the note that the earlier file stayed
};

TEST_F(HtmlToPdfRunnerTest, OnlyAWholePdfCountsWhateverTheExitCode) {
  const std::string stderr4096(4096, 'e');
  const std::string whole = testsupport::MinimalPdf(1);
  const std::string incomplete = "wkhtmltopdf wrote an incomplete PDF for " + output().string() + ": ";
  // A whole PDF succeeds even with exit code 2, and 600 bytes under code 2 fail on the code.
  // Output that does not end in %%EOF fails even under code 0. Stderr follows the code, cut to
  // 4096 bytes with the rest counted: 5000 - 4096 = 904.
  const VerdictCase cases[] = {
      {{.writePdf = true, .exitCode = 2}, true, 0, ""},
      {{.writePdf = true, .pdfPages = 3}, true, 0, ""},
      {{.outputBytes = 600, .exitCode = 2}, false, 2, "wkhtmltopdf exited with code 2."},
      {{.outputBytes = 100, .exitCode = 0}, false, 0, incomplete + "it does not end with %%EOF."},
      // Cut in its cross-reference table, and cut before the last byte of its end marker.
      {{.writePdf = true, .pdfCutBytes = static_cast<int>(whole.size()) - 40}, false, 0,
       incomplete + "it does not end with %%EOF."},
      {{.writePdf = true, .pdfCutBytes = static_cast<int>(whole.size()) - 2}, false, 0,
       incomplete + "it does not end with %%EOF."},
      {{.outputBytes = 100, .stderrBytes = 10, .exitCode = 1},
       false, 1, "wkhtmltopdf exited with code 1. Stderr: eeeeeeeeee"},
      {{.stderrBytes = 5000, .exitCode = 3},
       false, 3, "wkhtmltopdf exited with code 3. Stderr: " + stderr4096 + " (+904 bytes suppressed)"},
      {{.exitCode = 0}, false, 0, "PDF output was not created. wkhtmltopdf wrote nothing to " + output().string() + "."},
      {{.exitCode = 4}, false, 4, "wkhtmltopdf exited with code 4."},
  };
  const std::string older(2000, 's');
  for (const VerdictCase& c : cases) {
    SCOPED_TRACE(c.error);
    converter_.Behave(c.behaviour);
    std::filesystem::create_directories(output().parent_path());
    // Each case starts with a 2000-byte file at the target, so a failure can be shown to leave it
    // byte for byte unchanged.
    WriteFileBytes(output(), older);  // an earlier run's output
    error_.clear();
    EXPECT_EQ(Run({page()}), c.succeeds);
    EXPECT_EQ(result_.exitCode, c.exitCodeAfter);
    EXPECT_FALSE(result_.timedOut);
    EXPECT_FALSE(result_.writeError);
    if (c.succeeds) {
      EXPECT_EQ(error_, "");
      EXPECT_EQ(CountPdfPages(output()), c.behaviour.pdfPages);
    } else {
      // A failed run says so and leaves the earlier file as it was.
      EXPECT_EQ(error_, c.error + (c.error.empty() ? "" : " ") + "The existing file " + output().string() +
                            " was not replaced.");
      EXPECT_EQ(testsupport::ReadFileBytes(output()), older);
    }
    // Whatever the verdict, only the target remains in the out folder.
    EXPECT_EQ(OutputFolderFiles().size(), 1u) << "work files left behind";
  }
}

TEST_F(HtmlToPdfRunnerTest, ConverterRunsLockedDown) {
  converter_.Behave({.writePdf = true});
  ASSERT_TRUE(Run({page()})) << error_;
  const auto runs = converter_.Runs();
  ASSERT_EQ(runs.size(), 1u);
  const std::vector<std::string>& argv = runs[0];
  auto has = [&](const std::string& arg) { return std::find(argv.begin(), argv.end(), arg) != argv.end(); };
  EXPECT_TRUE(has("--disable-javascript"));
  // Scripts off, nothing to wait for once the page is loaded.
  const auto delay = std::find(argv.begin(), argv.end(), "--javascript-delay");
  ASSERT_NE(delay, argv.end());
  EXPECT_EQ(*(delay + 1), "0");
  EXPECT_TRUE(has("--disable-local-file-access"));
  EXPECT_FALSE(has("--enable-local-file-access"));
  // The job folder follows --allow as the one local path exempt from the disabled file access.
  const auto allow = std::find(argv.begin(), argv.end(), "--allow");
  ASSERT_NE(allow, argv.end());
  EXPECT_EQ(*(allow + 1), job().string());
  const auto proxy = std::find(argv.begin(), argv.end(), "--proxy");
  ASSERT_NE(proxy, argv.end());
  EXPECT_EQ((proxy + 1)->rfind("http://127.0.0.1:", 0), 0u);
  // No name server is asked either: names go to the refusing proxy.
  EXPECT_TRUE(has("--proxy-hostname-lookup"));
  // The recorded run ends with the environment setting. The page read is therefore third from last
  // and the file written is second from last.
  EXPECT_EQ(argv.back(), "QT_QPA_PLATFORM=offscreen");
  EXPECT_EQ(argv[argv.size() - 3], page().string());
  // The converter writes a work file beside the target, never the target itself.
  const std::filesystem::path written = argv[argv.size() - 2];
  EXPECT_EQ(written.parent_path(), output().parent_path());
  EXPECT_NE(written, output());
  // After success the work file is gone and the target holds the one-page PDF.
  EXPECT_FALSE(std::filesystem::exists(written));
  EXPECT_EQ(CountPdfPages(output()), 1);
}

TEST_F(HtmlToPdfRunnerTest, TimeOutKillsTheConverter) {
  // The converter sleeps 20 s against a 1 s timeout. An elapsed time between 1000 and 5000 ms
  // shows it was killed promptly, and exitCode then reads 1. With no earlier file, the out folder
  // must end up empty.
  converter_.Behave({.outputBytes = 600, .sleepSeconds = 20});
  EXPECT_FALSE(Run({page()}, 1));
  EXPECT_TRUE(result_.timedOut);
  EXPECT_EQ(result_.fault, ConverterFault::kTimedOut);
  EXPECT_EQ(result_.exitCode, 1u);
  EXPECT_GE(result_.elapsedMilliseconds, 1000u);
  EXPECT_LT(result_.elapsedMilliseconds, 5000u);
  EXPECT_EQ(error_, "wkhtmltopdf timed out after 1 s on 1 document(s).");
  EXPECT_FALSE(std::filesystem::exists(output()));
  EXPECT_TRUE(OutputFolderFiles().empty());
}

TEST_F(HtmlToPdfRunnerTest, NonHtmlInputIsReadThroughAnHtmlNamedCopy) {
  converter_.Behave({.writePdf = true});
  const std::filesystem::path htm = job() / "page.htm";
  const std::filesystem::path txt = job() / "page.TXT";
  WriteFileBytes(htm, "<p>a</p>");
  WriteFileBytes(txt, "<p>b</p>");
  ASSERT_TRUE(Run({htm})) << error_;
  ASSERT_TRUE(Run({txt})) << error_;
  const auto runs = converter_.Runs();
  ASSERT_EQ(runs.size(), 2u);
  // The .htm page is read as it is, while the .TXT page goes through an .html-named copy in the
  // job folder that is removed afterwards.
  EXPECT_EQ(runs[0][runs[0].size() - 3], htm.string());
  const std::filesystem::path copy = runs[1][runs[1].size() - 3];
  EXPECT_EQ(copy.parent_path(), job());
  EXPECT_EQ(copy.extension(), ".html");
  EXPECT_FALSE(std::filesystem::exists(copy));
}

// The converter reads a copy without the page's remote references; when no copy can be
// written, the run fails with the reason and the converter never reads the page as it is.
TEST_F(HtmlToPdfRunnerTest, APageWithRemoteReferencesIsNeverReadAsItIs) {
  converter_.Behave({.writePdf = true});
  WriteFileBytes(page(), "<style>@font-face{font-family:W;src:local(W),url(https://f.example/w.woff)}</style><p>x</p>");
  ASSERT_TRUE(Run({page()})) << error_;
  ASSERT_EQ(converter_.Runs().size(), 1u);
  // end()[-3] is the same third-from-last slot that holds the page read.
  const std::filesystem::path copy = converter_.Runs()[0].end()[-3];
  EXPECT_NE(copy, page());
  EXPECT_EQ(copy.parent_path(), job());
  EXPECT_FALSE(std::filesystem::exists(copy));

  const std::filesystem::path errorFile = work_.path() / "error.txt";
  // Every write by this program to a path in the job folder fails with ENOSPC, so the copy cannot
  // be written. The lambda's verdict comes back as exitCode and its error text through errorFile.
  const testsupport::GatedRun run = testsupport::RunGated(
      [&] {
        const bool converted = Run({page()});
        WriteFileBytes(errorFile, error_);
        return converted ? 0 : 1;
      },
      [&](const testsupport::GatedCall& call) {
        const bool copyWrite = testsupport::MadeByThisProgram(call) &&
                               std::filesystem::path(call.path).parent_path() == job();
        return copyWrite ? testsupport::GateVerdict::Fail(ENOSPC) : testsupport::GateVerdict::GoOn();
      });
  // Skipped where the gate cannot be set up on this machine.
  if (!run.available) GTEST_SKIP() << run.unavailableReason;
  EXPECT_EQ(run.exitCode, 1);
  const std::string error = testsupport::ReadFileBytes(errorFile);
  EXPECT_EQ(error.rfind("Cannot write the page for wkhtmltopdf. Cannot write " + job().string() + "/", 0), 0u) << error;
  EXPECT_NE(error.find(": No space left on device."), std::string::npos) << error;
  // There is still only the first run: the gated attempt never started the converter.
  EXPECT_EQ(converter_.Runs().size(), 1u) << "the converter read the page as it is";
  // Only index.html is left in the job folder, so no partial copy remains.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(job()), std::filesystem::directory_iterator()), 1);
}

TEST_F(HtmlToPdfRunnerTest, NonAsciiTargetIsWrittenUnderAnAsciiWorkName) {
  converter_.Behave({.writePdf = true});
  std::filesystem::create_directories(output().parent_path());
  const std::filesystem::path target = output().parent_path() / "Grüße.pdf";
  ASSERT_TRUE(RunWkhtmltopdf(converter_.tool(), page(), target, 30, result_, error_)) << error_;
  const std::string written = converter_.Runs()[0].end()[-2];
  // c > 0 rejects NUL and, where char is signed, every byte of a multi-byte UTF-8 sequence such as
  // the ü and ß in the target name.
  EXPECT_TRUE(std::all_of(written.begin(), written.end(), [](char c) { return c > 0; }));
  EXPECT_EQ(CountPdfPages(target), 1);
}

TEST_F(HtmlToPdfRunnerTest, SeveralInputsAreConvertedOneByOneAndJoined) {
  converter_.Behave({.writePdf = true});
  const std::filesystem::path second = job() / "second.html";
  WriteFileBytes(second, "<p>2</p>");
  // The same page appears twice. Each of the three runs writes a one-page PDF, and the joined
  // target therefore has 3 pages with no work files left.
  ASSERT_TRUE(Run({page(), second, page()})) << error_;
  const auto runs = converter_.Runs();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[1][runs[1].size() - 3], second.string());
  EXPECT_EQ(CountPdfPages(output()), 3);
  EXPECT_EQ(OutputFolderFiles().size(), 1u);
}

TEST_F(HtmlToPdfRunnerTest, BadRequestsAreRefusedBeforeAnyRun) {
  std::vector<std::filesystem::path> manyChunks;
  for (int i = 0; i < 400; ++i) {
    // Each name is about ninety characters before the job path, so 400 of them exceed the runner's
    // command-line limit.
    manyChunks.push_back(job() / ("chunk_with_a_long_name_" + std::string(60, 'c') + std::to_string(i) + ".html"));
    WriteFileBytes(manyChunks.back(), "x");
  }
  struct RefusalCase {
    std::filesystem::path tool;
    std::vector<std::filesystem::path> inputs;
    std::string error;
  } cases[] = {
      {toolFolder_.path() / "missing", {page()}, "wkhtmltopdf.exe not found."},
      {converter_.tool(), {}, "No HTML input for wkhtmltopdf."},
      {converter_.tool(), {page(), job() / "missing.html"}, "HTML input not found."},
      {converter_.tool(), manyChunks, "wkhtmltopdf command line too long (too many chunks)."},
  };
  for (const RefusalCase& c : cases) {
    std::filesystem::create_directories(output().parent_path());
    EXPECT_FALSE(RunWkhtmltopdfMulti(c.tool, c.inputs, output(), 30, result_, error_));
    EXPECT_EQ(error_, c.error);
  }
  EXPECT_TRUE(converter_.Runs().empty());
}

}  // namespace
