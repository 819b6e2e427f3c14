// PST to PDF with several converter runs at once: the files, their names, the log, the
// progress and the report are those of a run that converts one message at a time, also when
// a message fails in the middle or a failed write stops the run. The stand-in converter is
// slow on the first message, so that later ones are likely done first; nothing here waits on
// that.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "mail/export/pst_to_pdf.h"
#include "mail/log/engine_error.h"
#include "tests/mail/support/pst_log_capture.h"
#include "tests/mail/support/scratch_runtime_folder.h"
#include "tests/support/file_contents.h"
#include "tests/support/minimal_pdf.h"
#include "tests/support/syscall_gate.h"
#include "tools/pst_writer/mailbox_generator.h"

namespace fs = std::filesystem;
using testsupport::GatedCall;
using testsupport::GateVerdict;

namespace pst_to_pdf_parallel {
namespace {

// Takes a page a line of arguments, as the converter does, and copies page.pdf to its
// output; a page that holds SLOWPAGE takes half a second, one that holds FAILPAGE ends the
// converter with code 2.
constexpr const char* kConverterScript = R"(#!/bin/sh
page() {
  for argument in "$@"; do input=$output; output=$argument; done
  if grep -q SLOWPAGE "$input"; then sleep 0.5; fi
  if grep -q FAILPAGE "$input"; then echo broken >&2; exit 2; fi
  cat "$(dirname "$0")/page.pdf" > "$output"
}
while IFS= read -r line; do eval "page $line"; echo Done >&2; done
)";
pstwriter::MailMessage Mail(std::string subject, const std::string& body) {
  pstwriter::MailMessage message;
  message.subject = std::move(subject);
  message.senderEmail = "ann@example.org";
  if (!body.empty()) message.bodyHtml = "<html><body><p>" + body + "</p></body></html>";
  return message;
}

// Inbox: Hello (slow), one without a subject, Broken (fails), Hello, Empty (no body);
// Inbox/2020: Hello and one without a subject; Inbox2: Other.
pstwriter::MailFolder Mailbox() {
  pstwriter::MailFolder top;
  top.folders.resize(2);
  top.folders[0].name = "Inbox";
  top.folders[0].messages = {Mail("Hello", "SLOWPAGE first"), Mail("", "second"), Mail("Broken", "FAILPAGE third"),
                             Mail("Hello", "fourth"), Mail("Empty", "")};
  top.folders[0].folders.resize(1);
  top.folders[0].folders[0].name = "2020";
  top.folders[0].folders[0].messages = {Mail("Hello", "sixth"), Mail("", "seventh")};
  top.folders[1].name = "Inbox2";
  top.folders[1].messages = {Mail("Other", "eighth")};
  return top;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The folder layout's path of the mailbox's top folder.
const std::string kTop = "(folder)/Top of Personal Folders/";

bool IsTemporary(const fs::path& path) { return path.filename().string().find(".tmp-") != std::string::npos; }

// What one export left and said, with its destination written "<out>".
struct ExportRecord {
  bool exported = false;
  std::string error;
  std::int32_t converted = -1;
  std::vector<std::string> files;  // below the destination, sorted
  std::size_t temporaries = 0;
  std::vector<std::string> log;
  std::vector<std::pair<std::int32_t, std::int32_t>> progress;
  std::vector<std::string> withoutBody;

  bool operator==(const ExportRecord&) const = default;
};

void PrintTo(const ExportRecord& record, std::ostream* out) {
  *out << "exported=" << record.exported << " converted=" << record.converted << " error=" << record.error;
  for (const std::string& file : record.files) *out << "\n  file " << file;
  for (const std::string& line : record.log) *out << "\n  log " << line;
}

class PstToPdfParallelTest : public ::testing::Test {
 protected:
  PstToPdfParallelTest() {
    pstwriter::WriteMailboxFile(mailbox_, Mailbox(), pstwriter::StoreKeyFromSeed(77));
    fs::create_directories(converter_.parent_path());
    std::ofstream(converter_) << kConverterScript;
    fs::permissions(converter_, fs::perms::owner_all);
    std::ofstream(converter_.parent_path() / "page.pdf", std::ios::binary) << testsupport::MinimalPdf(1);
  }

  static void RecordProgress(void* user, std::int32_t done, std::int32_t total) {
    static_cast<ExportRecord*>(user)->progress.push_back({done, total});
  }

  bool Export(unsigned threads, const fs::path& destination, ExportRecord& record) {
    brantic::PdfExportOptions options;
    options.wkhtmltopdfPath = converter_;
    options.converterThreads = threads;
    options.progress = RecordProgress;
    options.progressUser = &record;
    const bool exported = brantic::ExportPstToPdf(mailbox_, destination, options);
    record.error = Replaced(GetLastEngineError(), destination.string(), "<out>");
    record.converted = brantic::GetLastConvertedCount();
    for (const auto& message : brantic::GetLastMessagesWithoutBody()) record.withoutBody.push_back(message.subject);
    return exported;
  }

  // What the destination and the log hold after an export.
  static void ReadResults(const fs::path& destination, const testsupport::PstLogCapture& log, ExportRecord& record) {
    for (const auto& entry : fs::recursive_directory_iterator(destination)) {
      if (!entry.is_regular_file()) continue;
      record.temporaries += IsTemporary(entry.path());
      record.files.push_back(fs::relative(entry.path(), destination).generic_string());
    }
    std::sort(record.files.begin(), record.files.end());
    for (const std::string& line : log.FileLines()) record.log.push_back(Replaced(line, destination.string(), "<out>"));
  }

  ExportRecord ExportWith(unsigned threads) {
    const testsupport::PstLogCapture log;
    const fs::path destination = runtime_.path() / ("threads" + std::to_string(threads));
    ExportRecord record;
    record.exported = Export(threads, destination, record);
    ReadResults(destination, log, record);
    return record;
  }

  // The export in a child process whose rename to `failedName` fails with EIO.
  ExportRecord ExportFailingRename(unsigned threads, const std::string& failedName, bool& gated) {
    const testsupport::PstLogCapture log;
    const fs::path destination = runtime_.path() / ("stopped" + std::to_string(threads));
    const fs::path resultFile = runtime_.path() / "result.txt";
    ExportRecord record;
    const testsupport::GatedRun run = testsupport::RunGated(
        [&] {
          const bool exported = Export(threads, destination, record);
          std::ofstream(resultFile) << record.converted << "\n" << record.error;
          return exported ? 0 : 1;
        },
        [&](const GatedCall& call) {
          const bool refused = call.kind == GatedCall::Kind::kRename && fs::path(call.path).filename() == failedName;
          return refused ? GateVerdict::Fail(EIO) : GateVerdict::GoOn();
        });
    gated = run.available;
    if (!gated) return record;
    record.exported = run.exitCode == 0;
    std::vector<std::string> lines = testsupport::ReadFileLines(resultFile);
    lines.resize(2);
    record.converted = std::stoi(lines[0]);
    record.error = lines[1];
    ReadResults(destination, log, record);
    return record;
  }

  testsupport::ScratchRuntimeFolder runtime_;
  fs::path mailbox_ = runtime_.path() / "mailbox.pst";
  fs::path converter_ = runtime_.path() / "converter" / "wkhtmltopdf";
};

TEST_F(PstToPdfParallelTest, SeveralThreadsGiveTheFilesLogAndReportOfOne) {
  const ExportRecord one = ExportWith(1);
  EXPECT_FALSE(one.exported);
  EXPECT_EQ(one.error.rfind("Export incomplete: 7 of 8 messages written, 1 failed. Last error: "
                            "wkhtmltopdf exited with code 2.",
                            0),
            0u)
      << one.error;
  EXPECT_EQ(one.converted, 7);
  EXPECT_EQ(one.files, (std::vector<std::string>{kTop + "Inbox/2020/Hello_3.pdf", kTop + "Inbox/2020/email2.pdf",
                                                 kTop + "Inbox/Empty.pdf", kTop + "Inbox/Hello.pdf",
                                                 kTop + "Inbox/Hello_2.pdf", kTop + "Inbox/email1.pdf",
                                                 kTop + "Inbox2/Other.pdf"}));
  EXPECT_EQ(one.temporaries, 0u);
  EXPECT_EQ(one.withoutBody, std::vector<std::string>{"Empty"});
  EXPECT_EQ(one.progress.back(), std::make_pair(7, 8));
  for (const unsigned threads : {2u, 4u, 8u}) {
    SCOPED_TRACE(threads);
    EXPECT_EQ(ExportWith(threads), one);
  }
}

// A failed write that leaves the destination unable to take more stops the run at its
// message: the messages before it are written, none after it is, whatever was converted.
TEST_F(PstToPdfParallelTest, AStopInTheMiddleKeepsWhatCameBeforeIt) {
  bool gated = false;
  const ExportRecord one = ExportFailingRename(1, "Hello_2.pdf", gated);
  if (!gated) GTEST_SKIP() << "no gate for the test's writes";
  EXPECT_FALSE(one.exported);
  EXPECT_EQ(one.error, "Export incomplete: cannot write <out>/" + kTop +
                           "Inbox/Hello_2.pdf: Input/output error. 2 of 8 messages written.");
  EXPECT_EQ(one.converted, 2);
  EXPECT_EQ(one.files, (std::vector<std::string>{kTop + "Inbox/Hello.pdf", kTop + "Inbox/email1.pdf"}));
  EXPECT_EQ(one.temporaries, 0u);
  for (const unsigned threads : {2u, 4u, 8u}) {
    SCOPED_TRACE(threads);
    EXPECT_EQ(ExportFailingRename(threads, "Hello_2.pdf", gated), one);
  }
}

}  // namespace
}  // namespace pst_to_pdf_parallel
