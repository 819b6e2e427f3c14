// A real export killed at chosen points: every file on disk is whole or absent, an older copy
// stays whole under overwrite, and the next run leaves no temporary file behind.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include "mail/export/attachment_export.h"
#include "tests/mail/support/attachment_report_reader.h"
#include "tests/mail/support/scratch_runtime_folder.h"
#include "tests/support/file_contents.h"
#include "tests/support/syscall_gate.h"

namespace fs = std::filesystem;
using testsupport::GatedCall;
using testsupport::GateVerdict;

namespace {

// Fixture mailbox that both tests export; SetUp skips the test when it is absent, so a checkout
// without fixtures does not fail.
const fs::path kMailbox = fs::path(TAMBLET_FIXTURE_DIR) / "enron.pst";
constexpr char kReport[] = "attachments-report.csv";

// A name counts as temporary when ".tmp-" appears anywhere in it, not just as a prefix or suffix.
bool IsTemporary(const fs::path& path) { return path.filename().string().find(".tmp-") != std::string::npos; }

// The files below a folder by their relative paths, temporary files left out.
std::map<fs::path, std::string> FilesBelow(const fs::path& folder) {
  std::map<fs::path, std::string> files;
  // Keys are relative to the folder, so maps built from two different destinations can be compared
  // directly.
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() && !IsTemporary(entry.path()))
      files[entry.path().lexically_relative(folder)] = testsupport::ReadFileBytes(entry.path());
  }
  return files;
}

// Counts every entry, directories included, whose name marks it as temporary; the bool adds 0 or
// 1.
std::size_t TemporaryFilesBelow(const fs::path& folder) {
  std::size_t count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) count += IsTemporary(entry.path());
  return count;
}

class ExportKillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kMailbox)) GTEST_SKIP() << "fixture missing: " << kMailbox;
  }

  // Exports every attachment of every folder in the folder layout.
  bool ExportAll(const fs::path& destination, bool overwrite) {
    PstArchive archive;
    std::string error;
    // Failure to open returns false instead of asserting, so each caller decides whether that ends
    // the test.
    if (!archive.Open(kMailbox, error, true)) return false;
    PwxExportOptions options;
    options.includeInline = true;
    options.skipSmall = false;
    options.overwrite = overwrite;
    std::vector<PwxFolderSelection> selections;
    // Every folder index is selected, each with an empty second field, so the export covers the
    // whole folder list.
    for (std::size_t i = 0; i < archive.folders.size(); ++i) selections.push_back({static_cast<int32_t>(i), {}});
    return ExtractPstAttachments(archive, destination, options, selections);
  }

  testsupport::ScratchRuntimeFolder scratch_;
};

TEST_F(ExportKillTest, AKilledExportLeavesWholeFilesOrOlderCopiesAndTheNextRunNoTemporaryFile) {
  const fs::path reference = scratch_.path() / "reference";
  // A clean export without overwrite gives the reference bytes that every killed run is judged
  // against.
  ASSERT_TRUE(ExportAll(reference, false));
  std::map<fs::path, std::string> expected = FilesBelow(reference);
  const std::string referenceReport = expected[kReport];
  // The report is checked on its own terms, so it is taken out of the expected attachment files.
  expected.erase(kReport);
  // More than ten files ensures that a kill at the fifth attachment leaves files still unwritten,
  // so the case can tell partial output from complete output.
  ASSERT_GT(expected.size(), 10u);

  const struct {
    const char* name;
    bool overOlderCopies;  // the destination holds older copies of every file; overwrite on
    GatedCall::Kind kind;  // the call that is killed
    bool report;           // at the report's file, else at the fifth attachment file
  } cases[] = {
      {"first write of a file", false, GatedCall::Kind::kWrite, false},
      {"first write of a file over an older copy", true, GatedCall::Kind::kWrite, false},
      {"a whole file before its rename over an older copy", true, GatedCall::Kind::kRename, false},
      {"before the report", false, GatedCall::Kind::kWrite, true},
      {"before the report over an older one", true, GatedCall::Kind::kWrite, true},
  };
  int caseNumber = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path destination = scratch_.path() / ("case" + std::to_string(++caseNumber));
    // Every expected path and the report are pre-filled with short marker text, so a file left as
    // an older copy is easy to tell from a whole new one.
    if (c.overOlderCopies) {
      for (const auto& [relative, bytes] : expected) {
        fs::create_directories((destination / relative).parent_path());
        std::ofstream(destination / relative, std::ios::binary) << "older copy";
      }
      std::ofstream(destination / kReport, std::ios::binary) << "older report";
    }
    std::set<fs::path> attachmentFiles;
    const auto decide = [&](const GatedCall& call) {
      const fs::path path(call.path);
      // Only calls of the case's kind on paths under this case's destination are considered; every
      // other call proceeds.
      if (call.kind != c.kind || path.string().rfind(destination.string() + "/", 0) != 0) return GateVerdict::GoOn();
      // The report must lie directly in the destination. For renames its name starts with the
      // report's name; for writes it starts with the dot-prefixed report name.
      const bool isReport = path.parent_path() == destination &&
                            path.filename().string().rfind(c.kind == GatedCall::Kind::kRename ? kReport : ".attachments-report.csv", 0) == 0;
      if (isReport) return c.report ? GateVerdict::Kill() : GateVerdict::GoOn();
      if (c.report) return GateVerdict::GoOn();
      // A set counts distinct paths, so repeated calls on one file count once. With distinct paths
      // a, b, c, d, e, the call on e is killed, so four files were fully handled.
      attachmentFiles.insert(path);
      return attachmentFiles.size() == 5 ? GateVerdict::Kill() : GateVerdict::GoOn();
    };
    const testsupport::GatedRun run =
        testsupport::RunGated([&] { return ExportAll(destination, c.overOlderCopies) ? 0 : 1; }, decide);
    // Gating is not possible on every platform, so the test is skipped there rather than failed.
    if (!run.available) GTEST_SKIP() << run.unavailableReason;
    ASSERT_TRUE(run.killed);

    const std::map<fs::path, std::string> left = FilesBelow(destination);
    std::size_t newFiles = 0;
    for (const auto& [relative, bytes] : left) {
      if (relative == kReport) {
        EXPECT_EQ(bytes, c.overOlderCopies ? "older report" : referenceReport);
        continue;
      }
      ASSERT_EQ(expected.count(relative), 1u) << relative;
      // An untouched older copy is tolerated only in the overwrite cases. Any other content must
      // match the reference exactly.
      if (bytes == "older copy" && c.overOlderCopies) continue;
      EXPECT_EQ(bytes, expected.at(relative)) << relative << " is not whole";
      ++newFiles;
    }
    EXPECT_EQ(left.count(kReport), c.overOlderCopies ? 1u : 0u) << "the report is written last";
    if (c.report) {
      EXPECT_EQ(newFiles, expected.size()) << "every file was in place before the report";
    } else {
      // A kill at the fifth distinct attachment leaves exactly the four earlier files whole.
      EXPECT_EQ(newFiles, 4u);
    }

    // The next run removes what the killed one left and writes whole files again.
    EXPECT_TRUE(ExportAll(destination, true));
    EXPECT_EQ(TemporaryFilesBelow(destination), 0u);
    std::map<fs::path, std::string> after = FilesBelow(destination);
    after.erase(kReport);
    EXPECT_TRUE(after == expected) << after.size() << " files, " << expected.size() << " expected";
  }
}

TEST_F(ExportKillTest, OverwriteKeepsEveryAttachmentOfOneNameAndRowsMatchTheFiles) {
  const fs::path destination = scratch_.path() / "out";
  // The first run without overwrite fixes the names and bytes that the two later overwrite runs
  // must reproduce.
  ASSERT_TRUE(ExportAll(destination, false));
  const std::map<fs::path, std::string> first = FilesBelow(destination);
  for (int run = 0; run < 2; ++run) {
    ASSERT_TRUE(ExportAll(destination, true));
    const testsupport::ReportFile report = testsupport::ReadAttachmentReport(destination);
    ASSERT_TRUE(report.wellFormed);
    std::set<fs::path> outputs;
    for (const testsupport::ReportRow& row : report.rows) {
      // Under overwrite, each row is either an overwrite of an existing name or a rename. Any
      // other status stops the run.
      ASSERT_TRUE(row.status == "overwritten" || row.status == "renamed") << row.status;
      // insert returns false for a path already seen, which flags two rows pointing at one file.
      EXPECT_TRUE(outputs.insert(row.output).second) << row.output << " is reported twice";
      EXPECT_EQ(fs::file_size(row.output), row.size) << row.output;
    }
    std::map<fs::path, std::string> files = FilesBelow(destination);
    files.erase(kReport);
    // Together with the uniqueness check above, this means each file on disk has exactly one row.
    EXPECT_EQ(files.size(), outputs.size());
    std::map<fs::path, std::string> expected = first;
    expected.erase(kReport);
    // Comparing against the first run shows that repeated overwrites keep every same-named
    // attachment under its earlier name with the same bytes.
    EXPECT_TRUE(files == expected) << "the same names hold the same bytes";
  }
}

}  // namespace
