// The OST-to-PST conversion over a fake libpff table and a stand-in writer tool: one run,
// failures, and that the output is never the source nor left half written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "mail/conversion/ost_to_pst.h"
#include "mail/log/engine_error.h"
#include "tests/mail/support/fake_archive_session.h"
#include "tests/mail/support/fake_pff_mailbox.h"
#include "tests/mail/support/pst_log_capture.h"
#include "tests/mail/support/scratch_runtime_folder.h"
#include "tests/support/file_contents.h"
#include "tests/support/small_tmpfs.h"

namespace fs = std::filesystem;
using testsupport::FakeMailbox;
using testsupport::MakeMail;

namespace {

// The stand-in records each run's manifest and seed, fails a run when a "fail-N" file exists
// (printing its text with OUT replaced by the file it writes), and otherwise writes the seed's bytes and "chunkN" (N counts the runs) to the output.
constexpr const char* kWriterScript = R"(#!/bin/sh
dir=$(dirname "$0")
n=$(( $(cat "$dir/count" 2>/dev/null || echo 0) + 1 ))
echo $n > "$dir/count"
while [ $# -gt 1 ]; do
  case "$1" in --manifest) m=$2;; --seed) s=$2;; --out) o=$2;; esac
  shift 2
done
cp "$m" "$dir/manifest-$n.json"
echo "$s" > "$dir/seed-$n"
[ -f "$dir/fail-$n" ] && { echo "broken chunk"; sed "s|OUT|$o|" "$dir/fail-$n"; exit 1; }
cat "$s" > "$o"
echo "chunk$n" >> "$o"
)";

class OstToPstFakeTest : public ::testing::Test {
 protected:
  OstToPstFakeTest() {
    // The source is 8192 bytes of 'x', not a mailbox: the fake library supplies the content, and
    // OutputIsNeverTheSource checks that these bytes stay untouched.
    std::ofstream(source_) << std::string(8192, 'x');
    fs::create_directories(tools_);
    std::ofstream(writer_) << kWriterScript;
    ::chmod(writer_.c_str(), 0755);
    std::ofstream(seed_) << "seed\n";
  }

  void AddMessages(int folder, int count) {
    // Subjects run m0, m1, and so on, so a manifest can be searched for its first and last message
    // by name.
    for (int i = 0; i < count; ++i) mailbox_.folders[folder].messages.push_back(MakeMail("m" + std::to_string(i)));
  }

  // Installs the fake for this call only. Unless the fake reports a raised fault, every item the
  // conversion got from it must have been given back, so live items end at zero. A maximum of 0
  // lets every message through, as the 4500 in OneWriterRunFromTheSeed show.
  bool Convert(int32_t maximum = 0, const brantic::MessageSkipFilter* filter = nullptr) {
    testsupport::FakeLibpff fake(mailbox_);
    const bool result = brantic::ConvertOstToPst(source_, output_, writer_, seed_, maximum, true, filter);
    if (!fake.counters().faultRaised) {
      EXPECT_EQ(fake.counters().liveItems, 0);
    }
    return result;
  }

  // Counts writer runs from the script's count file; the result is 0 when the script never ran and
  // so never wrote that file.
  int Runs() const { return fs::exists(tools_ / "count") ? std::stoi(testsupport::ReadFileBytes(tools_ / "count")) : 0; }
  std::string Manifest(int run) const { return testsupport::ReadFileBytes(tools_ / ("manifest-" + std::to_string(run) + ".json")); }
  // What is left beside the output: the output itself and nothing else.
  std::vector<fs::path> OutputFolder() const {
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(output_.parent_path())) entries.push_back(entry.path().filename());
    return entries;
  }

  testsupport::ScratchRuntimeFolder runtime_;
  testsupport::PstLogCapture log_;
  fs::path source_ = runtime_.path() / "source.ost";
  fs::path tools_ = runtime_.path() / "tools";
  fs::path writer_ = tools_ / "writer.sh";
  fs::path seed_ = tools_ / "seed.pst";
  // The comma operator makes the out folder before the path is stored, so the output's parent
  // exists in every test. runtime_ is declared first, so its path is ready here.
  fs::path output_ = (fs::create_directories(runtime_.path() / "out"), runtime_.path() / "out" / "result.pst");
  FakeMailbox mailbox_;
};

TEST_F(OstToPstFakeTest, OneWriterRunFromTheSeed) {
  const int inbox = testsupport::AddFolder(mailbox_, 0, "Inbox", 10);
  AddMessages(inbox, 4500);
  ASSERT_TRUE(Convert()) << GetLastEngineError();
  // 4500 messages still go to a single run. The output is the seed's bytes followed by the
  // script's chunk1 line, which shows that seed_ was the seed handed to the writer.
  EXPECT_EQ(Runs(), 1);
  EXPECT_EQ(testsupport::ReadFileBytes(output_), "seed\nchunk1\n");
  EXPECT_EQ(testsupport::ReadFileBytes(tools_ / "seed-1"), seed_.string() + "\n");
  EXPECT_NE(Manifest(1).find("\"m0\""), std::string::npos);
  EXPECT_NE(Manifest(1).find("\"m4499\""), std::string::npos);
  EXPECT_EQ(OutputFolder(), std::vector<fs::path>{"result.pst"});
  EXPECT_FALSE(fs::exists(runtime_.PrivateFolder() / "tarnwell"));
  const auto manifestLines = log_.SinkTextsTagged("ost_manifest");
  ASSERT_EQ(manifestLines.size(), 1u);
  EXPECT_EQ(manifestLines[0], "images=1 msgs=4500 library=4500");
}

TEST_F(OstToPstFakeTest, MaximumEndsTheManifest) {
  AddMessages(0, 3000);
  // With a maximum of 2500 out of 3000, m0 to m2499 reach the manifest and m2500 does not, so the
  // first 2500 messages are the ones kept.
  ASSERT_TRUE(Convert(2500));
  EXPECT_EQ(Runs(), 1);
  EXPECT_NE(Manifest(1).find("\"m2499\""), std::string::npos);
  EXPECT_EQ(Manifest(1).find("\"m2500\""), std::string::npos);
}

TEST_F(OstToPstFakeTest, NothingToConvert) {
  const int contacts = testsupport::AddFolder(mailbox_, 0, "Contacts", 10);
  AddMessages(contacts, 2);
  // With type 13 the contacts' messages do not count as mail here. The second case gets the same
  // error from a filter that skips every message.
  for (auto& message : mailbox_.folders[contacts].messages) message.type = 13;
  EXPECT_FALSE(Convert());
  EXPECT_STREQ(GetLastEngineError(), "The source has no mail messages to convert.");
  mailbox_ = FakeMailbox{};
  AddMessages(0, 3);
  const brantic::MessageSkipFilter skipAll = [](const std::wstring&, int32_t) { return true; };
  EXPECT_FALSE(Convert(0, &skipAll));
  EXPECT_STREQ(GetLastEngineError(), "The source has no mail messages to convert.");
  // Neither case runs the writer or creates the output.
  EXPECT_EQ(Runs(), 0);
  EXPECT_FALSE(fs::exists(output_));
}

TEST_F(OstToPstFakeTest, MissingWriterFailsBeforeAnyManifest) {
  AddMessages(0, 1);
  // The fake is built directly rather than through Convert, so no live-item check follows.
  testsupport::FakeLibpff fake(mailbox_);
  EXPECT_FALSE(brantic::ConvertOstToPst(source_, output_, tools_ / "absent", seed_, 0, true, nullptr));
  EXPECT_NE(std::string(GetLastEngineError()), "");
  EXPECT_EQ(log_.SinkTextsTagged("pst_writer_missing").size(), 1u);
  EXPECT_TRUE(log_.SinkTextsTagged("ost_manifest").empty());
}

TEST_F(OstToPstFakeTest, FailedWriterLeavesNoPartialOutput) {
  AddMessages(0, 3);
  // An empty fail-1 makes the first run print only its broken-chunk line and exit 1. The earlier
  // output must survive unchanged, with nothing else left beside it.
  std::ofstream(tools_ / "fail-1") << "";
  std::ofstream(output_) << "earlier output";
  EXPECT_FALSE(Convert());
  EXPECT_EQ(std::string(GetLastEngineError()).find("pst_writer exited with code 1"), 0u) << GetLastEngineError();
  EXPECT_EQ(Runs(), 1);
  EXPECT_EQ(testsupport::ReadFileBytes(output_), "earlier output");
  EXPECT_EQ(OutputFolder(), std::vector<fs::path>{"result.pst"});
}

TEST_F(OstToPstFakeTest, OutputIsNeverTheSource) {
  AddMessages(0, 1);
  fs::create_symlink(source_, runtime_.path() / "link.pst");
  // The four pairs are: the same path, the source reached again through "..", the source behind a
  // symlink, and the output behind a symlink. Each one names the source and must be refused.
  const fs::path sources[][2] = {
      {source_, source_},
      {source_, runtime_.path() / "out" / ".." / "source.ost"},
      {runtime_.path() / "link.pst", source_},
      {source_, runtime_.path() / "link.pst"},
  };
  for (const auto& [from, to] : sources) {
    testsupport::FakeLibpff fake(mailbox_);
    EXPECT_FALSE(brantic::ConvertOstToPst(from, to, writer_, seed_, 0, true, nullptr)) << to;
    EXPECT_STREQ(GetLastEngineError(), "The output file is the source file.");
  }
  // For the hard link only the refusal is checked, not its message. Across all cases the source's
  // bytes stay intact and the writer never runs.
  fs::create_hard_link(source_, runtime_.path() / "hard.pst");
  testsupport::FakeLibpff fake(mailbox_);
  EXPECT_FALSE(brantic::ConvertOstToPst(source_, runtime_.path() / "hard.pst", writer_, seed_, 0, true, nullptr));
  EXPECT_EQ(testsupport::ReadFileBytes(source_), std::string(8192, 'x'));
  EXPECT_EQ(Runs(), 0);
}

TEST_F(OstToPstFakeTest, ArgumentAndOpenFailures) {
  EXPECT_FALSE(brantic::ConvertOstToPst({}, output_, writer_, seed_, 0, true, nullptr));
  EXPECT_STREQ(GetLastEngineError(), "The source or output path is empty.");
  // Signature 0 fails as a bad signature; restoring 1 and making the open fail gives the second
  // error.
  mailbox_.signature = 0;
  EXPECT_FALSE(Convert());
  EXPECT_STREQ(GetLastEngineError(), "Not a valid OST/PST file (bad signature).");
  mailbox_.signature = 1;
  mailbox_.openFails = true;
  EXPECT_FALSE(Convert());
  EXPECT_STREQ(GetLastEngineError(), "Cannot open source (unsupported/encrypted/corrupt).");
}

TEST_F(OstToPstFakeTest, AnOutputFolderThatCannotBeMadeIsNamedWithItsCause) {
  AddMessages(0, 1);
  const fs::path file = runtime_.path() / "file";
  std::ofstream(file) << "a file";
  testsupport::SmallTmpfs readOnly(runtime_.path() / "read-only", 64 * 1024, true);
  struct Case {
    fs::path output;
    std::string error;
  };
  std::vector<Case> cases = {
      {file / "result.pst", "Cannot write into " + file.string() + ": it is not a folder."},
      {file / "sub" / "deeper" / "result.pst",
       "Cannot create folder " + (file / "sub" / "deeper").string() + ": " + file.string() + " is not a folder."},
  };
  // The read-only case is added only when the small file system mounted. The skip comes after the
  // loop, so the other cases are still run and checked.
  if (readOnly.mounted()) {
    cases.push_back({readOnly.path() / "out" / "result.pst",
                     "Cannot create folder " + (readOnly.path() / "out").string() + ": Read-only file system."});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    testsupport::FakeLibpff fake(mailbox_);
    EXPECT_FALSE(brantic::ConvertOstToPst(source_, c.output, writer_, seed_, 0, true, nullptr));
    EXPECT_EQ(std::string(GetLastEngineError()), c.error);
  }
  EXPECT_EQ(Runs(), 0);
  EXPECT_EQ(testsupport::ReadFileBytes(file), "a file");
  if (!readOnly.mounted()) GTEST_SKIP() << "no read-only file system for the test: " << readOnly.reason();
}

// The writer writes a hidden file beside the output; its disk errors name the output.
TEST_F(OstToPstFakeTest, TheWritersDiskErrorsNameTheOutput) {
  AddMessages(0, 1);
  // The script replaces OUT with the --out path it was given, which is the hidden file. The
  // reported error must show the user's output path instead, with no .tmp- name.
  std::ofstream(tools_ / "fail-1") << "pst_writer: cannot write OUT: No space left on device";
  EXPECT_FALSE(Convert());
  const std::string error = GetLastEngineError();
  EXPECT_NE(error.find("cannot write " + output_.string() + ": No space left on device"), std::string::npos) << error;
  EXPECT_EQ(error.find(".tmp-"), std::string::npos) << error;
}

TEST_F(OstToPstFakeTest, LibraryFaultStopsTheConversion) {
  AddMessages(0, 5);
  testsupport::FakeLibpff fake(mailbox_);
  // The second call for the HTML body size faults. After that the conversion must make no further
  // library call, run no writer and leave no output.
  fake.FaultOnCall("libpff_message_get_html_body_size", 2);
  EXPECT_FALSE(brantic::ConvertOstToPst(source_, output_, writer_, seed_, 0, true, nullptr));
  EXPECT_NE(std::string(GetLastEngineError()).find("faulted"), std::string::npos);
  EXPECT_EQ(fake.counters().callsAfterFault, 0);
  EXPECT_EQ(Runs(), 0);
  EXPECT_FALSE(fs::exists(output_));
}

}  // namespace
