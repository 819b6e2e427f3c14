// The PST writer bridge: finding the tool and the seed, the checks before a run, retries of
// transient failures, and real runs of our own pst_writer.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>

#include "mail/conversion/pst_writer_bridge.h"
#include "mail/conversion/pst_writer_lookup.h"
#include "platform/text.h"
#include "tests/support/file_contents.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// Parent folders are created first, so nested paths such as program/tools/seed.pst need one call;
// executable files get mode 0755 so the shell scripts written here can be run directly.
void WriteFile(const fs::path& path, const std::string& text, bool executable = false) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
  if (executable) ::chmod(path.c_str(), 0755);
}

class PstWriterBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both variables are cleared for each test, since the finder test shows an existing file named
    // by the seed variable overrides the candidate folders.
    environment_.Unset("KV_PST_WRITER_EXE");
    environment_.Unset("KV_PST_WRITER_SEED");
    manifest_ = scratch_.path() / "manifest.json";
    seed_ = scratch_.path() / "seed.pst";
    // The "out" folder is not created here, so a run must create the output's folder itself.
    output_ = scratch_.path() / "out" / "result.pst";
    // One read message and no subfolders: enough for the real writer in the last test, while the
    // other tests only need the file to exist.
    WriteFile(manifest_, R"({"compatibilityMode":"Outlook2010RTM","root":{"messages":[{"subject":"one","read":true,"attachments":[]}],"folders":[]}})");
    WriteFile(seed_, "seed");
  }

  // A stand-in tool: a shell script that counts its runs in "runs" and then runs `body`.
  fs::path FakeTool(const std::string& body) {
    const fs::path tool = scratch_.path() / "fake_writer";
    // Each run appends one "run" line before `body` runs, so Runs() counts a run even when the
    // body kills its own shell.
    WriteFile(tool, "#!/bin/sh\necho run >> \"" + (scratch_.path() / "runs").string() + "\"\n" + body + "\n", true);
    return tool;
  }

  size_t Runs() const {
    const std::string runs = testsupport::ReadFileBytes(scratch_.path() / "runs");
    return static_cast<size_t>(std::count(runs.begin(), runs.end(), '\n'));
  }

  testsupport::ScratchFolder scratch_;
  testsupport::ScopedEnvironment environment_;
  fs::path manifest_;
  fs::path seed_;
  fs::path output_;
};

TEST_F(PstWriterBridgeTest, FindersTakeTheEnvironmentThenTheCandidatesInOrder) {
  const fs::path program = scratch_.path() / "program";
  // Before any candidate file exists, both finders return an empty path.
  EXPECT_TRUE(FindPstWriter(program).empty());
  EXPECT_TRUE(FindSeedPst(program).empty());
  // seed_empty.pst is left out, so the first existing seed in the search order is seed.pst.
  WriteFile(program / "tools" / "seed.pst", "b");
  WriteFile(program / "tools" / "seed_fixture.pst", "c");
  // The writer sits under scratch/distrib/tools, yet is found from scratch/a/b, two levels below
  // the scratch folder.
  WriteFile(scratch_.path() / "distrib" / "tools" / "pst_writer", "w");
  const fs::path nested = scratch_.path() / "a" / "b";
  fs::create_directories(nested);
  EXPECT_EQ(FindSeedPst(program), program / "tools" / "seed.pst");
  EXPECT_EQ(FindPstWriter(nested), scratch_.path() / "distrib" / "tools" / "pst_writer");
  // A seed variable naming a missing file is ignored and the candidates are searched; one naming
  // an existing file wins over them.
  environment_.Set("KV_PST_WRITER_SEED", (scratch_.path() / "missing.pst").string());
  EXPECT_EQ(FindSeedPst(program), program / "tools" / "seed.pst");
  environment_.Set("KV_PST_WRITER_SEED", seed_.string());
  EXPECT_EQ(FindSeedPst(program), seed_);
  // The candidates are listed in search order, joined by " | ".
  EXPECT_EQ(DescribeSeedCandidates(program),
            platform::Utf8ToWide((program / "tools" / "seed_empty.pst").string() + " | " +
                                 (program / "tools" / "seed.pst").string() + " | " +
                                 (program / "tools" / "seed_fixture.pst").string()));
}

TEST_F(PstWriterBridgeTest, ChecksNameWhatIsMissing) {
  const std::string writers = platform::WideToUtf8(DescribeWriterCandidates());
  const std::string seeds = platform::WideToUtf8(DescribeSeedCandidates());
  // Only asks for at least two writer candidates; their exact list is not fixed here.
  EXPECT_NE(writers.find(" | "), std::string::npos);
  const fs::path missing = scratch_.path() / "missing";
  const struct {
    fs::path writer;
    fs::path seed;
    std::string error;
  } cases[] = {
      {"", seed_, "pst_writer.exe not found. Looked in: " + writers +
                      ". If the file was there before, check the antivirus quarantine."},
      {missing, seed_, "pst_writer.exe not found: " + missing.string() +
                           ". If the file was there before, check the antivirus quarantine."},
      {manifest_, "", "Seed PST not found. Looked in: " + seeds + "."},
      {manifest_, missing, "Seed PST not found: " + missing.string() + "."},
  };
  // An empty path reports every candidate searched, a missing path names itself; manifest_ serves
  // as the writer path because it exists, so only the seed can fail.
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(CheckPstWriterFiles(c.writer, c.seed, error));
    EXPECT_EQ(error, c.error);
  }
  // The check passes with a writer file that is not executable.
  std::string error;
  EXPECT_TRUE(CheckPstWriterFiles(manifest_, seed_, error));
}

TEST_F(PstWriterBridgeTest, RequestsThatCannotRunFailBeforeTheTool) {
  const fs::path tool = FakeTool("exit 0");
  std::string output;
  std::string error;
  // Each request has one fault, and Runs() at the end shows none of them started the tool.
  EXPECT_FALSE(PstWriterBridge({scratch_.path() / "none.json", seed_, output_, tool}, output, error));
  EXPECT_EQ(error, "Manifest JSON not found.");
  EXPECT_FALSE(PstWriterBridge({manifest_, seed_, "", tool}, output, error));
  EXPECT_EQ(error, "Output PST path is empty.");
  WriteFile(scratch_.path() / "file", "x");
  // A regular file in the output's parent path makes folder creation fail, and the message names
  // both the folder and the file in the way.
  EXPECT_FALSE(PstWriterBridge({manifest_, seed_, scratch_.path() / "file" / "sub" / "out.pst", tool}, output, error));
  EXPECT_EQ(error, "Cannot create folder " + (scratch_.path() / "file" / "sub").string() + ": " +
                       (scratch_.path() / "file").string() + " is not a folder.");
  EXPECT_FALSE(PstWriterBridge({manifest_, seed_, output_, scratch_.path() / "none"}, output, error));
  EXPECT_EQ(error.rfind("pst_writer.exe not found: ", 0), 0u) << error;
  EXPECT_EQ(Runs(), 0u);
}

TEST_F(PstWriterBridgeTest, TransientFailuresRunFourTimesWithGrowingPauses) {
  const fs::path tool = FakeTool("echo 'System.IO.IOException: the file is in use'; exit 2");
  std::string output;
  std::string error;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(PstWriterBridge({manifest_, seed_, output_, tool}, output, error));
  // Four runs take at least 1.2 s, which is the time the three pauses between them add up to at
  // the least.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1200));
  EXPECT_EQ(Runs(), 4u);
  // The tool's output keeps no trailing newline; the error adds the exit code in front of it.
  EXPECT_EQ(output, "System.IO.IOException: the file is in use");
  EXPECT_EQ(error, "pst_writer exited with code 2: System.IO.IOException: the file is in use");
}

// The no-space message is turned into a short sentence only when it names this output path; naming
// another file, it is passed on with the code; "kill -9 $$" gives 137, that is 128 plus signal 9.
TEST_F(PstWriterBridgeTest, OtherFailuresRunOnceAndReportTheCode) {
  const struct {
    std::string body;
    std::string error;
  } cases[] = {
      {"echo 'pst_writer: manifest is not valid JSON' >&2; exit 1",
       "pst_writer exited with code 1: pst_writer: manifest is not valid JSON"},
      // The output's disk refused a write: said in the program's own words.
      {"echo 'pst_writer: cannot write " + output_.string() + ": No space left on device' >&2; exit 1",
       "Cannot write " + output_.string() + ": No space left on device."},
      {"echo 'pst_writer: cannot write /elsewhere.pst: No space left on device'; exit 1",
       "pst_writer exited with code 1: pst_writer: cannot write /elsewhere.pst: No space left on device"},
      {"exit 3", "pst_writer exited with code 3"},
      {"kill -9 $$", "pst_writer exited with code 137"},
      {"exit 0", "pst_writer reported success but did not create the output PST."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    // Removing "runs" resets the count, so each case must show exactly one run.
    fs::remove(scratch_.path() / "runs");
    std::string output;
    std::string error;
    EXPECT_FALSE(PstWriterBridge({manifest_, seed_, output_, FakeTool(c.body)}, output, error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(Runs(), 1u);
  }
}

TEST_F(PstWriterBridgeTest, OurWriterMakesTheOutputAndAppendsChunks) {
  const fs::path writer = PST_WRITER_TOOL;
  const fs::path seed = fs::path(PST_WRITER_TOOL).parent_path() / "seed_empty.pst";
  // Skips rather than fails when the built writer or its seed_empty.pst is absent.
  if (!fs::exists(writer) || !fs::exists(seed)) GTEST_SKIP() << "pst_writer not built";
  // The stale text must be replaced: afterwards the file starts with the PST signature "!BDN".
  WriteFile(output_, "stale output");
  std::string output;
  std::string error;
  ASSERT_TRUE(PstWriterBridge({manifest_, seed, output_, writer}, output, error)) << error;
  EXPECT_TRUE(error.empty());
  EXPECT_TRUE(output.empty());
  EXPECT_EQ(testsupport::ReadFileBytes(output_).substr(0, 4), "!BDN");
  const std::string first = testsupport::ReadFileBytes(output_);

  const fs::path chunk = scratch_.path() / "chunk_out.pst";
  // After the chunk run the chunk file is gone and output_'s bytes have changed, which is how the
  // test sees the chunk was appended.
  ASSERT_TRUE(RunPstWriterChunk(manifest_, true, output_, chunk, seed, writer, error)) << error;
  EXPECT_FALSE(fs::exists(chunk));
  EXPECT_NE(testsupport::ReadFileBytes(output_), first);
}

}  // namespace
