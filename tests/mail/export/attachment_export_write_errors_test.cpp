// Write errors during the attachment export: a quota, a full disk or an I/O error stops the
// export and marks its report incomplete, other errors fail only their file, and in every
// case the report's rows match the files on disk and no temporary file stays.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>

#include "mail/export/attachment_export.h"
#include "mail/log/engine_error.h"
#include "tests/mail/support/attachment_report_reader.h"
#include "tests/mail/support/fake_archive_session.h"
#include "tests/support/file_contents.h"
#include "tests/support/small_tmpfs.h"
#include "tests/support/syscall_gate.h"

namespace fs = std::filesystem;
using testsupport::GatedCall;
using testsupport::GateVerdict;
using testsupport::MakeAttachment;
using testsupport::MakeMail;
using testsupport::ReportFile;

namespace {

// Six files, two per message over three messages.
constexpr int kFiles = 6;

// The file's index is the name's second character, which CheckRowsMatchDisk reads back; this holds
// for indices 0 to 9 only.
std::string NameOf(int file) { return "a" + std::to_string(file) + ".bin"; }
// Each file is one letter repeated, 'a' plus its index, so its bytes tell which file it is.
std::string DataOf(int file, std::size_t size) { return std::string(size, static_cast<char>('a' + file)); }

// Temporary files are known by ".tmp-" in the name; none may remain after any export.
bool IsTemporary(const fs::path& path) { return path.filename().string().find(".tmp-") != std::string::npos; }

class ExportWriteErrorTest : public testsupport::FakeArchiveFixture {
 protected:
  // Message m holds files 2m and 2m+1, so the files are first written in index order 0 to 5.
  void UseFiles(std::size_t size) {
    size_ = size;
    mailbox_.folders[0].messages.clear();
    for (int message = 0; message < kFiles / 2; ++message) {
      mailbox_.folders[0].messages.push_back(
          MakeMail("m" + std::to_string(message), 0,
                   {MakeAttachment(NameOf(2 * message), DataOf(2 * message, size)),
                    MakeAttachment(NameOf(2 * message + 1), DataOf(2 * message + 1, size))}));
    }
    options_.skipSmall = false;
    options_.folderTree = false;
  }

  // Opens only when needed, so a test that closed the archive reopens it with the new messages;
  // the engine error is kept at once for the checks.
  bool Export(const fs::path& destination) {
    if (!archive_.isOpen && !Open()) return false;
    const bool exported = ExtractPstAttachments(archive_, destination, options_, {{0, {}}});
    error_ = GetLastEngineError();
    return exported;
  }

  // The report's rows against the disk: each written row's file whole, no other file, no
  // file of a failed row, no temporary file. Returns the statuses in order.
  std::vector<std::string> CheckRowsMatchDisk(const fs::path& destination) {
    const ReportFile report = testsupport::ReadAttachmentReport(destination);
    EXPECT_TRUE(report.wellFormed);
    std::set<fs::path> written;
    std::vector<std::string> statuses;
    for (const testsupport::ReportRow& row : report.rows) {
      statuses.push_back(row.status);
      if (row.status == "extracted" || row.status == "overwritten") {
        // "a3.bin" gives 3, the file whose letters this row's file must hold.
        const int file = row.attachment[1] - '0';
        EXPECT_EQ(testsupport::ReadFileBytes(row.output), DataOf(file, size_)) << row.output;
        written.insert(row.output);
      } else if (row.status == "write-failed") {
        EXPECT_FALSE(fs::exists(row.output)) << row.output;
      }
    }
    // Recursive, so a stray file or temporary in any folder is caught; each non-report file needs
    // exactly one written row.
    for (const auto& entry : fs::recursive_directory_iterator(destination)) {
      EXPECT_FALSE(IsTemporary(entry.path())) << entry.path();
      if (entry.path().filename() != "attachments-report.csv") {
        EXPECT_EQ(written.count(entry.path()), 1u) << entry.path() << " has no written row";
      }
    }
    return statuses;
  }

  PwxExportOptions options_;
  std::size_t size_ = 0;
  std::string error_;
};

TEST_F(ExportWriteErrorTest, AnErrorAtAChosenWriteStopsTheExportOrFailsItsFileAlone) {
  UseFiles(40 * 1024);
  const struct {
    const char* name;
    int failingFile;  // by the order the files are first written
    int error;
    // Whether the error ends the export or fails only its own file.
    bool stops;
  } cases[] = {
      {"quota at the first file", 0, EDQUOT, true},
      {"quota at the fourth file", 3, EDQUOT, true},
      {"full disk", 2, ENOSPC, true},
      {"I/O error", 1, EIO, true},
      {"a file too large for the file system", 1, EFBIG, false},
  };
  int caseNumber = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh destination per case, so files from one case never meet the next.
    const fs::path destination = scratch() / ("case" + std::to_string(++caseNumber));
    const fs::path errorFile = scratch() / "error.txt";
    std::set<std::string> attachmentFiles;
    // A file system that refuses one file goes on refusing it; one that stopped taking data
    // refuses every later file too, except the report, whose room was set aside.
    const auto decide = [&](const GatedCall& call) {
      const fs::path path(call.path);
      // Only writes to temporaries directly in the destination count; the report's own temporary,
      // named from ".attachments-report.csv", is always let through.
      if (call.kind != GatedCall::Kind::kWrite || path.parent_path() != destination || !IsTemporary(path) ||
          path.filename().string().rfind(".attachments-report.csv", 0) == 0)
        return GateVerdict::GoOn();
      // Order is the count of distinct temporaries so far minus one: the third file written gets
      // 2.
      attachmentFiles.insert(path.filename());
      const int order = static_cast<int>(attachmentFiles.size()) - 1;
      // Stopping errors refuse the chosen file and every later one (full disk at 2 refuses 2 to
      // 5); EFBIG at 1 refuses only file 1, so all six get rows.
      const bool refused = c.stops ? order >= c.failingFile : order == c.failingFile;
      return refused ? GateVerdict::Fail(c.error) : GateVerdict::GoOn();
    };
    // The run gives back only an exit code, so success becomes 0 or 1 and the engine error travels
    // through errorFile.
    const testsupport::GatedRun run = testsupport::RunGated(
        [&] {
          const bool exported = Export(destination);
          std::ofstream(errorFile) << error_;
          return exported ? 0 : 1;
        },
        decide);
    // Without the write gate on this system the case cannot run and is skipped.
    if (!run.available) GTEST_SKIP() << run.unavailableReason;
    ASSERT_FALSE(run.killed);
    EXPECT_EQ(run.exitCode, c.stops ? 1 : 0);

    const std::vector<std::string> statuses = CheckRowsMatchDisk(destination);
    ASSERT_GE(statuses.size(), static_cast<std::size_t>(c.failingFile + 1));
    // Every file before the failing one must already be extracted.
    for (int file = 0; file < c.failingFile; ++file) EXPECT_EQ(statuses[file], "extracted") << file;
    EXPECT_EQ(statuses[c.failingFile], "write-failed");
    const ReportFile report = testsupport::ReadAttachmentReport(destination);
    const std::string failedPath = (destination / NameOf(c.failingFile)).string();
    // A stopping error adds a last incomplete row whose subject is the engine error and whose
    // output is the refused path.
    if (c.stops) {
      const std::string text = "Export incomplete: cannot write " + failedPath + ": " + std::strerror(c.error) + ".";
      EXPECT_EQ(testsupport::ReadFileBytes(errorFile), text);
      EXPECT_EQ(statuses.back(), "incomplete");
      EXPECT_EQ(report.rows.back().subject, text);
      EXPECT_EQ(report.rows.back().output, failedPath);
    } else {
      // All six rows exist and no engine error is left.
      EXPECT_EQ(statuses.size(), static_cast<std::size_t>(kFiles)) << "the export went on";
      EXPECT_EQ(testsupport::ReadFileBytes(errorFile), "");
    }
  }
}

TEST_F(ExportWriteErrorTest, AFullFileSystemStopsTheExportWithAnIncompleteReport) {
  // A 1 MiB file system: six 300 KiB files, 1800 KiB, cannot all fit, and at most three do.
  testsupport::SmallTmpfs tmpfs(scratch() / "mount", 1 << 20);
  if (!tmpfs.mounted()) GTEST_SKIP() << "no small file system for the test: " << tmpfs.reason();
  UseFiles(300 * 1024);
  const fs::path destination = tmpfs.path() / "out";
  EXPECT_FALSE(Export(destination));
  // The message names the destination and a file starting with "a", whichever one ran out of room.
  EXPECT_EQ(error_.rfind("Export incomplete: cannot write " + destination.string() + "/a", 0), 0u) << error_;
  EXPECT_NE(error_.find(": No space left on device."), std::string::npos) << error_;
  const std::vector<std::string> statuses = CheckRowsMatchDisk(destination);
  ASSERT_GE(statuses.size(), 3u);
  EXPECT_EQ(statuses.front(), "extracted");
  EXPECT_EQ(statuses.back(), "incomplete");

  // Once room is made, the same export writes every file beside what the first one left.
  for (const auto& entry : fs::directory_iterator(destination)) fs::remove(entry.path());
  // Six 100 KiB files, 600 KiB, now fit in the 1 MiB.
  UseFiles(100 * 1024);
  // Closed so Export reopens the archive with the smaller messages.
  archive_.Close();
  EXPECT_TRUE(Export(destination)) << error_;
  EXPECT_EQ(CheckRowsMatchDisk(destination), std::vector<std::string>(kFiles, "extracted"));
}

}  // namespace
