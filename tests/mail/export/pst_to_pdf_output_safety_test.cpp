// PST to PDF, HTML and text when the disk fills, a write fails or the run is killed at a
// rename: every output is whole or the older copy, the result is a failure with its counts,
// and the next run removes what a killed one left.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

#include "mail/export/pst_to_pdf.h"
#include "mail/log/engine_error.h"
#include "tests/mail/support/pst_export_test.h"
#include "tests/support/file_contents.h"
#include "tests/support/small_tmpfs.h"
#include "tests/support/syscall_gate.h"
#include "tools/pst_writer/mailbox_generator.h"

namespace fs = std::filesystem;
using testsupport::GatedCall;
using testsupport::GateVerdict;

namespace pst_output_safety {
namespace {

constexpr int kMessages = 6;
constexpr char kOlder[] = "older copy";

struct Road {
  const char* name;
  std::int32_t format;
  bool merged;
  const char* extension;
};
const Road kPdfEach{"PDF per message", brantic::kPdfOutput, false, ".pdf"};
const Road kPdfMerged{"merged PDF", brantic::kPdfOutput, true, ".pdf"};
const Road kHtml{"HTML", brantic::kHtmlOutput, false, ".html"};
const Road kText{"text", brantic::kTextOutput, false, ".txt"};

// Inbox: m1 to m6, each with a body of 40 KiB that starts with an ideograph.
pstwriter::MailFolder Mailbox() {
  pstwriter::MailFolder top;
  top.folders.resize(1);
  top.folders[0].name = "Inbox";
  for (int i = 1; i <= kMessages; ++i) {
    pstwriter::MailMessage message;
    message.subject = "m" + std::to_string(i);
    message.senderEmail = "ann@example.org";
    // Japanese for "sun", then a run of one letter.
    message.bodyHtml = "<html><body><p>\xe6\x97\xa5 " + std::string(40 * 1024, static_cast<char>('a' + i)) +
                       "</p></body></html>";
    top.folders[0].messages.push_back(message);
  }
  return top;
}

bool IsTemporary(const fs::path& path) { return path.filename().string().find(".tmp-") != std::string::npos; }

std::size_t TemporariesIn(const fs::path& folder) {
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) count += IsTemporary(entry.path());
  return count;
}

std::vector<std::string> OutputNames(const Road& road) {
  if (road.merged) return {"combined.pdf"};
  std::vector<std::string> names;
  for (int i = 1; i <= kMessages; ++i) names.push_back("m" + std::to_string(i) + road.extension);
  return names;
}

class PstOutputSafetyTest : public testsupport::PstExportTest {
 protected:
  PstOutputSafetyTest() {
    pstwriter::WriteMailboxFile(mailbox_, Mailbox(), pstwriter::StoreKeyFromSeed(40));
    converter_.Behave({.writePdf = true, .pdfPages = 200});  // about 55 KB
    // One PDF made at a time: the disk fills and the gate counts files in message order.
    converterThreads_ = 1;
  }

  bool Export(const Road& road, const fs::path& destination) {
    return RunExport(road.format, road.merged, destination);
  }

  // The outputs of a run without trouble, by name.
  std::map<std::string, std::string> Reference(const Road& road) {
    const fs::path folder = runtime_.path() / (std::string("reference ") + road.name);
    EXPECT_TRUE(Export(road, folder)) << error_;
    std::map<std::string, std::string> files;
    for (const std::string& name : OutputNames(road)) files[name] = testsupport::ReadFileBytes(folder / name);
    return files;
  }

  static void PlantOlderCopies(const Road& road, const fs::path& destination) {
    fs::create_directories(destination);
    for (const std::string& name : OutputNames(road)) std::ofstream(destination / name) << kOlder;
  }

  // Every output is the older copy or whole; returns how many are new.
  static int CountNewCheckingTheRest(const fs::path& destination, const std::map<std::string, std::string>& reference) {
    int fresh = 0;
    for (const auto& [name, bytes] : reference) {
      const std::string found = testsupport::ReadFileBytes(destination / name);
      if (found == kOlder) continue;
      EXPECT_EQ(found.size(), bytes.size()) << name << " is not whole";
      EXPECT_TRUE(found == bytes) << name << " is not whole";
      ++fresh;
    }
    return fresh;
  }
};

TEST_F(PstOutputSafetyTest, AFullDiskStopsTheRunWithItsCountsAndKeepsOlderCopies) {
  const struct {
    const Road& road;
    std::size_t diskBytes;
  } cases[] = {
      {kPdfEach, 160 * 1024}, {kHtml, 160 * 1024}, {kText, 160 * 1024}, {kPdfMerged, 32 * 1024}};
  int caseNumber = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.road.name);
    const std::map<std::string, std::string> reference = Reference(c.road);
    testsupport::SmallTmpfs tmpfs(runtime_.path() / ("mount" + std::to_string(++caseNumber)), c.diskBytes);
    if (!tmpfs.mounted()) GTEST_SKIP() << "no small file system for the test: " << tmpfs.reason();
    const fs::path destination = tmpfs.path() / "out";
    PlantOlderCopies(c.road, destination);

    EXPECT_FALSE(Export(c.road, destination));
    const int fresh = CountNewCheckingTheRest(destination, reference);
    EXPECT_EQ(TemporariesIn(destination), 0u);
    if (c.road.merged) {
      const std::string output = (destination / "combined.pdf").string();
      EXPECT_EQ(error_, "Cannot write " + output + ": No space left on device. The existing file " + output +
                            " was not replaced.");
      EXPECT_EQ(fresh, 0);
      continue;
    }
    EXPECT_EQ(error_.rfind("Export incomplete: cannot write " + destination.string() + "/m", 0), 0u) << error_;
    EXPECT_NE(error_.find(": No space left on device."), std::string::npos) << error_;
    EXPECT_NE(error_.find(" " + std::to_string(fresh) + " of 6 messages written."), std::string::npos) << error_;
    EXPECT_GE(fresh, 1);
    EXPECT_LT(fresh, kMessages);
    EXPECT_EQ(converted_, fresh);
  }
}

// With several PDFs made at once, which of them the disk still takes is a matter of timing;
// every output is whole or the older copy all the same, and the counts say which.
TEST_F(PstOutputSafetyTest, AFullDiskUnderSeveralConverterRunsLeavesWholeFilesOrOlderCopies) {
  converterThreads_ = 4;
  const std::map<std::string, std::string> reference = Reference(kPdfEach);
  testsupport::SmallTmpfs tmpfs(runtime_.path() / "mount", 160 * 1024);
  if (!tmpfs.mounted()) GTEST_SKIP() << "no small file system for the test: " << tmpfs.reason();
  const fs::path destination = tmpfs.path() / "out";
  PlantOlderCopies(kPdfEach, destination);

  EXPECT_FALSE(Export(kPdfEach, destination));
  const int fresh = CountNewCheckingTheRest(destination, reference);
  EXPECT_LT(fresh, kMessages);
  EXPECT_EQ(converted_, fresh);
  EXPECT_EQ(TemporariesIn(destination), 0u);
  EXPECT_FALSE(error_.empty());
}

TEST_F(PstOutputSafetyTest, AWriteErrorAtAChosenFileStopsTheRunOrFailsThatFileAlone) {
  const struct {
    const Road& road;
    int failingFile;  // by the order in which the files are first written, from 0
    int error;
    bool stops;
  } cases[] = {
      {kHtml, 2, EDQUOT, true},
      {kText, 0, EIO, true},
      {kText, 4, EROFS, true},
      {kHtml, 2, EFBIG, false},
      // The converter's own write fails: the short PDF is caught, and the run goes on.
      {kPdfEach, 3, ENOSPC, false},
  };
  int caseNumber = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.road.name) + ": " + std::strerror(c.error));
    const fs::path destination = runtime_.path() / ("case" + std::to_string(++caseNumber));
    const fs::path resultFile = runtime_.path() / "result.txt";
    std::set<std::string> outputFiles;
    // A file system that stopped taking data refuses every later file too.
    const auto decide = [&](const GatedCall& call) {
      const fs::path path(call.path);
      if (call.kind != GatedCall::Kind::kWrite || path.parent_path() != destination || !IsTemporary(path))
        return GateVerdict::GoOn();
      outputFiles.insert(path.filename());
      const int order = static_cast<int>(outputFiles.size()) - 1;
      const bool refused = c.stops ? order >= c.failingFile : order == c.failingFile;
      return refused ? GateVerdict::Fail(c.error) : GateVerdict::GoOn();
    };
    const testsupport::GatedRun run = testsupport::RunGated(
        [&] {
          const bool exported = Export(c.road, destination);
          std::ofstream(resultFile) << converted_ << "\n" << error_;
          return exported ? 0 : 1;
        },
        decide);
    if (!run.available) GTEST_SKIP() << run.unavailableReason;
    ASSERT_FALSE(run.killed);
    EXPECT_EQ(run.exitCode, 1) << "a run that left a message out is a failure";

    const std::vector<std::string> lines = testsupport::ReadFileLines(resultFile);
    ASSERT_EQ(lines.size(), 2u);
    const std::string failedPath = (destination / ("m" + std::to_string(c.failingFile + 1) + c.road.extension)).string();
    const std::string reason = std::strerror(c.error);
    if (c.stops) {
      EXPECT_EQ(lines[0], std::to_string(c.failingFile));
      EXPECT_EQ(lines[1], "Export incomplete: cannot write " + failedPath + ": " + reason + ". " +
                              std::to_string(c.failingFile) + " of 6 messages written.");
    } else {
      EXPECT_EQ(lines[0], "5");
      EXPECT_EQ(lines[1].rfind("Export incomplete: 5 of 6 messages written, 1 failed. Last error: ", 0), 0u)
          << lines[1];
      if (c.road.format != brantic::kPdfOutput) {
        EXPECT_NE(lines[1].find("Cannot write " + failedPath + ": " + reason + "."), std::string::npos) << lines[1];
      }
    }
    EXPECT_FALSE(fs::exists(failedPath));
    EXPECT_EQ(TemporariesIn(destination), 0u);
  }
}

// Pages with CJK text whose text layer cannot be rewritten: the converter's whole PDF is kept;
// on a disk that takes nothing more from then on, the older copies stay and the failures count.
TEST_F(PstOutputSafetyTest, ATextLayerThatCannotBeRewrittenKeepsTheConverterPdf) {
  converter_.Behave({.writePdf = true, .pdfPages = 200, .radicalTextLayer = true});
  const std::string converted = testsupport::ReadFileBytes(converter_.pdf());
  const struct {
    const Road& road;
    bool diskFull;
    int fresh;
  } cases[] = {{kPdfEach, false, kMessages}, {kPdfMerged, false, 1}, {kPdfEach, true, 1}};
  int caseNumber = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.road.name) + (c.diskFull ? " on a disk that fills at the first rewrite" : ""));
    const fs::path destination = runtime_.path() / ("cjk" + std::to_string(++caseNumber));
    const fs::path resultFile = runtime_.path() / "result.txt";
    PlantOlderCopies(c.road, destination);
    const testsupport::GatedRun run = testsupport::RunGated(
        [&] {
          const bool exported = Export(c.road, destination);
          std::ofstream(resultFile) << converted_ << "\n" << error_;
          return exported ? 0 : 1;
        },
        testsupport::RefuseTextLayerRewrites(destination, c.diskFull));
    if (!run.available) GTEST_SKIP() << run.unavailableReason;
    std::vector<std::string> lines = testsupport::ReadFileLines(resultFile);
    lines.resize(2);  // no error line after a run without one
    EXPECT_EQ(run.exitCode, c.diskFull ? 1 : 0) << lines[1];
    int fresh = 0;
    for (const std::string& name : OutputNames(c.road)) {
      const std::string found = testsupport::ReadFileBytes(destination / name);
      if (found == kOlder) continue;
      EXPECT_TRUE(found == converted) << name << " is not the converter's PDF";
      ++fresh;
    }
    EXPECT_EQ(fresh, c.fresh);
    EXPECT_EQ(TemporariesIn(destination), 0u);
    if (!c.road.merged) {
      EXPECT_EQ(lines[0], std::to_string(c.fresh));
    }
    if (c.diskFull) {
      EXPECT_EQ(lines[1].rfind("Export incomplete: 1 of 6 messages written, 5 failed. Last error: ", 0), 0u)
          << lines[1];
    }
  }
}

TEST_F(PstOutputSafetyTest, AKillAtTheRenameKeepsTheOlderCopyAndTheNextRunCleansUp) {
  // PDFs reach their names in message order, however many are made at once.
  converterThreads_ = 4;
  for (const Road* road : {&kPdfEach, &kPdfMerged, &kHtml, &kText}) {
    SCOPED_TRACE(road->name);
    const std::map<std::string, std::string> reference = Reference(*road);
    const fs::path destination = runtime_.path() / (std::string("killed ") + road->name);
    PlantOlderCopies(*road, destination);
    const fs::path killedAt = destination / OutputNames(*road)[road->merged ? 0 : 2];
    const testsupport::GatedRun run = testsupport::RunGated(
        [&] { return Export(*road, destination) ? 0 : 1; },
        [&](const GatedCall& call) {
          const bool kill = call.kind == GatedCall::Kind::kRename && fs::path(call.path) == killedAt;
          return kill ? GateVerdict::Kill() : GateVerdict::GoOn();
        });
    if (!run.available) GTEST_SKIP() << run.unavailableReason;
    ASSERT_TRUE(run.killed);
    EXPECT_GE(TemporariesIn(destination), 1u);
    EXPECT_EQ(CountNewCheckingTheRest(destination, reference), road->merged ? 0 : 2);
    EXPECT_EQ(testsupport::ReadFileBytes(killedAt), kOlder);

    EXPECT_TRUE(Export(*road, destination)) << error_;
    EXPECT_EQ(TemporariesIn(destination), 0u);
    EXPECT_EQ(CountNewCheckingTheRest(destination, reference), static_cast<int>(reference.size()));
  }
}

}  // namespace
}  // namespace pst_output_safety
